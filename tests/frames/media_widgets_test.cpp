// Copyright (c) 2026 Kestra workbench developers.
// The advert editor, the play list and the customer display pages driven through their widgets
// offscreen against the emulator: an advert with moving text played in the preview and stored
// on the printer, the project folder saved and read back (also a damaged one), the play list
// sent, and the animation page's upload with its progress and row buttons.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGraphicsItem>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>

#include "frames/frames_fixture.h"
#include "frames/media_commercial_form.h"
#include "frames/media_pages.h"
#include "frames/media_pictures.h"
#include "frames/media_playlist_form.h"
#include "frames/page_declaration.h"

namespace kestra::frames {
namespace {

using testing::TPrinterFixture;

// Each test gets its own temporary folder through dir_, which is removed together with the
// fixture.
class TMediaWidgetsTest : public TPrinterFixture {
 protected:
  // A picture file: `text` written in black on white, or a black frame when there is none.
  QString Picture(const QString& name, int width, int height, const QString& text = {}) {
    // The picture is white RGB32 with black drawing and is always saved as BMP, whatever the
    // extension of the name. EXPECT reports a failed save but still returns the path.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    if (text.isEmpty())
      painter.drawRect(0, 0, width - 1, height - 1);
    else
      painter.drawText(image.rect(), Qt::AlignCenter, text);
    // Painting must end before the image is saved, so that all drawing is in the saved file.
    painter.end();
    const QString path = dir_.filePath(name);
    EXPECT_TRUE(image.save(path, "BMP"));
    return path;
  }
  // Clears the field and then types through key events, so the editor's handlers run as they would
  // for a user. The ASSERT returns only from this helper.
  void Type(TCommercialEditorForm& editor, const char* field, const QString& text) {
    auto* edit = editor.findChild<QLineEdit*>(field);
    ASSERT_NE(edit, nullptr) << field;
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  QTemporaryDir dir_;
};

TEST_F(TMediaWidgetsTest, AdvertWithMovingTextPlaysInThePreviewAndIsStoredOnThePrinter) {
  TCommercialEditorForm editor(kx_.get());
  ASSERT_TRUE(editor.AddPictureFile(Picture("promocja.bmp", 60, 12, "PROMOCJA")));
  ASSERT_TRUE(editor.AddText("Tylko dziś"));

  // The banner slides from the top left to the right in four steps, once.
  editor.SelectObject(0);
  editor.SelectProcess(1);
  Type(editor, "EditStart", "1");
  Type(editor, "EditSteps", "4");
  Type(editor, "EditRepeats", "1");
  editor.MoveItem(0, false, QPointF(10, 6));  // a start image lands on whole dots
  editor.MoveItem(0, true, QPointF(401, 130));
  // The start item is snapped: 10 becomes 12 and 6 becomes 8, shown in dots as (12/4, 8/4) =
  // (3,2).
  EXPECT_EQ(editor.StartItem(0)->pos(), QPointF(12, 8));
  EXPECT_EQ(editor.findChild<QLabel*>("MoveFrom")->text(), "(3,2)");
  // The end item keeps (401,130) unsnapped, and 401 / 4 = 100 and 130 / 4 = 32, rounded down.
  EXPECT_EQ(editor.findChild<QLabel*>("MoveTo")->text(), "(100,32)");
  // The text label moves along the bottom from tick 2.
  editor.SelectObject(1);
  Type(editor, "EditStart", "2");
  Type(editor, "EditSteps", "2");
  editor.MoveItem(1, false, QPointF(0, 200));
  editor.MoveItem(1, true, QPointF(200, 200));

  editor.StartPreview();  // tick 0: nothing has started
  EXPECT_TRUE(editor.Previewing());
  EXPECT_FALSE(editor.StartItem(0)->isVisible());
  EXPECT_FALSE(editor.EndItem(0)->isVisible());
  // The banner goes from (12,8) to (401,130) in 4 steps from tick 1, i.e. 97.25 by 30.5 per step,
  // so tick 2 gives (109.25, 38.5), shown as (109,38). The text sets no repeats and loops with a
  // period of 3 ticks (0, 100, 200), so it is back at 0 by tick 5 and at 100 by tick 9.
  const struct {
    int tick;
    QPointF banner;
    bool textShown;
    QPointF text;
  } frames[] = {
      {1, {12, 8}, false, {}},          {2, {109, 38}, true, {0, 200}},
      {3, {206, 69}, true, {100, 200}}, {4, {303, 99}, true, {200, 200}},
      {5, {401, 130}, true, {0, 200}},  {9, {401, 130}, true, {100, 200}},
  };
  for (const auto& f : frames) {
    // Runs ticks until PreviewTime is past f.tick, so the items show the state for that tick.
    while (editor.PreviewTime() <= f.tick)
      editor.PreviewTick();
    EXPECT_TRUE(editor.StartItem(0)->isVisible()) << f.tick;
    EXPECT_EQ(editor.StartItem(0)->pos(), f.banner) << f.tick;
    EXPECT_EQ(editor.StartItem(1)->isVisible(), f.textShown) << f.tick;
    if (f.textShown) {
      EXPECT_EQ(editor.StartItem(1)->pos(), f.text) << f.tick;
    }
  }
  // Stopping brings the items back to their stored places; the check below shows the preview
  // changed nothing in the model.
  editor.StopPreview();
  EXPECT_TRUE(editor.EndItem(0)->isVisible());
  EXPECT_EQ(editor.StartItem(0)->pos(), QPointF(12, 8));
  EXPECT_EQ(editor.Objects()[0].animation.processes[0].startPosX, 12)
      << "the preview moved nothing";

  // Clip number 5 becomes the second process value. The positions go out as dots times 1000: 12 /
  // 4 * 1000 = 3000, 8 / 4 * 1000 = 2000, 401 / 4 * 1000 = 100000 and 130 / 4 * 1000 = 32000.
  editor.findChild<QSpinBox*>("ClipNumber")->setValue(5);
  editor.findChild<QAction*>("ActionSend")->trigger();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  const auto state = emu_->State();
  ASSERT_EQ(state.advertPictures.count(0), 1u);
  EXPECT_EQ(state.advertPictures.at(0),
            controller::AdvertPictureText(*editor.Objects()[0].picture));
  ASSERT_EQ(state.advertProcesses.size(), 1u) << "the text label is not sent";
  const std::array<std::int64_t, 13> process = {0,    5,      1,     0, 0, 1, 3000,
                                                2000, 100000, 32000, 4, 0, 0};
  EXPECT_EQ(state.advertProcesses[0].values, process);
}

TEST_F(TMediaWidgetsTest, MovingAnotherObjectsItemChoosesItAndKeepsTheMove) {
  TCommercialEditorForm editor(kx_.get());
  ASSERT_TRUE(editor.AddPictureFile(Picture("a.bmp", 8, 8)));
  ASSERT_TRUE(editor.AddText("B"));
  // Adding the text selected it, so object 1 is current before the move.
  ASSERT_EQ(editor.CurrentObject(), 1);
  // Moving an item of another object makes that object current and keeps the move unsnapped, so
  // (50,21) is shown in dots as (12,5).
  editor.MoveItem(0, true, QPointF(50, 21));
  EXPECT_EQ(editor.CurrentObject(), 0);
  EXPECT_EQ(editor.EndItem(0)->pos(), QPointF(50, 21));
  EXPECT_EQ(editor.Objects()[0].animation.processes[0].endPosX, 50);
  EXPECT_EQ(editor.findChild<QLabel*>("MoveTo")->text(), "(12,5)");
}

TEST_F(TMediaWidgetsTest, RefusalsOfTheEditor) {
  TCommercialEditorForm editor(kx_.get());
  // 133 dots exceeds the 132x64 maximum named in the first error message.
  EXPECT_FALSE(editor.AddPictureFile(Picture("wide.bmp", 133, 10)));
  EXPECT_FALSE(editor.AddPictureFile(dir_.filePath("missing.bmp")));
  // An empty text is refused without a prompt, so only the two picture refusals are recorded.
  EXPECT_FALSE(editor.AddText(""));
  EXPECT_TRUE(editor.Objects().empty());
  ASSERT_EQ(framePrompts_.errors.size(), 2u);
  EXPECT_EQ(framePrompts_.errors[0], "Maksymalne wymiary to 132x64");
  EXPECT_NE(framePrompts_.errors[1].find("Nie można wczytać obrazu"), std::string::npos);
  // A printer that refuses the picture stops the send with the editor's message.
  ASSERT_TRUE(editor.AddPictureFile(Picture("ok.bmp", 8, 8)));
  // The forced error hits the next command sent, and the editor reports its own message in place
  // of the device's.
  emu_->ForceErrorOnNextCommand(1079);
  editor.findChild<QAction*>("ActionSend")->trigger();
  ASSERT_EQ(framePrompts_.errors.size(), 3u);
  EXPECT_EQ(framePrompts_.errors[2], "Błąd podczas programowania grafiki");
}

TEST_F(TMediaWidgetsTest, ProjectSavedAndReadBackIdentically) {
  TCommercialEditorForm editor(kx_.get());
  ASSERT_TRUE(editor.AddPictureFile(Picture("a.bmp", 132, 64, "A")));
  ASSERT_TRUE(editor.AddText("bez pliku"));
  ASSERT_TRUE(editor.AddPictureFile(Picture("b.bmp", 7, 5)));
  editor.SelectObject(2);
  // SelectProcess(3) edits processes[2], which is why the count reads 3 after the reload. The
  // typed "x" for EditAttrib ends up as 0.
  editor.SelectProcess(3);
  for (const auto& [field, text] :
       std::vector<std::pair<const char*, QString>>{{"EditStart", "10"},
                                                    {"EditStop", "90"},
                                                    {"EditRepeats", "3"},
                                                    {"EditPause", "2"},
                                                    {"EditZOrder", "1"},
                                                    {"EditSteps", "12"},
                                                    {"EditAttrib", "x"}})
    Type(editor, field, text);
  editor.MoveItem(2, true, QPointF(77, 33));
  const std::filesystem::path first = (dir_.path() + "/first").toStdString();
  const std::filesystem::path second = (dir_.path() + "/second").toStdString();
  ASSERT_TRUE(editor.SaveProject(first));

  TCommercialEditorForm reread(kx_.get());
  reread.LoadProject(first);
  const auto before = editor.Objects();
  const auto after = reread.Objects();
  // Only pictures are saved: the text object is dropped, so before[2] pairs with after[1].
  ASSERT_EQ(after.size(), 2u) << "the pictures; a text has no file";
  for (const auto& [was, is] : {std::pair{before[0], after[0]}, std::pair{before[2], after[1]}}) {
    EXPECT_EQ(is.picture, was.picture);
    EXPECT_EQ(is.animation.processCount, was.animation.processCount);
    EXPECT_EQ(is.animation.processes, was.animation.processes);
  }
  EXPECT_EQ(after[1].animation.processCount, 3);
  EXPECT_EQ(after[1].animation.processes[2].endPosX, 77);
  EXPECT_EQ(after[1].animation.processes[2].attrib, 0);
  // Saved again, the folder holds the same bytes.
  ASSERT_TRUE(reread.SaveProject(second));
  // Files are numbered from 1 over the saved pictures only, each picture with its process file.
  for (const char* file : {"Picture1.BMP", "Process1.xml", "Picture2.BMP", "Process2.xml"}) {
    std::ifstream a(first / file, std::ios::binary), b(second / file, std::ios::binary);
    const std::string bytesA{std::istreambuf_iterator<char>(a), {}};
    const std::string bytesB{std::istreambuf_iterator<char>(b), {}};
    EXPECT_FALSE(bytesA.empty()) << file;
    EXPECT_EQ(bytesA, bytesB) << file;
  }
}

// Picture1 loads with zeroed processes, and Picture2 (not an image) and Picture3 (140 dots wide)
// are skipped without a prompt. Picture4 loads with its ShowTime1 of 7 in processes[0], and the
// missing Picture5 ends the reading before Picture6.
TEST_F(TMediaWidgetsTest, DamagedProjectLoadsWhatItCan) {
  const QString folder = dir_.filePath("damaged");
  QDir().mkpath(folder);
  auto write = [&folder](const char* name, const std::string& bytes) {
    std::ofstream out((folder + "/" + name).toStdString(), std::ios::binary);
    out << bytes;
  };
  QFile::copy(Picture("one.bmp", 4, 4), folder + "/Picture1.BMP");
  write("Process1.xml", "<Data ShowTime1=");  // does not parse: its values stay 0
  write("Picture2.BMP", "not a picture");
  QFile::copy(Picture("wide.bmp", 140, 4), folder + "/Picture3.BMP");
  QFile::copy(Picture("four.bmp", 6, 6), folder + "/Picture4.BMP");
  write("Process4.xml", "<?xml version=\"1.0\"?><Data ProcessCount=\"1\" ShowTime1=\"7\"/>");
  QFile::copy(Picture("six.bmp", 6, 6), folder + "/Picture6.BMP");  // after the gap: not read

  TCommercialEditorForm editor(kx_.get());
  editor.LoadProject(folder.toStdString());
  const auto objects = editor.Objects();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].picture->width, 4);
  EXPECT_EQ(objects[0].animation.processes[0].showTime, 0);
  EXPECT_EQ(objects[1].picture->width, 6);
  EXPECT_EQ(objects[1].animation.processes[0].showTime, 7);
  EXPECT_TRUE(framePrompts_.errors.empty());
}

TEST_F(TMediaWidgetsTest, PlayListSentEntryByEntryThenItsSettings) {
  TPlayListForm list(kx_.get());
  // Replacing the dialog runner lets Add run without a modal dialog; every entry gets clip 4 on
  // Day1 and Day7.
  list.RunEntryDialog = [](TPlayListEntryDialog& dialog) {
    dialog.findChild<QSpinBox*>("ClipNo")->setValue(4);
    dialog.findChild<QCheckBox*>("Day1")->setChecked(true);
    dialog.findChild<QCheckBox*>("Day7")->setChecked(true);
    return true;
  };
  for (int i = 0; i < 3; ++i)
    list.findChild<QPushButton*>("ButtonAdd")->click();
  list.findChild<QPushButton*>("ButtonRemove")->click();  // the last one, still chosen
  ASSERT_EQ(list.Entries().size(), 2u);
  // Day1 and Day7 form the mask 1 + 64 = 65.
  EXPECT_EQ(list.Entries()[0].dayMask, 65u);
  list.findChild<QCheckBox*>("Active")->setChecked(true);
  list.findChild<QLineEdit*>("WaitTime")->setText("15");
  list.findChild<QPushButton*>("ButtonSend")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  auto state = emu_->State();
  ASSERT_EQ(state.playList.size(), 2u);
  // The emulator's play list is keyed from 1; values[0] holds the clip and values[13] holds the
  // day mask.
  EXPECT_EQ(state.playList.at(1).values[0], 4);
  EXPECT_EQ(state.playList.at(1).values[13], 65);
  ASSERT_TRUE(state.playListSettings);
  EXPECT_TRUE(state.playListSettings->active);
  EXPECT_EQ(state.playListSettings->values[0], 15);

  // Removing from the printer empties the emulator's list, while ButtonNew clears only the form's
  // entries.
  list.findChild<QPushButton*>("ButtonRemoveFromPrinter")->click();
  EXPECT_TRUE(emu_->State().playList.empty());
  list.findChild<QPushButton*>("ButtonNew")->click();
  EXPECT_TRUE(list.Entries().empty());
}

TEST_F(TMediaWidgetsTest, AnimationPageUploadsWithProgressAndWorksOnListedRows) {
  const QString path = dir_.filePath("logo.gif");
  {
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << std::string(30000, 'g');
  }
  std::unique_ptr<TBasicFrame> page(CreatePage(*FindPage(kAnimationPage)));
  page->SetController(kx_.get());
  page->findChild<QLineEdit*>("FileName")->setText(path);
  page->findChild<QPushButton*>("ButtonSend")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  auto* bar = page->findChild<QProgressBar*>("ProgressBar");
  // Both the maximum and the final value of the bar equal the 30000-byte file size, and the stage
  // text ends up cleared.
  EXPECT_EQ(bar->maximum(), 30000);
  EXPECT_EQ(bar->value(), 30000);
  EXPECT_EQ(page->findChild<QLabel*>("ProgressText")->text(), "");
  EXPECT_EQ(emu_->State().activeAnimation, "logo.gif");

  // Index 5 lists the stored animations into the grid.
  page->findChild<QComboBox*>("ActionType")->setCurrentIndex(5);
  page->findChild<QPushButton*>("ButtonSend")->click();
  auto* grid = page->findChild<QTableWidget*>("AnimationList");
  ASSERT_NE(grid->item(0, 0), nullptr);
  EXPECT_EQ(grid->item(0, 0)->text(), "logo.gif");
  // Choosing a row copies its name into ListName, which the row buttons then act on.
  grid->setCurrentCell(0, 0);
  EXPECT_EQ(page->findChild<QLineEdit*>("ListName")->text(), "logo.gif");
  page->findChild<QPushButton*>("ButtonRowCrc")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // The CRC is written into column 1 of the chosen row as 8 characters.
  EXPECT_EQ(grid->item(0, 1)->text().size(), 8);
  page->findChild<QPushButton*>("ButtonRowDelete")->click();
  EXPECT_TRUE(emu_->State().animations.empty());
  // Deleting the row removes the animation from the emulator and clears the row's text.
  EXPECT_EQ(grid->item(0, 0)->text(), "");
}

TEST_F(TMediaWidgetsTest, GraphicDisplayPageSendsABitmap) {
  std::unique_ptr<TBasicFrame> page(CreatePage(*FindPage(kGraphicDisplayPage)));
  page->SetController(kx_.get());
  page->findChild<QComboBox*>("ActionType")->setCurrentIndex(3);
  page->findChild<QLineEdit*>("FileName")->setText(Picture("display.bmp", 10, 10));
  page->findChild<QPushButton*>("ButtonSend")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // One command and no status check after it: the emulator's thread may still be at it.
  const std::string expected = "grafika 126x32, czarnych punktów: 36";
  auto shown = [this] {
    return emu_->WithModel([](emulator::TPrinterModel& m) { return m.CustomerDisplayText(); });
  };
  // Polls the emulator's display text until it matches, because no status check follows the
  // command.
  EXPECT_TRUE(testing::WaitFor([&] { return shown() == expected; })) << shown();
}

}  // namespace
}  // namespace kestra::frames
