// Copyright (c) 2026 Kestra workbench developers.
// The pages below the named operations: raw sequences, status bytes, error handling.
#include "frames/raw_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QToolButton>

#include <cctype>

#include "controller/kx400.h"
#include "frames/page_runner.h"
#include "frames/status_page.h"
#include "protocol/code_page.h"
#include "protocol/notation.h"
#include "protocol/packet.h"

namespace kestra::frames {

namespace {

using protocol::NotationTable;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

ByteString Bytes(const QString& text) {
  return NotationBytes(text);
}
QString Text(const ByteString& bytes) {
  return NotationText(bytes);
}

}  // namespace

ByteString NotationBytes(const QString& text) {
  return protocol::Utf8ToWindows1250(text.toStdString());
}

QString NotationText(const ByteString& bytes) {
  return QString::fromStdString(protocol::Windows1250ToUtf8(bytes));
}

// --- TSentSequenceFrame -------------------------------------------------------

TSentSequenceFrame::TSentSequenceFrame(QWidget* parent) : TSendFrame(parent) {
  // Builds the raw sequence editor, its insert buttons, the checksum button and the file buttons;
  // every text shown here is notation, which SaveSequence, UpdateChecksum and Execute turn into
  // bytes through the short notation table.
  SetTitle(QStringLiteral("Sekwencja wysłana"));
  auto* layout = new QVBoxLayout(Body());
  sequence_ = new QPlainTextEdit(Body());
  sequence_->setObjectName(QStringLiteral("Sequence"));
  sequence_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(sequence_, 1);
  // Edits by the user reach OnSequenceChange; ShowText raises ownChange_ around its own
  // setPlainText, so text the frame writes itself is not reported back.
  connect(sequence_, &QPlainTextEdit::textChanged, this, [this] {
    if (!ownChange_ && OnSequenceChange) {
      OnSequenceChange(this);
    }
  });
  auto* insert = new QGroupBox(QStringLiteral(" Wstaw "), Body());
  auto* row = new QHBoxLayout(insert);
  const struct {
    const char* name;
    const char* caption;
    int code;
  } buttons[] = {{"InsertESC", "<ESC>", 27}, {"InsertCR", "<CR>", 13},  {"InsertENQ", "<ENQ>", 5},
                 {"InsertDLE", "<DLE>", 16}, {"InsertBEL", "<BEL>", 7}, {"InsertCAN", "<CAN>", 24}};
  // Each button inserts its caption, such as "<ESC>", as notation text at the cursor rather than
  // the raw byte; the code is kept only in the "tag" property.
  for (const auto& b : buttons) {
    auto* button = new QToolButton(insert);
    button->setText(QString::fromLatin1(b.caption));
    button->setObjectName(QString::fromLatin1(b.name));
    button->setProperty("tag", b.code);
    const QString text = QString::fromLatin1(b.caption);
    connect(button, &QToolButton::clicked, this, [this, text] { Insert(text); });
    row->addWidget(button);
  }
  auto* insertChar = new QToolButton(insert);
  insertChar->setText(QStringLiteral("®"));
  insertChar->setObjectName(QStringLiteral("InsertChar"));
  // Holds at most two hexadecimal digits; InsertCode reads them when the ® button is clicked.
  code_ = new QLineEdit(QStringLiteral("FF"), insert);
  code_->setObjectName(QStringLiteral("Code"));
  code_->setMaxLength(2);
  code_->setMaximumWidth(40);
  // InsertCode throws EKestraError on a bad code, so the click runs it inside RunGuarded.
  connect(insertChar, &QToolButton::clicked, this,
          [this] { RunGuarded(this, [this] { InsertCode(); }); });
  row->addWidget(insertChar);
  row->addWidget(code_);
  row->addStretch(1);
  layout->addWidget(insert);
  auto* tools = new QHBoxLayout;
  auto* crc = new QPushButton(QStringLiteral("Wylicz i uaktualnij sumę kontrolną"), Body());
  crc->setObjectName(QStringLiteral("CRC"));
  connect(crc, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { UpdateChecksum(); }); });
  auto* clear = new QPushButton(QStringLiteral("Wyczyść"), Body());
  clear->setObjectName(QStringLiteral("ClearSequence"));
  // Clearing is a user-side change: ownChange_ is false here, so OnSequenceChange still fires.
  connect(clear, &QPushButton::clicked, sequence_, &QPlainTextEdit::clear);
  const QString filter =
      QStringLiteral("Pliki sekwencji sterujących(*.seq);;Wszystkie pliki (*.*)");
  auto* load = new QPushButton(QStringLiteral("Odczytaj..."), Body());
  load->setObjectName(QStringLiteral("LoadSequenceBT"));
  connect(load, &QPushButton::clicked, this, [this, filter] {
    const QString name = QFileDialog::getOpenFileName(
        this, QStringLiteral("Z jakiego pliku odczytać sekwencję sterującą?"), QString(), filter);
    if (!name.isEmpty() && !LoadSequence(name)) {
      TFramePrompts::ShowError(window(), "Nie można odczytać pliku " + name.toStdString() + ".");
    }
  });
  auto* save = new QPushButton(QStringLiteral("Zapisz..."), Body());
  save->setObjectName(QStringLiteral("SaveSequenceBT"));
  connect(save, &QPushButton::clicked, this, [this, filter] {
    QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Do jakiego pliku zapisać sekwencję sterującą?"), QString(), filter);
    if (name.isEmpty()) {
      return;
    }
    // ".seq" is appended only when the chosen name has no suffix: "dump" becomes "dump.seq", while
    // "dump.txt" is kept as typed.
    if (QFileInfo(name).suffix().isEmpty()) {
      name += QStringLiteral(".seq");
    }
    if (!SaveSequence(name)) {
      TFramePrompts::ShowError(window(), "Nie można zapisać pliku " + name.toStdString() + ".");
    }
  });
  tools->addWidget(crc);
  tools->addStretch(1);
  tools->addWidget(load);
  tools->addWidget(save);
  tools->addWidget(clear);
  layout->addLayout(tools);
}

