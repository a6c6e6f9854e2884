// Copyright (c) 2026 Kestra workbench developers.
// Nested event loop with an input filter for synchronous serial transfers.
#include "link/mpx_comm_ui_wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaObject>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

namespace kestra::link {

TMPXCommUiWait::TMPXCommUiWait(QObject* parent) : QObject(parent) {}

void TMPXCommUiWait::SetStatusBar(QStatusBar* bar) {
  statusBar_ = bar;
}

TMPXCommUiWait::~TMPXCommUiWait() {
  if (busy_)
    qApp->removeEventFilter(this);
}

void TMPXCommUiWait::BeginBusy(const std::string& statusText, const TShortCut& cancel) {
  cancel_ = cancel;
  keyDown_ = false;
  breakRequested_ = false;
  modalAtStart_ = QApplication::activeModalWidget();
  if (!busy_) {
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  busy_ = true;
  if (statusBar_)
    statusBar_->showMessage(QString::fromStdString(statusText));
}

void TMPXCommUiWait::EndBusy(const std::string& statusText) {
  if (busy_) {
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
  }
  busy_ = false;
  if (statusBar_)
    statusBar_->showMessage(QString::fromStdString(statusText));
}

void TMPXCommUiWait::Wait(const std::function<bool()>& done, int ms) {
  if (done())
    return;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(ms);
  QEventLoop* outer = loop_;
  loop_ = &loop;
  if (!done())
    loop.exec();
  loop_ = outer;
}

void TMPXCommUiWait::Wake() {
  // From the worker thread: ends the nested loop on the user-interface thread.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (loop_)
          loop_->quit();
      },
      Qt::QueuedConnection);
}

bool TMPXCommUiWait::TakeBreakRequest() {
  return breakRequested_.exchange(false);
}

bool TMPXCommUiWait::ReachesNewModal(QObject* watched) const {
  // A dialog opened during the transfer (the break question) must stay usable.
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == modalAtStart_)
    return false;
  // Input reaches the top-level window (a QWindow, outside the widget tree)
  // before the widget inside it; the question's own window, and any pop-up
  // opened from the question, must let it through.
  if (auto* window = qobject_cast<QWindow*>(watched)) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->windowHandle() != window)
        continue;
      for (QWidget* w = top; w; w = w->parentWidget())
        if (w == modal)
          return true;
      return false;
    }
    return false;
  }
  for (QObject* o = watched; o; o = o->parent())
    if (o == modal)
      return true;
  return false;
}

bool TMPXCommUiWait::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      if (ReachesNewModal(watched))
        return false;
      auto* key = static_cast<QKeyEvent*>(event);
      const bool ours =
          key->key() == cancel_.key &&
          static_cast<int>(key->modifiers() & ~Qt::KeypadModifier) == cancel_.modifiers;
      if (ours && !key->isAutoRepeat()) {
        if (event->type() == QEvent::KeyPress) {
          keyDown_ = true;
        } else if (keyDown_) {
          // The break is offered once the key is let go.
          keyDown_ = false;
          breakRequested_ = true;
          if (loop_)
            loop_->quit();
        }
      }
      return true;
    }
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::InputMethod:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
      return !ReachesNewModal(watched);
    default:
      return false;  // painting, activation, timers and posted calls go on
  }
}

}  // namespace kestra::link
