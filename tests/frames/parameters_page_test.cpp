// Copyright (c) 2026 Kestra workbench developers.
// Page 74 through its widgets, offscreen, against the in-process emulator:
// a value chosen in a cell's editor is programmed and read back, the marks,
// out-of-range values and their warning, check-box masks, search and files.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"
#include "frames/parameters_widgets.h"

namespace kestra::frames {
namespace {

class TParametersPage : public testing::TPrinterFixture {
 protected:
  void SetUp() override {
    TPrinterFixture::SetUp();
    TParameterPagePrompts::Warn = [this](QWidget*, const std::string& title,
                                         const std::string& text) {
      warnings.push_back(title + ": " + text);
    };
    TParameterPagePrompts::AskText = [this](QWidget*, const std::string& title,
                                            const std::string& prompt,
                                            const std::string& text) -> std::optional<std::string> {
      asked.push_back(title + "|" + prompt + "|" + text);
      return searchText;
    };
    page.reset(NewPage());
  }
  void TearDown() override {
    page.reset();
    TPrinterFixture::TearDown();
  }
  TPrinterSettingsFrame* NewPage() {
    auto* p = dynamic_cast<TPrinterSettingsFrame*>(CreatePage(*FindPage(74)));
    EXPECT_NE(p, nullptr);
    p->SetController(kx_.get());
    p->resize(900, 600);
    p->show();
    return p;
  }
  QTableWidget& Grid() { return *page->Grid(); }
  QString Value(int number) { return Grid().item(page->RowOf(number), 2)->text(); }
  bool Marked(int number) { return Grid().item(page->RowOf(number), 1)->text() == "1"; }
  // Selects the value cell of `number` the way a click does, and gives its editor.
  QWidget* EditorOf(int number) {
    Grid().setCurrentCell(page->RowOf(number), 2);
    return page->OpenEditor();
  }
  void Press(TSendAndReadFrame& p, bool send) {
    auto* b = send ? static_cast<TSendOrReadFrame&>(p).ButtonSend() : p.ButtonRead();
    QTest::mouseClick(b, Qt::LeftButton);
  }

  std::unique_ptr<TPrinterSettingsFrame> page;
  std::vector<std::string> warnings, asked;
  std::optional<std::string> searchText;
};

TEST_F(TParametersPage, AValueChosenInTheGridIsProgrammedAndReadBack) {
  // The list editor of 64 opens on its value cell; a key picks "0 – 57 mm".
  auto* combo = qobject_cast<QComboBox*>(EditorOf(64));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentText(), "1 – 80 mm");
  EXPECT_FALSE(Marked(64));
  QTest::keyClick(combo, Qt::Key_Up);
  EXPECT_EQ(Value(64), "0 – 57 mm");
  EXPECT_TRUE(Marked(64));  // a changed value marks its row
  // An edit typed into: the hint is its tool tip.
  auto* edit = qobject_cast<QLineEdit*>(EditorOf(0));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->toolTip().toStdString(),
            "Czas od 0 s do 999 s, po jakim bezczynne urządzenie automatycznie wyłączy się");
  edit->selectAll();
  QTest::keyClicks(edit, "120");
  EXPECT_EQ(Value(0), "120");
  EXPECT_TRUE(Marked(0));
  EXPECT_EQ(page->OpenEditor(), edit);
  // Scrolling hides the editor; the wheel moves one line per step.
  const int top = Grid().verticalScrollBar()->value();
  const QPoint at = Grid().viewport()->rect().center();
  QWheelEvent wheel(at, Grid().viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Grid().viewport(), &wheel);
  EXPECT_EQ(Grid().verticalScrollBar()->value(), top + 1);
  EXPECT_EQ(page->OpenEditor(), nullptr);
  ASSERT_NE(EditorOf(2), nullptr);
  Grid().verticalScrollBar()->setValue(Grid().verticalScrollBar()->value() + 5);
  EXPECT_EQ(page->OpenEditor(), nullptr);

  std::vector<std::string> sent;
  kx_->SentPacketDisplay = [&sent](const std::string& t) {
    if (!t.empty())
      sent.push_back(t);
  };
  Press(*page, true);
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  ASSERT_EQ(sent.size(), 2u);  // a stale error cleared, then the one body
  EXPECT_EQ(sent[1].rfind("<ESC>P2^c0<CR>120<CR>64<CR>0<CR>", 0), 0u) << sent[1];

  // A fresh page reads them back from the printer; marks are not read.
  std::unique_ptr<TPrinterSettingsFrame> other(NewPage());
  EXPECT_EQ(other->Grid()->item(other->RowOf(64), 2)->text(), "1 – 80 mm");
  Press(*other, false);
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(other->Grid()->item(other->RowOf(64), 2)->text(), "0 – 57 mm");
  EXPECT_EQ(other->Grid()->item(other->RowOf(0), 2)->text(), "120");
  EXPECT_EQ(other->Grid()->item(other->RowOf(64), 1)->text(), "0");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(TParametersPage, RangeReadAndOutOfRangeWarning) {
  auto* version = qobject_cast<QComboBox*>(page->Control("CommandVersion"));
  auto* from = qobject_cast<QLineEdit*>(page->Control("FromParameter"));
  auto* to = qobject_cast<QLineEdit*>(page->Control("ToParameter"));
  EXPECT_FALSE(from->isEnabled());
  version->setCurrentIndex(1);
  EXPECT_TRUE(from->isEnabled() && to->isEnabled());
  EXPECT_EQ(from->text(), "0");
  EXPECT_EQ(to->text(), "368");
  // A value only another printer model would know: the emulator keeps what
  // its state says.
  emu_->WithModel([](emulator::TPrinterModel& m) {
    m.MutableState().config[2] = "12";
    m.MutableState().config[66] = "7";
  });
  from->setText("1");
  to->setText("70");
  std::vector<std::string> sent;
  kx_->SentPacketDisplay = [&sent](const std::string& t) {
    if (!t.empty())
      sent.push_back(t);
  };
  Press(*page, false);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front().substr(0, 16), "<ESC>P0;1^c1/70/");
  EXPECT_EQ(Value(2), "12 - < poza zakresem >");
  EXPECT_EQ(Value(66), "7 - < poza zakresem >");
  EXPECT_EQ(page->OutOfRange(), (std::vector<int>{2, 66}));
  EXPECT_EQ(warnings,
            std::vector<std::string>{"Ostrzeżenie: Parametry 2, 66 mają wartości poza zakresem."});
  // Outside the range nothing changed.
  EXPECT_EQ(Value(0), "999");
}