void TSentSequenceFrame::Insert(const QString& text) {
  sequence_->textCursor().insertText(text);
  sequence_->setFocus();
}

void TSentSequenceFrame::InsertCode() {
  bool ok = false;
  // The text is read as hexadecimal: "FF" gives 255 and "a" gives 10; an empty field, a non-hex
  // text or anything above 255 is rejected below.
  const int code = code_->text().trimmed().toInt(&ok, 16);
  if (!ok || code < 0 || code > 255 || code_->text().trimmed().isEmpty()) {
    throw protocol::EKestraError("Nieprawidłowy kod znaku.");
  }
  // The code is formatted as two zero-padded hex digits and upper-cased: 10 gives "<#$0a>", which
  // becomes "<#$0A>".
  Insert(QStringLiteral("<#$%1>").arg(code, 2, 16, QLatin1Char('0')).toUpper());
}

bool TSentSequenceFrame::SaveSequence(const QString& fileName) const {
  // The file gets the converted bytes, not the notation text, so LoadSequence must convert them
  // back.
  const ByteString bytes =
      protocol::FromNotation(Bytes(sequence_->toPlainText()), NotationTable::Short);
  // QSaveFile writes to a temporary file and replaces the target only when commit succeeds; a
  // failed write makes commit return false and leaves any existing file as it was.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return file.commit();
}

bool TSentSequenceFrame::LoadSequence(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    return false;
  }
  const QByteArray bytes = file.readAll();
  // The raw bytes go through the short notation table and are then read as Windows-1250; an empty
  // file gives an empty editor and still returns true.
  sequence_->setPlainText(Text(protocol::ToNotation(bytes.toStdString(), NotationTable::Short)));
  return true;
}

void TSentSequenceFrame::ShowText(const QString& text) {
  ownChange_ = true;
  sequence_->setPlainText(text);
  ownChange_ = false;
}

void TSentSequenceFrame::UpdateChecksum() {
  ByteString body = protocol::FromNotation(Bytes(sequence_->toPlainText()), NotationTable::Short);
  // rfind with position 0 only tests whether the body starts with ESC P.
  if (body.rfind("\x1bP", 0) == 0) {
    body.erase(0, 2);
  }
  if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\x1b\\") == 0) {
    body.erase(body.size() - 2);
  }
  // The old checksum goes only when the text has one: two hexadecimal digits
  // at the end. A packet typed without a checksum keeps its last characters.
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (body.size() >= 2 && hex(body[body.size() - 1]) && hex(body[body.size() - 2])) {
    body.erase(body.size() - 2);
  }
  // ShowText keeps this rewrite from being reported through OnSequenceChange; the caller sees only
  // the new text.
  ShowText(Text(protocol::ToNotation(protocol::BuildPacket(body), NotationTable::Short)));
}

