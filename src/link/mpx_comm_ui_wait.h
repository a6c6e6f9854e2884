// Copyright (c) 2026 Kestra workbench developers.
// The user-interface side of a synchronous serial transfer: the window keeps
// painting, input is swallowed, and the cancel key asks for a break.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>

#include "link/mpx_comm_device.h"

class QEventLoop;
class QStatusBar;
class QWidget;

namespace kestra::link {

// Wait hook for TMPXCommDevice built on Qt's event loop: while a transfer
// runs, the calling thread sits in a nested event loop that wakes on the
// worker's completion or a timer, never spinning.
class TMPXCommUiWait : public QObject, public TMPXCommWaitHook {
  Q_OBJECT
 public:
  explicit TMPXCommUiWait(QObject* parent = nullptr);
  ~TMPXCommUiWait() override;

  // Where the busy texts go (the device's StatusBar / StatusBarPanel).
  void SetStatusBar(QStatusBar* bar);

  void BeginBusy(const std::string& statusText, const TShortCut& cancel) override;
  void EndBusy(const std::string& statusText) override;
  void Wait(const std::function<bool()>& done, int ms) override;
  void Wake() override;
  bool TakeBreakRequest() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ReachesNewModal(QObject* watched) const;

  QPointer<QStatusBar> statusBar_;
  QPointer<QWidget> modalAtStart_;
  QEventLoop* loop_ = nullptr;
  TShortCut cancel_;
  bool busy_ = false;
  bool keyDown_ = false;
  std::atomic<bool> breakRequested_{false};
};

}  // namespace kestra::link
