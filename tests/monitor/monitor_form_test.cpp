// Copyright (c) 2026 Kestra workbench developers.
// The "Monitor transmisji" window driven offscreen: a receipt sent from the
// receipt editor to the emulator shows as named commands with their answers;
// filter, search, pause and export.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "app/main_form.h"
#include "documents/receipt_form.h"
#include "frames/frames_fixture.h"
#include "monitor/monitor_form.h"

namespace kestra::monitor {
namespace {

class MonitorFormTest : public testing::TPrinterFixture {
 protected:
  void SetUp() override {
    TPrinterFixture::SetUp();
    // Error codes after every command: each one has its answer.
    kx_->SetErrorHandlingMode(4);
    form_ = std::make_unique<TMonitorForm>(*kx_);
    form_->show();
    form_->CatchUp();
  }
  // The window goes before the base teardown because destroying it detaches its tap from kx_, as
  // ClosingTheWindowDetachesItsTap shows, and that needs the controller to still exist.
  void TearDown() override {
    form_.reset();
    TPrinterFixture::TearDown();
  }
  // Fills the editor's grid with two rows of five cells, recalculates, then sends, all through the
  // editor's own widgets rather than the controller directly.
  void SendReceiptFromTheEditor() {
    documents::TReceiptForm editor(*kx_);
    QTableWidget* grid = editor.ReceiptLinesSG();
    const char* const rows[2][5] = {{"Mleko", "2", "A", "3.50", ""},
                                    {"Chleb", "1", "B", "4.20", ""}};
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 5; ++c) {
        grid->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(rows[r][c])));
      }
    }
    editor.findChild<QPushButton*>("CalculateBt")->click();
    editor.SendDocument();
    // gtest streams the message only when the assertion fails, so front() is read only when errors
    // is non-empty.
    ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  }
  // Finds a widget by object name anywhere under the form; a missing one is reported with its
  // name, but null is still returned.
  template <class T>
  T* Child(const char* name) {
    T* w = form_->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Counts the rows the view's model exposes, so the result already reflects every active filter
  // and the pause.
  int Shown() { return Child<QTableView>("Rows")->model()->rowCount(); }
  QString Cell(int row, int column) {
    QAbstractItemModel* m = Child<QTableView>("Rows")->model();
    return m->data(m->index(row, column)).toString();
  }

  std::unique_ptr<TMonitorForm> form_;
};