void TSentSequenceFrame::Execute() {
  // Needs a controller with an open port; the text is sent as raw bytes, with nothing added.
  controller::TKX400& kx = RequireController();
  kx.RequirePort();
  const ByteString bytes =
      protocol::FromNotation(Bytes(sequence_->toPlainText()), NotationTable::Short);
  kx.SendRaw(bytes);
  // The listener is told after every send, whether or not the text changed.
  if (OnSequenceChange) {
    OnSequenceChange(this);
  }
}

// --- TReadSequenceFrame --------------------------------------------------------

TReadSequenceFrame::TReadSequenceFrame(QWidget* parent) : TReadFrame(parent) {
  SetTitle(QStringLiteral("Sekwencja odebrana"));
  auto* form = new QFormLayout(Body());
  endType_ = new QComboBox(Body());
  endType_->setObjectName(QStringLiteral("EndType"));
  endType_->addItem(QStringLiteral("Ilość bajtów, po odebraniu których odczyt jest kończony"));
  endType_->addItem(QStringLiteral("Znak, po odebraniu którego odczyt jest kończony"));
  // Index 1, end on a character, is the default, with "<ESC>\" as the ending text; index 0 ends
  // after a byte count.
  endType_->setCurrentIndex(1);
  count_ = new QLineEdit(QStringLiteral("256"), Body());
  count_->setObjectName(QStringLiteral("Count"));
  char_ = new QLineEdit(QStringLiteral("<ESC>\\"), Body());
  char_->setObjectName(QStringLiteral("Char"));
  sequence_ = new QPlainTextEdit(Body());
  sequence_->setObjectName(QStringLiteral("Sequence"));
  sequence_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  form->addRow(endType_);
  form->addRow(QStringLiteral("Ilość bajtów"), count_);
  form->addRow(QStringLiteral("Znak"), char_);
  form->addRow(sequence_);
}

// Sets the read limits from the form; ButtonReadClick must call it before ReadAnswer.
void TReadSequenceFrame::Configure() {
  if (endType_->currentIndex() == 0) {
    bool ok = false;
    const int count = count_->text().trimmed().toInt(&ok);
    // "0", "-3" and "abc" are all rejected; an empty terminator then makes the count the only end
    // of the read.
    if (!ok || count <= 0) {
      throw protocol::EKestraError("Nieprawidłowa ilość bajtów: " + count_->text().toStdString());
    }
    SetMaxAnswerLength(static_cast<std::size_t>(count));
    SetAnswerTerminator(ByteString());
  } else {
    // In character mode the length is capped at 65535 bytes, and the terminator is the ending text
    // converted through the short table.
    SetMaxAnswerLength(65535);
    SetAnswerTerminator(protocol::FromNotation(Bytes(char_->text()), NotationTable::Short));
  }
}

void TReadSequenceFrame::ProcessAnswer(const ByteString& answer) {
  // Raw reads are shown as they came, without frame or checksum checks.
  sequence_->setPlainText(Text(protocol::ToNotation(answer, NotationTable::Full)));
}

void TReadSequenceFrame::ButtonReadClick() {
  // Configure may throw on a bad count, so it runs inside the same guard as the read.
  RunGuarded(this, [this] {
    Configure();
    ProcessAnswer(ReadAnswer());
  });
}

// --- TDLEAndENQStatusFrame ------------------------------------------------------

TDLEAndENQStatusFrame::TDLEAndENQStatusFrame(QWidget* parent) : TSendAndReadFrame(parent) {
  SetTitle(QStringLiteral("Status"));
  auto* layout = new QHBoxLayout(Body());
  dle_ =
      MakeGroup(QStringLiteral("DLE"), {QStringLiteral("On-Line"), QStringLiteral("Brak papieru"),
                                        QStringLiteral("Błąd mechanizmu / sterownika")});
  enq_ = MakeGroup(QStringLiteral("ENQ"),
                   {QStringLiteral("Urządzenie jest w trybie fiskalnym"),
                    QStringLiteral("Ostatni rozkaz został wykonany poprawnie"),
                    QStringLiteral("Urządzenie jest w trybie transakcji"),
                    QStringLiteral("Ostatnia transakcja została sfinalizowana poprawnie")});
  // Both groups get the same layout: the enable box, the received status, the response time, the
  // tick list and the message.
  for (const TGroup* g : {&dle_, &enq_}) {
    auto* box = new QWidget(Body());
    auto* form = new QFormLayout(box);
    g->use->setParent(box);
    form->addRow(g->use);
    form->addRow(QStringLiteral("Odebrany status"), g->status);
    form->addRow(QStringLiteral("Czas odpowiedzi [ms]"), g->time);
    form->addRow(g->info);
    form->addRow(g->message);
    layout->addWidget(box);
  }
}

