// Copyright (c) 2026 Kestra workbench developers.
// Test entry point with a Qt application object, as the workbench has one.
#include <gtest/gtest.h>

#include <QCoreApplication>

#ifndef KESTRA_TEST_GUI
#define KESTRA_TEST_GUI 0
#endif
#if KESTRA_TEST_GUI
#include <QApplication>
#include <QStandardPaths>
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#if KESTRA_TEST_GUI
  QApplication app(argc, argv);
  // Remembered settings go to the test area, not the user's own.
  QStandardPaths::setTestModeEnabled(true);
  app.setOrganizationName("HalvernTest");
  app.setApplicationName("KestraLinkTest");
#else
  QCoreApplication app(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