TEST_F(TParametersPage, MarksMasksAndNothingToSend) {
  Press(*page, true);
  EXPECT_EQ(framePrompts_.errors,
            std::vector<std::string>{"Nie zaznaczono żadnych parametrów do wysłania."});
  // The check-box list of 141: first and third item ticked show "5".
  auto* checks = dynamic_cast<TCheckedComboBox*>(EditorOf(141));
  ASSERT_NE(checks, nullptr);
  EXPECT_EQ(checks->Mask(), "7");
  checks->SetTicked(1, false);
  EXPECT_EQ(Value(141), "5");
  EXPECT_TRUE(Marked(141));
  EXPECT_EQ(checks->currentText(), "5");
  // Clicking a mark cell toggles it; the header's mark toggles every row.
  const int row = page->RowOf(2);
  Grid().scrollToItem(Grid().item(row, 1));
  QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {},
                    Grid().visualRect(Grid().model()->index(row, 1)).center());
  EXPECT_TRUE(Marked(2));
  const int header = Grid().horizontalHeader()->sectionViewportPosition(1) + 5;
  QTest::mouseClick(Grid().horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(header, 5));
  for (int number : {0, 2, 151, 368})
    EXPECT_TRUE(Marked(number)) << number;
  QTest::mouseClick(Grid().horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(header, 5));
  for (int number : {0, 2, 141, 368})
    EXPECT_FALSE(Marked(number)) << number;
}

TEST_F(TParametersPage, SearchFindsNamesCaseInsensitivelyAndWrapsAround) {
  searchText = "wlan konfiguracja 3";
  QTest::mouseClick(page->findChild<QPushButton*>("SearchParameter"), Qt::LeftButton);
  EXPECT_EQ(asked,
            std::vector<std::string>{"Wyszukaj parametr|Nazwa parametru ma zawierać tekst|"});
  EXPECT_EQ(page->LastSearch(), "WLAN KONFIGURACJA 3");
  EXPECT_EQ(Grid().currentRow(), page->RowOf(228));  // "WLAN Konfiguracja 3 - SSID"
  EXPECT_NE(page->OpenEditor(), nullptr);
  EXPECT_TRUE(qobject_cast<QComboBox*>(page->OpenEditor())->isEditable());
  page->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
  const int found[] = {237, 246, 255, 228};  // password, encryption, identity, wrapped round
  for (int number : found) {
    QTest::keyClick(page.get(), Qt::Key_F3);
    EXPECT_EQ(Grid().currentRow(), page->RowOf(number)) << number;
  }
  // The last text is offered again, upper case.
  searchText = std::nullopt;
  page->Search();
  EXPECT_EQ(asked.back(),
            "Wyszukaj parametr|Nazwa parametru ma zawierać tekst|WLAN KONFIGURACJA 3");
  EXPECT_EQ(Grid().currentRow(), page->RowOf(228));
}

TEST_F(TParametersPage, FilesRestoreMarksAndValues) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("zestaw.cfg").toStdString();
  auto* combo = qobject_cast<QComboBox*>(EditorOf(66));
  QTest::keyClick(combo, Qt::Key_Up);  // "1 – Pełne obcięcie"
  auto* ssid = qobject_cast<QComboBox*>(EditorOf(151));
  ssid->setEditText("Biuro");
  page->SaveToFile(path);

  std::unique_ptr<TPrinterSettingsFrame> other(NewPage());
  other->LoadFromFile(path);
  EXPECT_EQ(other->Grid()->item(other->RowOf(66), 2)->text(), "1 – Pełne obcięcie");
  EXPECT_EQ(other->Grid()->item(other->RowOf(66), 1)->text(), "1");
  EXPECT_EQ(other->Grid()->item(other->RowOf(151), 2)->text(), "Biuro");
  EXPECT_TRUE(framePrompts_.messages.empty());
  // The SSID list offers the networks the grid names.
  auto* offered = qobject_cast<QComboBox*>(
      other->Grid()->indexWidget(other->Grid()->model()->index(other->RowOf(227), 2)));
  EXPECT_EQ(offered, nullptr);
  other->Grid()->setCurrentCell(other->RowOf(227), 2);
  offered = qobject_cast<QComboBox*>(other->OpenEditor());
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(offered->findText("Biuro"), 0);
  EXPECT_GE(offered->maxVisibleItems(), 8);
}

}  // namespace
}  // namespace kestra::frames