TDLEAndENQStatusFrame::TGroup TDLEAndENQStatusFrame::MakeGroup(const QString& name,
                                                               const QStringList& items) {
  TGroup g;
  g.use = new QCheckBox(name, Body());
  g.use->setObjectName(name);
  g.use->setChecked(true);
  g.status = new QLineEdit(Body());
  g.status->setObjectName(name + QStringLiteral("Status"));
  g.status->setReadOnly(true);
  g.time = new QLineEdit(Body());
  g.time->setObjectName(name + QStringLiteral("Time"));
  g.time->setReadOnly(true);
  g.info = new QListWidget(Body());
  g.info->setObjectName(name + QStringLiteral("Info"));
  for (const QString& item : items) {
    auto* it = new QListWidgetItem(item, g.info);
    // The items are checkable so they can show ticks; ShowMeanings overwrites any tick the user
    // sets by hand.
    it->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    it->setCheckState(Qt::Unchecked);
  }
  g.message = new QPlainTextEdit(Body());
  g.message->setObjectName(name + QStringLiteral("Message"));
  g.message->setReadOnly(true);
  return g;
}

namespace {

// Ticks the items of a check list whose texts the readout names, one a line.
void ShowMeanings(QListWidget* list, const std::string& meanings) {
  // Each non-empty line of the readout names one item, and an item is ticked only when its text
  // matches a line exactly; items not named are unticked.
  const QStringList set = Q(meanings).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (int row = 0; row < list->count(); ++row) {
    QListWidgetItem* item = list->item(row);
    item->setCheckState(set.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
  }
}

}  // namespace

void TDLEAndENQStatusFrame::Show(const TGroup& group, const std::string& query,
                                 const TValues& values) {
  // A group that was not queried has no "<query>Status" entry and is left untouched; when the
  // status is present, the Info and Message entries must also be present, because at() throws if
  // they are missing.
  if (values.count(query + "Status") == 0) {
    return;
  }
  group.status->setText(Q(values.at(query + "Status")));
  if (values.count(query + "Time") != 0) {
    // Without a time entry the time field keeps whatever it showed before.
    group.time->setText(Q(values.at(query + "Time")));
  }
  ShowMeanings(group.info, values.at(query + "Info"));
  const std::string& message = values.at(query + "Message");
  // A non-empty message is shown after a leading empty line.
  group.message->setPlainText(message.empty() ? QString() : QStringLiteral("\n") + Q(message));
}

void TDLEAndENQStatusFrame::ShowDle(unsigned char status) {
  // The byte is described with a zero second byte; dropping the time entry leaves the shown
  // response time unchanged.
  TValues values = DescribeStatusByte(true, {status, 0});
  values.erase("DLETime");
  Show(dle_, "DLE", values);
}

void TDLEAndENQStatusFrame::ShowEnq(unsigned char status) {
  TValues values = DescribeStatusByte(false, {status, 0});
  values.erase("ENQTime");
  Show(enq_, "ENQ", values);
}

void TDLEAndENQStatusFrame::Execute() {
  controller::TKX400& kx = RequireController();
  kx.RequirePort();
  for (const TGroup* g : {&dle_, &enq_}) {
    // Status, time and message are cleared before the query, but the tick lists keep their last
    // state for a group that Show then skips.
    g->status->clear();
    g->time->clear();
    g->message->clear();
  }
  TPageRunner runner(kx);
  runner.PrepareQueries();
  // Only the checked groups are queried, on the channel chosen by PortSelector.
  const TValues values = ReadStatusBytes(runner, dle_.use->isChecked(), enq_.use->isChecked(),
                                         static_cast<controller::TChannel>(PortSelector));
  Show(dle_, "DLE", values);
  Show(enq_, "ENQ", values);
}

// --- TDLEAndENQTestFrame --------------------------------------------------------

TDLEAndENQTestFrame::TDLEAndENQTestFrame(QWidget* parent) : TBasicFrame(parent) {
  SetTitle(QStringLiteral("Testy DLE / ENQ"));
  auto* form = new QFormLayout(Body());
  testType_ = new QComboBox(Body());
  testType_->setObjectName(QStringLiteral("TestType"));
  testType_->addItems({QStringLiteral("DLE + ENQ"), QStringLiteral("DLE"), QStringLiteral("ENQ"),
                       QStringLiteral("NonFiscalPrintout")});
  count_ = new QLineEdit(QStringLiteral("1"), Body());
  count_->setObjectName(QStringLiteral("Count"));
  sent_ = new QLineEdit(Body());
  sent_->setObjectName(QStringLiteral("Sent"));
  sent_->setReadOnly(true);
  speed_ = new QLineEdit(Body());
  speed_->setObjectName(QStringLiteral("Speed"));
  speed_->setReadOnly(true);
  auto* test = new QPushButton(QStringLiteral("Testuj"), this);
  test->setObjectName(QStringLiteral("ButtonTest"));
  connect(test, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { Execute(); }); });
  form->addRow(testType_);
  form->addRow(QStringLiteral("Ilość powtórzeń testu"), count_);
  form->addRow(QStringLiteral("Ilość wykonanych testów"), sent_);
  form->addRow(QStringLiteral("Średni czas wykonania testu [ms]"), speed_);
  AddActionButton(test);
}

