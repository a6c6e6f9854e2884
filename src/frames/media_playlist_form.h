// Copyright (c) 2026 Kestra workbench developers.
// "Lista odtwarzania": the customer display's clips scheduled by date, time and day of the
// week, kept in memory while the program runs and sent to the printer with the list's settings.
#pragma once

#include <QDialog>
#include <QWidget>

#include <vector>

#include "controller/command_builders_media.h"

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace kestra::controller {
class TKX400;
}

namespace kestra::frames {

// "Pozycja listy": one entry's clip, dates and times, days and repetitions.
class TPlayListEntryDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TPlayListEntryDialog(QWidget* parent = nullptr);
  void SetEntry(const controller::TPlayListEntry& entry);
  controller::TPlayListEntry Entry() const;

 private:
  QCheckBox* active_;
  QSpinBox* clip_;
  QDateTimeEdit* start_;
  QDateTimeEdit* end_;
  std::vector<QCheckBox*> days_;
  QSpinBox* repeats_;
};

class TPlayListForm : public QWidget {
  Q_OBJECT

 public:
  explicit TPlayListForm(controller::TKX400* kx = nullptr, QWidget* parent = nullptr);

  const std::vector<controller::TPlayListEntry>& Entries() const { return entries_; }
  void AddEntry(const controller::TPlayListEntry& entry);
  // "Usuń": the current entry; "Nowy": every entry.
  void RemoveCurrent();
  void ClearEntries();
  // The settings as the controls hold them (a field that is not a number counts as 0).
  controller::TPlayListSettings Settings() const;
  // "Wyślij": pending input discarded, each entry in list order, then the settings; the
  // printer's status is asked after each, so a refused entry stops the rest.
  void Send();
  // "Usuń pozycje z kasy".
  void RemoveFromPrinter();
  // "Dodaj" opens this dialog; tests answer it in place of the person.
  std::function<bool(TPlayListEntryDialog& dialog)> RunEntryDialog;

 private:
  void ShowEntries();
  controller::TKX400& Controller();

  controller::TKX400* kx_;
  std::vector<controller::TPlayListEntry> entries_;
  QTableWidget* table_;
  QCheckBox* active_;
  QLineEdit* wait_;
  QDateTimeEdit* from_;
  QDateTimeEdit* to_;
  QLineEdit* playCount_;
  QLineEdit* refresh_;
};

}  // namespace kestra::frames
