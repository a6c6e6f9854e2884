// Copyright (c) 2026 Kestra workbench developers.
// The yardstick of the start-up benchmark: a bare Qt main window that leaves once idle.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu("&Plik");
  window.addToolBar("Pasek");
  window.statusBar()->showMessage("Gotowe");
  window.setCentralWidget(new QLabel("KestraPL"));
  window.resize(1024, 700);
  window.show();
  // A zero timer fires once every event already queued has been handled.
  QTimer::singleShot(0, &app, &QCoreApplication::quit);
  return QApplication::exec();
}