// Sends one control byte and, when the send succeeds, waits for a one-byte answer with no
// terminator.
void TDLEAndENQTestFrame::QueryByte(char control) {
  controller::TKX400& kx = RequireController();
  const int mode = kx.ErrorHandlingMode();
  // Pending input is cleared first except in error handling modes 1, 2 and 5.
  if (mode != 1 && mode != 2 && mode != 5) {
    kx.ClearInput();
  }
  if (kx.SendCommand(ByteString(1, control), 0)) {
    kx.ReceiveAnswer(ByteString(), 1);
  }
}

void TDLEAndENQTestFrame::Execute() {
  controller::TKX400& kx = RequireController();
  kx.RequirePort();
  sent_->clear();
  speed_->clear();
  bool ok = false;
  int n = count_->text().trimmed().toInt(&ok);
  // A count that is not a number or is negative becomes 0, so no test runs.
  if (!ok || n < 0) {
    n = 0;
  }
  QElapsedTimer timer;
  timer.start();
  auto progress = [&](int done) {
    // The fields update on every 50th test and on the last; the time is integer milliseconds per
    // test, for example 1000 ms after 50 tests shows 20.
    if (done > 0 && (done % 50 == 0 || done == n)) {
      sent_->setText(QString::number(done));
      speed_->setText(QString::number(timer.elapsed() / done));
    }
  };
  const int type = testType_->currentIndex();
  // Index 3 is "NonFiscalPrintout": if the opening command fails, nothing more is sent, not even
  // the closing one.
  if (type == 3) {
    if (!kx.Send(controller::NonFiscalBegin(200))) {
      return;
    }
    for (int i = 1; i <= n; ++i) {
      // The test line, seven empty texts and three of byte A8, as they are.
      std::vector<ByteString> texts(8);
      texts[0] = "Test linii " + std::to_string(i) + " wydruku";
      // The three A8 texts follow the eight from the constructor, so each line gets eleven texts.
      texts.insert(texts.end(), 3, "\xA8");
      if (kx.SendCommand(controller::NonFiscalLine(200, texts).body)) {
        // The ENQ query runs only after a line was accepted; the progress still counts every line.
        QueryByte('\x05');
      }
      progress(i);
    }
    // The closing command is sent after the loop even when some lines failed.
    kx.Send(controller::NonFiscalEnd(200));
    return;
  }
  for (int i = 1; i <= n; ++i) {
    // Index 0 sends DLE then ENQ in each round, index 1 only DLE, index 2 only ENQ.
    if (type == 0 || type == 1) {
      QueryByte('\x10');
    }
    if (type == 0 || type == 2) {
      QueryByte('\x05');
    }
    progress(i);
  }
}

// --- TTimeMeasurementFrame --------------------------------------------------------

