// Copyright (c) 2026 Kestra workbench developers.
// The traffic monitor window.
#include "monitor/monitor_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "controller/kx400.h"
#include "monitor/capture_files.h"

namespace kestra::monitor {

namespace {

// One bound shared by the model's rows, the held rows and the pcapng capture.
constexpr std::size_t kMaxRows = 200000;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TMonitorRowsModel::TMonitorRowsModel(std::size_t maxRows, QObject* parent)
    : QAbstractTableModel(parent), maxRows_(std::max<std::size_t>(maxRows, 1)) {}

int TMonitorRowsModel::rowCount(const QModelIndex& parent) const {
  // A table model has only top-level rows, so any valid parent has none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TMonitorRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TMonitorRowsModel::data(const QModelIndex& index, int role) const {
  // Rows past the end give an empty value instead of reading outside rows_.
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const TMonitorRow& row = Row(index.row());
  // Error rows are drawn in red in every column. The tooltip repeats the display text.
  if (role == Qt::ForegroundRole && row.error) {
    return QColor(0xc0, 0x39, 0x2b);
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
    return {};
  }
  switch (index.column()) {
    case ColTime:
      return Q(TimeOfDay(row.wall));
    case ColDirection:
      return QString::fromLatin1(DirectionArrow(row.direction));
    case ColDelay:
      return Q(DelayText(row));
    case ColRaw:
      return Q(RawNotation(row.raw));
    case ColDecoded:
      return Q(DecodedText(row));
    default:
      return {};
  }
}

QVariant TMonitorRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return {};
  }
  static const char* const kCaptions[ColumnCount] = {"Czas", "Kierunek", "Δt", "Surowe dane",
                                                     "Komenda"};
  // Sections outside the five columns get no caption.
  return section >= 0 && section < ColumnCount ? QString::fromUtf8(kCaptions[section]) : QVariant();
}

void TMonitorRowsModel::Append(std::vector<TMonitorRow> rows) {
  if (rows.empty()) {
    return;
  }
  // Only the newest rows fit: the rest are counted, never shown.
  if (rows.size() > maxRows_) {
    trimmed_ += rows.size() - maxRows_;
    rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(maxRows_));
  }
  // Room is made at the front first, then the new rows go at the end. For example, with maxRows 5,
  // 4 rows held and 3 incoming, overflow is 2: rows 0 and 1 are removed and the new rows take rows
  // 2 to 4. An incoming batch of 8 is first cut to its newest 5, counting 3 as trimmed.
  const std::size_t overflow =
      rows_.size() + rows.size() > maxRows_ ? rows_.size() + rows.size() - maxRows_ : 0;
  if (overflow > 0) {
    // The begin and end calls bracket each change so that attached views and the filter proxy
    // update their row mapping.
    beginRemoveRows({}, 0, static_cast<int>(overflow) - 1);
    rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(overflow));
    trimmed_ += overflow;
    endRemoveRows();
  }
  const int first = static_cast<int>(rows_.size());
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  for (TMonitorRow& r : rows) {
    rows_.push_back(std::move(r));
  }
  endInsertRows();
}

void TMonitorRowsModel::Clear() {
  beginResetModel();
  // trimmed_ is not reset, so the lost count keeps its total.
  rows_.clear();
  endResetModel();
}

void TMonitorFilter::SetFilter(const QString& mnemonic, Direction direction, bool errorsOnly) {
  // Surrounding spaces are dropped. invalidateFilter then runs filterAcceptsRow again over every
  // source row.
  mnemonic_ = mnemonic.trimmed().toStdString();
  direction_ = direction;
  errorsOnly_ = errorsOnly;
  invalidateFilter();
}

bool TMonitorFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  // The cast relies on the form having set a TMonitorRowsModel as the source.
  const auto* model = static_cast<const TMonitorRowsModel*>(sourceModel());
  const TMonitorRow& row = model->Row(sourceRow);
  // Each test only narrows: a row must pass the error, direction and mnemonic tests.
  if (errorsOnly_ && !row.error) {
    return false;
  }
  if (direction_ == Direction::Sent && row.direction != link::TLinkDirection::Sent) {
    return false;
  }
  if (direction_ == Direction::Received && row.direction != link::TLinkDirection::Received) {
    return false;
  }
  // Mnemonics differ by case ("#c" asks the clock, "#C" answers it).
  return mnemonic_.empty() || row.mnemonic == mnemonic_;
}

