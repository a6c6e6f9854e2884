// Copyright (c) 2026 Kestra workbench developers.
// TWorkbench: the workbench's start-up, the windows it owns and its exit.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options_dlg.h"
#include "controller/kx400_settings.h"

class QSplashScreen;

namespace kestra::controller {
class TKX400;
class TWidgetPrompts;
}  // namespace kestra::controller
namespace kestra::emulator {
class TEmulatorServer;
struct TEmulatorOptions;
}  // namespace kestra::emulator
namespace kestra::link {
class TMPXCommUiWait;
}
namespace kestra::workspace {
class TDocTypesDlg;
class TOperationsDlg;
}  // namespace kestra::workspace
namespace kestra::documents {
class TReceiptForm;
}

namespace kestra::app {

class TMainForm;

// What the command line asks for.
struct TStartOptions {
  // The settings string of the main channel (Host, Port, Speed, PortName).
  std::optional<std::string> settingsString;
  // Start an emulated printer in this process and use it as the main port.
  bool emulator = false;
  bool help = false;
  // Leave as soon as the main window is shown and idle (start-up benchmark).
  bool exitWhenIdle = false;
  // Offer every built page in the operations tree, the hidden ones too.
  bool allPages = false;
  // Unknown options, to be reported.
  QStringList errors;
};
// Reads the arguments after the program name.
TStartOptions ParseArguments(const QStringList& arguments);
// The text of --help.
QString UsageText();

// Owns every window and the single controller for the whole run.
class TWorkbench {
 public:
  using TPromptsFactory = std::function<std::unique_ptr<controller::TWidgetPrompts>(QWidget*)>;

  TWorkbench(const QString& executable, TStartOptions options);
  ~TWorkbench();
  TWorkbench(const TWorkbench&) = delete;
  TWorkbench& operator=(const TWorkbench&) = delete;

  // Tests and other platforms: the serial port list and the prompts.
  void SetPortLister(TPortLister lister) { ports_ = std::move(lister); }
  void SetPromptsFactory(TPromptsFactory factory) { promptsFactory_ = std::move(factory); }
  void SetShowSplash(bool show) { showSplash_ = show; }
  // Adjusts the built-in emulator's options before it starts (its log, its clock).
  std::function<void(emulator::TEmulatorOptions&)> ConfigureEmulator;

  // The splash window, then every window in its order; the main window is
  // shown at the end. Raises what the emulator raises when it cannot start.
  void Start();
  // The event loop until the main window closes, then Shutdown.
  int Run();
  // Writes the settings and closes the ports. Idempotent.
  void Shutdown();

  TMainForm* MainForm() const { return main_; }
  controller::TKX400* Controller() const { return kx_.get(); }
  controller::TWidgetPrompts* Prompts() const { return prompts_.get(); }
  TOptionsDlg* OptionsDlg() const { return options_; }
  workspace::TOperationsDlg* OperationsDlg() const { return operations_; }
  workspace::TDocTypesDlg* DocTypesDlg() const { return docTypes_; }
  // The first receipt editor; none once the user has closed it.
  documents::TReceiptForm* FirstReceiptEditor() const;
  emulator::TEmulatorServer* Emulator() const { return emulator_.get(); }
  // Object names of the windows in the order they were created.
  const std::vector<QString>& CreationOrder() const { return created_; }
  // The settings string the emulator was selected with (empty without one).
  const std::string& EmulatorSettingsString() const { return emulatorSettings_; }

 private:
  void StartEmulator();

  QString executable_;
  TStartOptions startOptions_;
  TPortLister ports_;
  TPromptsFactory promptsFactory_;
  bool showSplash_ = true;
  bool started_ = false;
  bool shutDown_ = false;
  controller::TKX400Settings stored_;
  std::string emulatorSettings_;
  std::vector<QString> created_;

  // Carries the emulator's display changes from its thread to this one; calls
  // still queued when it goes are dropped with it.
  std::unique_ptr<QObject> displayRelay_;
  std::unique_ptr<emulator::TEmulatorServer> emulator_;
  std::unique_ptr<link::TMPXCommUiWait> wait_;
  TMainForm* main_ = nullptr;
  std::unique_ptr<controller::TWidgetPrompts> prompts_;
  std::unique_ptr<controller::TKX400> kx_;
  workspace::TDocTypesDlg* docTypes_ = nullptr;
  QPointer<documents::TReceiptForm> receipt_;
  workspace::TOperationsDlg* operations_ = nullptr;
  TOptionsDlg* options_ = nullptr;
};

}  // namespace kestra::app
