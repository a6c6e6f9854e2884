// Copyright (c) 2026 Kestra workbench developers.
// "Monitor transmisji": the window that shows every packet and status byte on
// the printer link as it passed, decoded, with filters, search, pause, copy
// and export.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "monitor/decoder_thread.h"
#include "monitor/link_tap.h"
#include "monitor/traffic_decoder.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace kestra::controller {
class TKX400;
}

namespace kestra::monitor {

// The rows the window holds, oldest first, at most `maxRows` of them.
class TMonitorRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { ColTime, ColDirection, ColDelay, ColRaw, ColDecoded, ColumnCount };
  explicit TMonitorRowsModel(std::size_t maxRows, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void Append(std::vector<TMonitorRow> rows);
  void Clear();
  const TMonitorRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  // Rows let go to keep within the bound.
  std::uint64_t Trimmed() const { return trimmed_; }

 private:
  std::size_t maxRows_;
  std::deque<TMonitorRow> rows_;
  std::uint64_t trimmed_ = 0;
};

// Which rows are shown: by mnemonic, direction, errors only.
class TMonitorFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  enum class Direction { All, Sent, Received };
  void SetFilter(const QString& mnemonic, Direction direction, bool errorsOnly);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  std::string mnemonic_;
  Direction direction_ = Direction::All;
  bool errorsOnly_ = false;
};

class TMonitorForm : public QWidget {
  Q_OBJECT
 public:
  // Attaches its tap to the controller's link until the window is destroyed.
  explicit TMonitorForm(controller::TKX400& kx, QWidget* parent = nullptr);
  ~TMonitorForm() override;

  // Shows what the decoding thread has made of the traffic so far (a timer
  // does it every 100 ms).
  void Poll();
  // Decodes and shows everything the tap holds now.
  void CatchUp();
  // The rows shown now, as the text export writes them.
  std::vector<TMonitorRow> VisibleRows() const;
  // Writes the rows shown / the whole capture; a failure is shown in a box.
  bool ExportText(const QString& path);
  bool ExportPcapng(const QString& path);
  // Selects the next shown row after the current one that holds `text`;
  // false when none does.
  bool FindNext(const QString& text);
  void CopySelection();
  TLinkTap& Tap() { return tap_; }
  // What the counter of lost rows says.
  std::uint64_t LostRows() const;

 private:
  void ApplyFilter();
  void UpdateCounter();
  void ShowError(const QString& text);

  controller::TKX400& kx_;
  TLinkTap tap_;
  TDecoderThread decoding_;         // after the tap it drains
  std::deque<TTapRecord> capture_;  // for the pcapng export, bounded as the rows
  std::uint64_t captureTrimmed_ = 0;
  std::vector<TMonitorRow> held_;  // decoded while paused
  std::uint64_t heldTrimmed_ = 0;
  TMonitorRowsModel* model_;
  TMonitorFilter* filter_;
  QTableView* table_;
  QLineEdit* mnemonic_;
  QComboBox* direction_;
  QCheckBox* errorsOnly_;
  QLineEdit* search_;
  QPushButton* pause_;
  QLabel* counter_;
  QTimer* timer_;
};

}  // namespace kestra::monitor
