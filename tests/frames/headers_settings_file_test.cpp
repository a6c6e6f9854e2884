// Copyright (c) 2026 Kestra workbench developers.
// Where the header wizard keeps its "<program>.ini": beside a program whose
// folder can be written (a build tree, a copied folder), with the controller's
// settings when the program is installed in a folder of the system.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "frames/headers_frames.h"

namespace kestra::frames {
namespace {

TEST(HeaderWizardSettingsFile, BesideAWritableProgramElseInTheSettingsFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString settings = dir.filePath("settings");
  struct TCase {
    QString program;
    QString expected;
  };
  const TCase cases[] = {
      {dir.filePath("KestraPL"), dir.filePath("KestraPL.ini")},
      // A folder that is not there cannot take the file, whoever runs it.
      {dir.filePath("gone/KestraPL"), settings + "/KestraPL.ini"},
      {dir.filePath("gone/kestra-cli"), settings + "/kestra-cli.ini"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(THeaderWizardDlg::SettingsFileFor(c.program, settings), c.expected)
        << c.program.toStdString();
  }
  // A folder of the system that an ordinary account cannot write.
  if (!QFileInfo(QStringLiteral("/usr/bin")).isWritable()) {
    EXPECT_EQ(THeaderWizardDlg::SettingsFileFor("/usr/bin/KestraPL", settings),
              settings + "/KestraPL.ini");
  }
}

}  // namespace
}  // namespace kestra::frames