// For each "->" row, the mnemonic is the decoded text up to the first space; the next row must be
// its "#Z" answer. Only the answer carries a delay in ms, and the command's own delay cell stays
// empty.
TEST_F(MonitorFormTest, AReceiptFromTheEditorShowsAsNamedCommandsWithAnswers) {
  SendReceiptFromTheEditor();
  form_->CatchUp();
  QStringList commands;
  for (int i = 0; i < Shown(); ++i) {
    const QString decoded = Cell(i, TMonitorRowsModel::ColDecoded);
    if (Cell(i, TMonitorRowsModel::ColDirection) == "->") {
      commands << decoded.section(' ', 0, 0);
      // The answer follows with its time.
      ASSERT_LT(i + 1, Shown());
      EXPECT_TRUE(Cell(i + 1, TMonitorRowsModel::ColDecoded).startsWith("#Z"));
      EXPECT_TRUE(Cell(i + 1, TMonitorRowsModel::ColDelay).endsWith(" ms"));
      EXPECT_TRUE(Cell(i, TMonitorRowsModel::ColDelay).isEmpty());
    }
  }
  EXPECT_TRUE(commands.contains("$h")) << commands.join(' ').toStdString();
  // The receipt has two lines, so exactly two "$l" commands are expected.
  EXPECT_EQ(commands.count("$l"), 2) << commands.join(' ').toStdString();
  EXPECT_TRUE(commands.contains("$e") || commands.contains("$x") || commands.contains("$y"))
      << commands.join(' ').toStdString();
  // The time cell must be HH:MM:SS followed by six digits of microseconds, e.g. "12:03:45.123456".
  EXPECT_TRUE(Cell(0, TMonitorRowsModel::ColTime)
                  .contains(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{6}$")));
}

TEST_F(MonitorFormTest, FiltersPickRowsByMnemonicDirectionAndError) {
  SendReceiptFromTheEditor();
  // A refused command: a line with no transaction open.
  try {
    // Any exception from the refusal is swallowed because only the traffic it leaves in the
    // monitor matters here.
    kx_->Send({"1$lX\r1\rA/1.00/1.00/", protocol::kSendNormal});
  } catch (const std::exception&) {
  }
  form_->CatchUp();
  const int all = Shown();
  // The receipt alone yields several command and answer pairs, so more than six rows confirms the
  // traffic arrived before filtering.
  ASSERT_GT(all, 6);

  Child<QLineEdit>("FilterMnemonic")->setText("$l");
  EXPECT_EQ(Shown(), 3);  // two lines of the receipt and the refused one
  Child<QLineEdit>("FilterMnemonic")->clear();

  // Under index 2 every shown row is "<-". In this mode every command has exactly one answer, so
  // half the rows remain: 20 rows in all would leave 10.
  Child<QComboBox>("FilterDirection")->setCurrentIndex(2);
  for (int i = 0; i < Shown(); ++i) {
    EXPECT_EQ(Cell(i, TMonitorRowsModel::ColDirection), "<-");
  }
  EXPECT_EQ(Shown(), all / 2);
  Child<QComboBox>("FilterDirection")->setCurrentIndex(0);

  // Only the refused command's answer is flagged as an error, so exactly one row stays.
  Child<QCheckBox>("FilterErrors")->setChecked(true);
  ASSERT_EQ(Shown(), 1);
  EXPECT_TRUE(Cell(0, TMonitorRowsModel::ColDecoded).contains("błąd")) << Cell(0, 4).toStdString();
  Child<QCheckBox>("FilterErrors")->setChecked(false);
  EXPECT_EQ(Shown(), all);

  // FindNext moves the view's current index to a matching row and returns whether one was found.
  EXPECT_TRUE(form_->FindNext("Chleb"));
  EXPECT_TRUE(Child<QTableView>("Rows")->currentIndex().data().isValid());
  EXPECT_TRUE(Cell(Child<QTableView>("Rows")->currentIndex().row(), TMonitorRowsModel::ColDecoded)
                  .contains("Chleb"));
  EXPECT_FALSE(form_->FindNext("nie ma takiego tekstu"));
}

// The fixture's own mode call was sent before the window existed, so the table starts empty and
// only this test's rows can show.
TEST_F(MonitorFormTest, PauseHoldsRowsBackUntilResumed) {
  QPushButton* pause = Child<QPushButton>("ButtonPause");
  pause->click();
  // This command and its answer arrive while paused, so CatchUp leaves the table at zero rows.
  kx_->SetErrorHandlingMode(4);
  form_->CatchUp();
  EXPECT_EQ(Shown(), 0);
  pause->click();  // resuming shows what came meanwhile
  ASSERT_EQ(Shown(), 2);
  EXPECT_TRUE(Cell(0, TMonitorRowsModel::ColDecoded).startsWith("#e Obsługa błędów"));
  EXPECT_TRUE(Cell(1, TMonitorRowsModel::ColDecoded).startsWith("#Z"));
}

TEST_F(MonitorFormTest, ExportWritesTheShownRowsAndTheCapture) {
  SendReceiptFromTheEditor();
  form_->CatchUp();
  // With the filter set, the text export writes only the rows still shown, which is why the file
  // holds just the header and one row.
  Child<QLineEdit>("FilterMnemonic")->setText("$h");
  QTemporaryDir dir;
  const QString text = dir.filePath("monitor.txt");
  ASSERT_TRUE(form_->ExportText(text));
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);  // the header and the one "$h"
  EXPECT_TRUE(lines[0].startsWith("Czas\tKierunek\tΔt"));
  // Columns are tab-separated, so the direction appears between tabs.
  EXPECT_TRUE(lines[1].contains("\t->\t")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains("$h Początek transakcji")) << lines[1].toStdString();

  // The capture export is not limited to the rows the filter shows.
  const QString capture = dir.filePath("monitor.pcapng");
  ASSERT_TRUE(form_->ExportPcapng(capture));
  QFile pcap(capture);
  ASSERT_TRUE(pcap.open(QIODevice::ReadOnly));
  // Checks the file's first four bytes against the expected pcapng start.
  EXPECT_TRUE(pcap.read(4) == QByteArray("\x0a\x0d\x0d\x0a", 4));
  // A folder that is not there: refused, said so, nothing left behind.
  EXPECT_FALSE(form_->ExportText(dir.filePath("brak/monitor.txt")));
  // The failure is reported on the LostRows label rather than only through the return value.
  EXPECT_TRUE(Child<QLabel>("LostRows")->text().contains("Nie można"));
}

TEST_F(MonitorFormTest, ClosingTheWindowDetachesItsTap) {
  // Constructing the window attaches its tap as kx_'s link observer.
  EXPECT_EQ(kx_->LinkObserver(), &form_->Tap());
  form_.reset();
  EXPECT_EQ(kx_->LinkObserver(), nullptr);
  kx_->SetErrorHandlingMode(4);  // nothing left to call
}

TEST_F(MonitorFormTest, TheMainWindowOpensOneMonitorOnTheController) {
  // The fixture's window is dropped first so that the main window's monitor is the only one that
  // can hold the tap at the end.
  form_.reset();
  app::TMainForm main(QStringLiteral("KestraPL"));
  main.SetController(kx_.get(), &prompts_);
  QAction* action = main.Action("ActionTrafficMonitor");
  ASSERT_NE(action, nullptr);
  action->trigger();
  // A second trigger must reuse the open window, so the main form ends with exactly one monitor
  // child.
  action->trigger();  // the same window again
  const auto monitors = main.findChildren<TMonitorForm*>();
  ASSERT_EQ(monitors.size(), 1);
  EXPECT_TRUE(monitors.front()->isVisible());
  EXPECT_EQ(monitors.front()->windowTitle(), "Monitor transmisji");
  EXPECT_EQ(kx_->LinkObserver(), &monitors.front()->Tap());
}

}  // namespace
}  // namespace kestra::monitor