TTimeMeasurementFrame::TTimeMeasurementFrame(QWidget* parent) : TBasicFrame(parent) {
  SetTitle(QStringLiteral("Pomiary czasu"));
  auto* layout = new QVBoxLayout(Body());
  const char* captions[] = {
      "Nie mierz czasu",
      "Mierz czas jaki upłynie od wysłania rozkazu do odpowiedzi na ENQ",
      "Mierz czas jaki upłynie od wysłania rozkazu do odpowiedzi na DLE",
      "Mierz czas jaki upłynie od wysłania rozkazu do odczytania statusu",
  };
  int index = 0;
  for (const char* caption : captions) {
    auto* radio = new QRadioButton(QString::fromUtf8(caption), Body());
    // The button names Mode0 to Mode3 follow the caption order, which is also the value Mode
    // returns.
    radio->setObjectName(QStringLiteral("Mode%1").arg(index++));
    connect(radio, &QRadioButton::toggled, this, [this](bool on) {
      if (on) {
        ModeChange();
      }
    });
    layout->addWidget(radio);
    modes_.push_back(radio);
  }
  layout->addStretch(1);
  // Checking the first button emits toggled, so ModeChange already runs during construction.
  modes_.front()->setChecked(true);
}

int TTimeMeasurementFrame::Mode() const {
  for (std::size_t i = 0; i < modes_.size(); ++i) {
    if (modes_[i]->isChecked()) {
      return static_cast<int>(i);
    }
  }
  // When no button is checked, mode 0 is reported.
  return 0;
}

void TTimeMeasurementFrame::SetMode(int mode) {
  if (mode >= 0 && mode < static_cast<int>(modes_.size())) {
    // Out-of-range modes are ignored; checking an already-checked button emits no toggled, so the
    // controller is written only on a real change.
    modes_[mode]->setChecked(true);
  }
}

void TTimeMeasurementFrame::ModeChange() {
  if (controller_) {
    // Without a controller the choice stays only in the buttons until the next change.
    controller_->PostSendMeasurement = Mode();
  }
}

// --- TSendTextFileFrame ------------------------------------------------------------

TSendTextFileFrame::TSendTextFileFrame(QWidget* parent) : TSendFrame(parent) {
  SetTitle(QStringLiteral("Wysłanie pliku tekstowego"));
  auto* layout = new QVBoxLayout(Body());
  lines_ = new QPlainTextEdit(Body());
  lines_->setObjectName(QStringLiteral("Lines"));
  lines_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* load = new QPushButton(QStringLiteral("Otwórz plik..."), Body());
  load->setObjectName(QStringLiteral("LoadFile"));
  connect(load, &QPushButton::clicked, this, [this] {
    const QString name =
        QFileDialog::getOpenFileName(this, QStringLiteral("Otwórz plik tekstowy"), QString(),
                                     QStringLiteral("Pliki tekstowe (*.txt);;Wszystkie pliki (*)"));
    if (!name.isEmpty() && !LoadFile(name)) {
      TFramePrompts::ShowError(window(), "Nie można odczytać pliku " + name.toStdString() + ".");
    }
  });
  layout->addWidget(lines_, 1);
  layout->addWidget(load);
  // The view follows the line being sent.
  OnProgress = [this](QObject*, int, int position) {
    QTextCursor cursor(lines_->document()->findBlockByNumber(position));
    lines_->setTextCursor(cursor);
    lines_->ensureCursorVisible();
  };
}

bool TSendTextFileFrame::LoadFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    return false;
  }
  // The file bytes are read as Windows-1250 and shown as they are, with no notation conversion.
  lines_->setPlainText(Text(file.readAll().toStdString()));
  return true;
}

void TSendTextFileFrame::BuildPackets(TPackets& packets) {
  // The base class adds its packets first; each non-empty line then adds one packet, in file
  // order.
  TSendFrame::BuildPackets(packets);
  for (QString line : lines_->toPlainText().split(QLatin1Char('\n'))) {
    // Removing '\r' handles CRLF files, and a line holding only '\r' becomes empty and is skipped.
    line.remove(QLatin1Char('\r'));
    if (line.isEmpty()) {
      continue;  // the file's last line break is not an empty packet
    }
    // Only the exact lowercase "<cr>" is rewritten to "<CR>" before the short notation conversion.
    line.replace(QStringLiteral("<cr>"), QStringLiteral("<CR>"));
    AddPacket(packets, protocol::FromNotation(Bytes(line), NotationTable::Short));
  }
}

}  // namespace kestra::frames
