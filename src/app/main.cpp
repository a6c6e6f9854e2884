// Copyright (c) 2026 Kestra workbench developers.
// KestraPL: the service and diagnostics workbench for HALVERN fiscal printers.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <string_view>

#include "app/workbench.h"
#include "frames/page_definition.h"
#include "protocol/errors.h"

int main(int argc, char* argv[]) {
  // The page list and the usage need no window, so no display either (the
  // manual page is made from the usage on a build machine without one):
  // answered before Qt starts.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--list-pages") {
      std::fputs(kestra::frames::PageListing().c_str(), stdout);
      return 0;
    }
    if (arg == "--help" || arg == "-h") {
      std::fputs(kestra::app::UsageText().toUtf8().constData(), stdout);
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("KestraPL");
  QApplication::setOrganizationName("Halvern");
  // The toolkit's own buttons and dialogs ("Tak", "Nie", "Anuluj") in Polish.
  QTranslator toolkit;
  if (toolkit.load(QLocale(QLocale::Polish, QLocale::Poland), "qtbase", "_",
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&toolkit);
  }
  const kestra::app::TStartOptions options =
      kestra::app::ParseArguments(QApplication::arguments().mid(1));
  if (options.help) {
    std::fputs(kestra::app::UsageText().toUtf8().constData(), stdout);
    return 0;
  }
  if (!options.errors.isEmpty()) {
    std::fputs((options.errors.join("\n") + "\n" + kestra::app::UsageText()).toUtf8().constData(),
               stderr);
    return 2;
  }
  try {
    kestra::app::TWorkbench workbench(QApplication::applicationFilePath(), options);
    workbench.Start();
    return workbench.Run();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, "KestraPL", QString::fromUtf8(e.what()));
    return 1;
  }
}
