// Copyright (c) 2026 Kestra workbench developers.
// TTranslator: the one place every window passes its user-interface texts through.
#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace kestra::app {

// Translates texts by a list of source texts and a parallel list of
// translations. Nothing in the workbench switches it on, so every text is
// shown as written; the switch and the lists exist for a future language.
class TTranslator {
 public:
  bool Enabled = false;
  // Prefixes each translation with its number (3 * position + 2), for
  // finding a text's entry when the lists are edited.
  bool Numbering = false;
  QStringList SourceTexts;
  QStringList Translations;

  // The text unchanged while switched off; else translated line by line.
  QString TranslateText(const QString& text) const;
  // Translates a window or control and everything it owns, depth first.
  void Translate(QObject* control) const;

 private:
  QString TranslateLine(const QString& line) const;
  void TranslateOne(QObject* object) const;
};

// The workbench's translator.
TTranslator& Translator();

}  // namespace kestra::app