TMonitorForm::TMonitorForm(controller::TKX400& kx, QWidget* parent)
    : QWidget(parent, Qt::Window), kx_(kx), decoding_(tap_, kMaxRows) {
  setObjectName("TrafficMonitor");
  setWindowTitle(QStringLiteral("Monitor transmisji"));
  model_ = new TMonitorRowsModel(kMaxRows, this);
  filter_ = new TMonitorFilter(this);
  filter_->setSourceModel(model_);

  mnemonic_ = new QLineEdit(this);
  mnemonic_->setObjectName("FilterMnemonic");
  mnemonic_->setPlaceholderText(QStringLiteral("Komenda, np. $h"));
  direction_ = new QComboBox(this);
  direction_->setObjectName("FilterDirection");
  // The item order must match TMonitorFilter::Direction (All, Sent, Received), because ApplyFilter
  // casts the index to it.
  direction_->addItems(
      {QStringLiteral("Oba kierunki"), QStringLiteral("Wysłane"), QStringLiteral("Odebrane")});
  errorsOnly_ = new QCheckBox(QStringLiteral("Tylko błędy"), this);
  errorsOnly_->setObjectName("FilterErrors");
  search_ = new QLineEdit(this);
  search_->setObjectName("Search");
  search_->setPlaceholderText(QStringLiteral("Szukaj"));
  auto* findNext = new QPushButton(QStringLiteral("Szukaj dalej"), this);
  findNext->setObjectName("ButtonFindNext");
  pause_ = new QPushButton(QStringLiteral("Pauza"), this);
  pause_->setObjectName("ButtonPause");
  pause_->setCheckable(true);
  auto* copy = new QPushButton(QStringLiteral("Kopiuj"), this);
  copy->setObjectName("ButtonCopy");
  auto* exportText = new QPushButton(QStringLiteral("Eksport do pliku..."), this);
  exportText->setObjectName("ButtonExport");
  auto* exportPcap = new QPushButton(QStringLiteral("Eksport pcapng..."), this);
  exportPcap->setObjectName("ButtonExportPcapng");
  auto* clear = new QPushButton(QStringLiteral("Wyczyść"), this);
  clear->setObjectName("ButtonClear");
  counter_ = new QLabel(this);
  counter_->setObjectName("LostRows");

  table_ = new QTableView(this);
  table_->setObjectName("Rows");
  table_->setModel(filter_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnWidth(TMonitorRowsModel::ColTime, 120);
  table_->setColumnWidth(TMonitorRowsModel::ColDirection, 60);
  table_->setColumnWidth(TMonitorRowsModel::ColDelay, 90);
  table_->setColumnWidth(TMonitorRowsModel::ColRaw, 260);

  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(QStringLiteral("Komenda:"), this));
  filters->addWidget(mnemonic_);
  filters->addWidget(direction_);
  filters->addWidget(errorsOnly_);
  filters->addWidget(search_, 1);
  filters->addWidget(findNext);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(pause_);
  buttons->addWidget(copy);
  buttons->addWidget(exportText);
  buttons->addWidget(exportPcap);
  buttons->addWidget(clear);
  buttons->addStretch(1);
  buttons->addWidget(counter_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(table_, 1);
  layout->addLayout(buttons);
  resize(900, 500);

  connect(mnemonic_, &QLineEdit::textChanged, this, &TMonitorForm::ApplyFilter);
  connect(direction_, &QComboBox::currentIndexChanged, this, &TMonitorForm::ApplyFilter);
  connect(errorsOnly_, &QCheckBox::toggled, this, &TMonitorForm::ApplyFilter);
  connect(search_, &QLineEdit::returnPressed, this, [this] { FindNext(search_->text()); });
  connect(findNext, &QPushButton::clicked, this, [this] { FindNext(search_->text()); });
  // Resuming polls at once, so held rows appear without waiting for the timer.
  connect(pause_, &QPushButton::toggled, this, [this](bool paused) {
    pause_->setText(paused ? QStringLiteral("Wznów") : QStringLiteral("Pauza"));
    if (!paused) {
      Poll();
    }
  });
  connect(copy, &QPushButton::clicked, this, &TMonitorForm::CopySelection);
  connect(exportText, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Eksport transmisji"), QString(),
                                     QStringLiteral("Pliki tekstowe (*.txt);;Wszystkie pliki (*)"));
    if (!path.isEmpty()) {
      ExportText(path);
    }
  });
  connect(exportPcap, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Eksport transmisji"), QString(),
        QStringLiteral("Pliki pcapng (*.pcapng);;Wszystkie pliki (*)"));
    if (!path.isEmpty()) {
      ExportPcapng(path);
    }
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    // Clearing leaves the lost counters as they are. Rows still waiting in the decoding thread
    // show up at the next poll.
    model_->Clear();
    held_.clear();
    capture_.clear();
  });

  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &TMonitorForm::Poll);
  timer_->start(100);
  // The tap is attached last, once the window and its timer are ready.
  kx_.SetLinkObserver(&tap_);
  UpdateCounter();
}

