// Copyright (c) 2026 Kestra workbench developers.
// The progress window, and the detector's view that shows it from the probe
// thread through blocking calls onto the window's thread.
#include "link/progress_info_form.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QVBoxLayout>
#include <exception>
#include <thread>

#include "link/communication.h"
#include "link/fiscal_printer_detector.h"

namespace kestra::link {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Runs `f` on `context`'s thread and waits for it.
template <class F>
void OnUiThread(QObject* context, F&& f) {
  // The caller waits until `f` has run on `context`'s thread, so `f` may capture the caller's
  // locals by reference. Calling this from that same thread would deadlock.
  QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

// The detector's view for the window: every call is carried over to the
// window's thread, so the probes never touch a widget.
class TWindowDetectionView : public IDetectionView {
 public:
  TWindowDetectionView(TProgressInfoForm* form, QWidget* parent) : form_(form), parent_(parent) {}

  void ShowProgress(const std::string& text, int steps) override {
    OnUiThread(form_, [&] { form_->ShowProgress(Q(text), steps); });
  }
  void SetProgressText(const std::string& text) override {
    OnUiThread(form_, [&] { form_->SetMainText(Q(text)); });
  }
  // The form's cancel exception is thrown on the window's thread. It is caught there and thrown
  // again here, so the probe thread is the one that stops.
  void SetProgressPosition(int position) override {
    bool cancelled = false;
    OnUiThread(form_, [&] {
      try {
        form_->SetPosition(position);
      } catch (const EOperationCancelledByUser&) {
        cancelled = true;
      }
    });
    if (cancelled)
      throw EOperationCancelledByUser(messages::kOperationCancelled);
  }
  void CloseProgress() override {
    OnUiThread(form_, [&] { form_->hide(); });
  }
  void Inform(const std::string& text) override {
    OnUiThread(form_, [&] {
      QMessageBox::information(parent_, QGuiApplication::applicationDisplayName(),
                               ShownMessage(text));
    });
  }
  bool Ask(const std::string& question) override {
    bool yes = false;
    OnUiThread(form_, [&] {
      yes = QMessageBox::question(parent_, QGuiApplication::applicationDisplayName(),
                                  ShownMessage(question), QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::Yes) == QMessageBox::Yes;
    });
    return yes;
  }

 private:
  TProgressInfoForm* form_;
  QWidget* parent_;
};

}  // namespace

// Turns CRLF line ends into plain LF before the text reaches a message box.
QString ShownMessage(const std::string& text) {
  QString shown = Q(text);
  shown.replace("\r\n", "\n");
  return shown;
}

TProgressInfoForm::TProgressInfoForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TProgressInfoForm");
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  mainText_ = new QLabel;
  mainText_->setObjectName("MainText");
  secondText_ = new QLabel;
  secondText_->setObjectName("SecondText");
  secondText_->hide();
  bar_ = new QProgressBar;
  bar_->setObjectName("ProgressBar");
  auto* hint = new QLabel(QString::fromUtf8("Esc - przerwanie"));
  layout->addWidget(mainText_);
  layout->addWidget(secondText_);
  layout->addWidget(bar_);
  layout->addWidget(hint);
  setMinimumWidth(480);
}

void TProgressInfoForm::ShowProgress(const QString& text, int steps) {
  cancelRequested_ = false;
  mainText_->setText(text);
  // A step count of zero or less still gives a range with an end, e.g. steps 0 gives 0..1.
  bar_->setRange(0, std::max(steps, 1));
  bar_->setValue(0);
  show();
  raise();
  activateWindow();
}

void TProgressInfoForm::SetMainText(const QString& text) {
  mainText_->setText(text);
}

void TProgressInfoForm::SetSecondText(const QString& text) {
  secondText_->setText(text);
  secondText_->setVisible(!text.isEmpty());
}

void TProgressInfoForm::SetPosition(int position) {
  // Positions past the last step are clamped to the bar's maximum.
  bar_->setValue(std::min(position, bar_->maximum()));
  // exchange(false) clears the request as it reads it. One Esc asks once, and a "No" lets the
  // probes go on. The default answer is No.
  if (!cancelRequested_.exchange(false))
    return;
  if (QMessageBox::question(this, QGuiApplication::applicationDisplayName(),
                            QString::fromUtf8(messages::kCancelQuestion),
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) == QMessageBox::Yes)
    throw EOperationCancelledByUser(messages::kOperationCancelled);
}

int TProgressInfoForm::Position() const {
  return bar_->value();
}

int TProgressInfoForm::Steps() const {
  return bar_->maximum();
}

QString TProgressInfoForm::MainText() const {
  return mainText_->text();
}

// Esc only marks the request and does not close the dialog. The question is asked by the next
// SetPosition call.
void TProgressInfoForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Asked at the next step, when no probe holds the line.
    cancelRequested_ = true;
    return;
  }
  QDialog::keyPressEvent(event);
}

// Overriding reject keeps the window open while the probes run, instead of hiding it.
void TProgressInfoForm::reject() {
  // Closing the window is a request to stop, answered like Esc.
  cancelRequested_ = true;
}

// The detection runs on its own thread. This thread runs a local event loop, so the view's
// blocking calls onto the form have a loop to serve them. Returns whether a device was found and
// fills `port` and `speed` from the detector.
bool DetectDeviceWithProgress(QWidget* parent, const std::vector<std::string>& ports,
                              const std::vector<std::string>& speeds, std::string& port,
                              std::string& speed) {
  TProgressInfoForm form(parent);
  form.setWindowTitle(QGuiApplication::applicationDisplayName());
  TWindowDetectionView view(&form, parent);
  QEventLoop loop;
  bool found = false;
  bool done = false;
  std::exception_ptr failure;
  // Captures the locals by reference. This holds only because the thread is joined before they go
  // out of scope.
  std::thread probes([&] {
    try {
      TCommunication channel;
      TFiscalPrinterDetector detector(&channel, view);
      detector.ports = ports;
      detector.speeds = speeds;
      found = detector.Detect();
      port = detector.FoundPort();
      speed = detector.FoundSpeed();
    } catch (const EOperationCancelledByUser&) {
      // A cancel by the user ends the search as "not found", not as an error.
      found = false;
    } catch (...) {
      // Any other exception is kept and thrown again on the calling thread after the join.
      failure = std::current_exception();
    }
    // Queued to the loop's thread, so `done` is set and the loop quits on the thread that reads
    // them.
    QMetaObject::invokeMethod(
        &loop,
        [&] {
          done = true;
          loop.quit();
        },
        Qt::QueuedConnection);
  });
  // exec is repeated until the flag is set. The join therefore waits only for a thread that has
  // already posted its last call.
  while (!done)
    loop.exec();
  probes.join();
  if (failure)
    std::rethrow_exception(failure);
  return found;
}

}  // namespace kestra::link
