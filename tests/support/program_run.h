// Copyright (c) 2026 Kestra workbench developers.
// The project's programs run as processes from a test: kestra-cli, KestraPL,
// kestra-emu, with their exit code and what they printed.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <string>

namespace kestra::testing {

// QProcess wants an application object; one for the whole test program,
// never destroyed (tearing Qt down among static destructors crashes).
inline QCoreApplication& ProcessApp() {
  static int argc = 1;
  static char name[] = "kestra-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
  return *app;
}

struct TRun {
  int code = -1;  // -1: the program crashed or did not end in time
  std::string out;
  std::string err;
};

// Runs `relative` (a path under the build folder) with `args`.
inline TRun RunProgram(const char* relative, const QStringList& args,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                       int timeoutMs = 30000) {
  ProcessApp();
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(qEnvironmentVariable("KESTRA_BINARY_DIR") + "/" + relative, args);
  p.waitForFinished(timeoutMs);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

inline TRun Cli(const QStringList& args) {
  return RunProgram("src/controller/kestra-cli", args);
}

}  // namespace kestra::testing