TMonitorForm::~TMonitorForm() {
  // Only this window's own tap is detached, in case another observer has replaced it since.
  if (kx_.LinkObserver() == &tap_) {
    kx_.SetLinkObserver(nullptr);
  }
}

void TMonitorForm::CatchUp() {
  // Decoding first lets the following Take collect everything the tap held.
  decoding_.CatchUp();
  Poll();
}

void TMonitorForm::Poll() {
  std::vector<TMonitorRow> rows;
  std::vector<TTapRecord> records;
  decoding_.Take(rows, records);
  // Records feed the capture even while paused, so the pcapng export is not held back by the
  // pause.
  for (TTapRecord& r : records) {
    capture_.push_back(std::move(r));
  }
  // captureTrimmed_ counts records dropped from the capture and is not part of LostRows.
  while (capture_.size() > kMaxRows) {
    capture_.pop_front();
    ++captureTrimmed_;
  }
  if (pause_->isChecked()) {
    // The view stands still; what comes meanwhile waits, within the same bound.
    for (TMonitorRow& r : rows) {
      held_.push_back(std::move(r));
    }
    if (held_.size() > kMaxRows) {
      // While paused, the oldest held rows are dropped once more than kMaxRows are waiting, and
      // they are counted in heldTrimmed_.
      const std::size_t extra = held_.size() - kMaxRows;
      held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(extra));
      heldTrimmed_ += extra;
    }
  } else {
    // Held rows are older than this batch, so they go in front to keep the order.
    if (!held_.empty()) {
      rows.insert(rows.begin(), std::make_move_iterator(held_.begin()),
                  std::make_move_iterator(held_.end()));
      held_.clear();
    }
    // Whether the view was at its bottom is read before appending. Only then does it follow the
    // new rows, so a user who has scrolled up stays in place.
    const bool atEnd =
        table_->verticalScrollBar() == nullptr ||
        table_->verticalScrollBar()->value() == table_->verticalScrollBar()->maximum();
    model_->Append(std::move(rows));
    if (atEnd) {
      table_->scrollToBottom();
    }
  }
  UpdateCounter();
}

std::uint64_t TMonitorForm::LostRows() const {
  // Sums the rows lost at each stage: the tap's queue, the decoding thread's bound, the model's
  // bound and the paused hold.
  return tap_.Dropped() + decoding_.Dropped() + model_->Trimmed() + heldTrimmed_;
}

void TMonitorForm::UpdateCounter() {
  const std::uint64_t lost = LostRows();
  // rowCount is the model's, so rows hidden by the filter are still counted.
  QString text = QStringLiteral("Wierszy: %1").arg(model_->rowCount());
  if (!held_.empty()) {
    text += QStringLiteral(", wstrzymanych: %1").arg(held_.size());
  }
  if (lost > 0) {
    text += QStringLiteral(", pominiętych: %1").arg(lost);
  }
  counter_->setText(text);
}

