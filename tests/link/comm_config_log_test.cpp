// Copyright (c) 2026 Kestra workbench developers.
// The settings editor writes a transmission log only when the user asked for
// one, and says where it goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "link/comm_config_editor.h"
#include "link/communication_logger.h"

namespace kestra::link {
namespace {

namespace fs = std::filesystem;

class EditorLog : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings().remove("TCommConfigEditor");
    InstallLogger(nullptr);
    dir_ = fs::temp_directory_path() / ("kestra-editor-log-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override {
    InstallLogger(nullptr);
    fs::remove_all(dir_);
  }
  // Opens the editor on `config`, lets `act` work on it and presses OK.
  std::string EditAndConfirm(std::string config, const std::function<void()>& act) {
    QTimer::singleShot(0, [&] {
      act();
      info_ = editor_.findChild<QLabel*>("LogFileInfo")->text();
      QTest::mouseClick(editor_.findChild<QPushButton*>("OK"), Qt::LeftButton);
    });
    EXPECT_TRUE(editor_.EditConfigString(config, true));
    return config;
  }
  QCheckBox* LogBox() { return editor_.findChild<QCheckBox*>("LogTransmission"); }
  QLineEdit* Folder() { return editor_.findChild<QLineEdit*>("LogFolderName"); }

  TCommConfigEditor editor_;
  fs::path dir_;
  QString info_;
};

TEST_F(EditorLog, OkOnAnEmptySettingLeavesLoggingOff) {
  // What a double-click on the main window's empty area does.
  const std::string config = EditAndConfirm("", [] {});
  EXPECT_NE(config.find("CreateLog=1;"), std::string::npos);  // the box's default
  EXPECT_EQ(Logger(), nullptr);
  EXPECT_EQ(info_, "Log transmisji nie jest zapisywany.");
}

TEST_F(EditorLog, TheUsersTickTurnsItOnInTheShownFile) {
  EditAndConfirm("", [this] {
    Folder()->setText(QString::fromStdString(dir_.string()));
    QTest::mouseClick(LogBox(), Qt::LeftButton);  // off
    QTest::mouseClick(LogBox(), Qt::LeftButton);  // and on again: the user's choice
  });
  ASSERT_NE(Logger(), nullptr);
  EXPECT_EQ(fs::path(Logger()->FileName()).parent_path(), dir_);
  EXPECT_TRUE(info_.endsWith(QString::fromStdString(Logger()->FileName()))) << info_.toStdString();
  // Shown again, the editor names the file being written.
  editor_.LoadFromString("");
  EXPECT_EQ(
      editor_.findChild<QLabel*>("LogFileInfo")->text(),
      "Log transmisji jest zapisywany w pliku: " + QString::fromStdString(Logger()->FileName()));
  // And the user's untick turns it off.
  EditAndConfirm("", [this] { QTest::mouseClick(LogBox(), Qt::LeftButton); });
  EXPECT_EQ(Logger(), nullptr);
}

}  // namespace
}  // namespace kestra::link
