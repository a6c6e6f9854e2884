// Copyright (c) 2026 Kestra workbench developers.
// The text translator and how it walks a window's controls.
#include "app/translator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>
#include <QWidget>

namespace kestra::app {

// A function-local static, built on the first call; every caller shares this one instance.
TTranslator& Translator() {
  static TTranslator translator;
  return translator;
}

QString TTranslator::TranslateLine(const QString& line) const {
  // Both sides are compared trimmed, and the first matching entry wins, so a later duplicate
  // source text is never used. The result replaces the whole line, so the line's own surrounding
  // whitespace is lost.
  const QString key = line.trimmed();
  for (qsizetype i = 0; i < SourceTexts.size(); ++i) {
    if (SourceTexts[i].trimmed() == key) {
      // When Translations is shorter than SourceTexts, the untrimmed original line comes back.
      // With Numbering on, entry 0 gets the prefix "2" and entry 1 gets "5".
      const QString translation = i < Translations.size() ? Translations[i] : line;
      return Numbering ? QString::number(3 * i + 2) + translation : translation;
    }
  }
  return line;
}

QString TTranslator::TranslateText(const QString& text) const {
  if (!Enabled) {
    return text;
  }
  // A multi-line text is split on CRLF, lone CR or LF, translated line by line and rejoined with
  // CRLF. For example, "a\nb" returns "a\r\nb" even when neither line matches.
  if (text.contains('\n') || text.contains('\r')) {
    QString normal = text;
    normal.replace("\r\n", "\n").replace('\r', '\n');
    QStringList lines = normal.split('\n');
    for (QString& line : lines) {
      line = TranslateLine(line);
    }
    return lines.join("\r\n");
  }
  return TranslateLine(text);
}

// Controls are tested from the most specific class down. Combo boxes, list widgets and tree views
// are also QWidgets, so they return before the generic widget branch, and their status tips and
// window titles are left untouched.
void TTranslator::TranslateOne(QObject* object) const {
  if (auto* combo = qobject_cast<QComboBox*>(object)) {
    // The current selection is read before the items are rewritten and set again afterwards. For
    // an editable combo the edit text is translated only after that, because setting the index
    // puts the item's text back into the edit field.
    const int index = combo->currentIndex();
    combo->setToolTip(TranslateText(combo->toolTip()));
    for (int i = 0; i < combo->count(); ++i) {
      combo->setItemText(i, TranslateText(combo->itemText(i)));
    }
    combo->setCurrentIndex(index);
    if (combo->isEditable()) {
      combo->setEditText(TranslateText(combo->currentText()));
    }
    return;
  }
  if (auto* list = qobject_cast<QListWidget*>(object)) {
    const int row = list->currentRow();
    list->setToolTip(TranslateText(list->toolTip()));
    for (int i = 0; i < list->count(); ++i) {
      list->item(i)->setText(TranslateText(list->item(i)->text()));
    }
    list->setCurrentRow(row);
    return;
  }
  if (auto* tree = qobject_cast<QTreeView*>(object)) {
    tree->setToolTip(TranslateText(tree->toolTip()));
    return;
  }
  if (auto* action = qobject_cast<QAction*>(object)) {
    action->setText(TranslateText(action->text()));
    action->setToolTip(TranslateText(action->toolTip()));
    action->setStatusTip(TranslateText(action->statusTip()));
    return;
  }
  if (auto* widget = qobject_cast<QWidget*>(object)) {
    // Caption, Hint, Title and Filter: whichever of them the control has.
    widget->setToolTip(TranslateText(widget->toolTip()));
    widget->setStatusTip(TranslateText(widget->statusTip()));
    if (widget->isWindow()) {
      widget->setWindowTitle(TranslateText(widget->windowTitle()));
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(TranslateText(button->text()));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(TranslateText(label->text()));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      group->setTitle(TranslateText(group->title()));
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
      menu->setTitle(TranslateText(menu->title()));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
      // Only the tab captions are translated here; the page widgets are reached later as children
      // by Translate.
      for (int i = 0; i < tabs->count(); ++i) {
        tabs->setTabText(i, TranslateText(tabs->tabText(i)));
      }
    } else if (auto* file = qobject_cast<QFileDialog*>(widget)) {
      QStringList filters = file->nameFilters();
      for (QString& f : filters) {
        f = TranslateText(f);
      }
      file->setNameFilters(filters);
    }
  }
}

// Walks the object and its children recursively, depth first, so actions and other children owned
// by a widget are covered too. It returns at once on a null control or while the translator is
// switched off.
void TTranslator::Translate(QObject* control) const {
  if (!control || !Enabled) {
    return;
  }
  TranslateOne(control);
  for (QObject* child : control->children()) {
    Translate(child);
  }
}

}  // namespace kestra::app