void TMonitorForm::ApplyFilter() {
  const auto direction = static_cast<TMonitorFilter::Direction>(direction_->currentIndex());
  filter_->SetFilter(mnemonic_->text(), direction, errorsOnly_->isChecked());
}

std::vector<TMonitorRow> TMonitorForm::VisibleRows() const {
  std::vector<TMonitorRow> rows;
  rows.reserve(static_cast<std::size_t>(filter_->rowCount()));
  for (int i = 0; i < filter_->rowCount(); ++i) {
    // Each proxy row is mapped back to its source row, giving the shown rows in their shown order.
    rows.push_back(model_->Row(filter_->mapToSource(filter_->index(i, 0)).row()));
  }
  return rows;
}

void TMonitorForm::ShowError(const QString& text) {
  // The message takes the counter's place until the next UpdateCounter rewrites it.
  counter_->setText(text);
}

bool TMonitorForm::ExportText(const QString& path) {
  // CatchUp first brings the newest traffic into the view. While paused, that traffic goes to the
  // held rows instead, so the export holds only the rows shown.
  CatchUp();
  const std::string error = WriteFileAtomically(path.toStdString(), RowsAsText(VisibleRows()));
  if (!error.empty()) {
    ShowError(Q(error));
    return false;
  }
  return true;
}

bool TMonitorForm::ExportPcapng(const QString& path) {
  CatchUp();
  TCaptureLink link;
  // Whether to write TCP or serial is read from the controller at the time of export.
  link.tcp = kx_.UseTCP();
  link.printerPort = static_cast<std::uint16_t>(kx_.TcpPort());
  // The capture is copied, so it remains for later exports. Paused or not, it holds every record
  // within the bound.
  const std::vector<TTapRecord> records(capture_.begin(), capture_.end());
  const std::string error = WriteFileAtomically(path.toStdString(), PcapngCapture(records, link));
  if (!error.empty()) {
    ShowError(Q(error));
    return false;
  }
  return true;
}

bool TMonitorForm::FindNext(const QString& text) {
  if (text.isEmpty() || filter_->rowCount() == 0) {
    return false;
  }
  const QModelIndex current = table_->currentIndex();
  // The search starts after the current row and wraps round. With 10 shown rows and row 8 current,
  // rows 9, 0, 1 and so on up to 8 are tried, so the current row is checked last.
  const int start = current.isValid() ? current.row() + 1 : 0;
  const int count = filter_->rowCount();
  for (int k = 0; k < count; ++k) {
    const int i = (start + k) % count;
    const TMonitorRow& row = model_->Row(filter_->mapToSource(filter_->index(i, 0)).row());
    // A row matches on its raw notation or its decoded text, ignoring case.
    if (Q(RawNotation(row.raw)).contains(text, Qt::CaseInsensitive) ||
        Q(DecodedText(row)).contains(text, Qt::CaseInsensitive)) {
      table_->selectRow(i);
      // Making the match current lets the next search start after it.
      table_->setCurrentIndex(filter_->index(i, 0));
      table_->scrollTo(filter_->index(i, 0));
      return true;
    }
  }
  return false;
}

void TMonitorForm::CopySelection() {
  std::vector<TMonitorRow> rows;
  // Selected rows may come in any order, so they are mapped to source rows and sorted to copy them
  // in capture order.
  const QModelIndexList selected = table_->selectionModel()->selectedRows();
  std::vector<int> order;
  for (const QModelIndex& index : selected) {
    order.push_back(filter_->mapToSource(index).row());
  }
  std::sort(order.begin(), order.end());
  for (int row : order) {
    rows.push_back(model_->Row(row));
  }
  // With nothing selected, every shown row is copied.
  if (rows.empty()) {
    rows = VisibleRows();
  }
  QApplication::clipboard()->setText(Q(RowsAsText(rows)));
}

}  // namespace kestra::monitor
