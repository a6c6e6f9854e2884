// Copyright (c) 2026 Kestra workbench developers.
// The generic page classes of declared pages, for pages that add their own code.
#pragma once

#include <QDateTime>
#include <QString>

#include "controller/kx400.h"
#include "frames/page_declaration.h"
#include "frames/page_runner.h"

namespace kestra::frames {

// The six fields go straight into QDate and QTime without checks, so an out-of-range field gives
// an invalid QDateTime. No time spec is passed, so Qt reads the value as local time.
inline QDateTime ToQt(const TDateTime& t) {
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// Milliseconds of the QDateTime are dropped, so ToQt after FromQt gives back the same value only
// to the whole second.
inline TDateTime FromQt(const QDateTime& d) {
  return {d.date().year(), d.date().month(),  d.date().day(),
          d.time().hour(), d.time().minute(), d.time().second()};
}

// A page class for each kind, sharing the declared controls.
template <class Base>
class TDeclaredFrame : public Base, public TDeclaredPage {
 public:
  // Base comes first in the base list, so it is constructed before TDeclaredPage. That order lets
  // this->Body() return the base's body widget for the declared controls to be placed on.
  TDeclaredFrame(const TPageSpec& spec, QWidget* parent)
      : Base(parent), TDeclaredPage(spec, this->Body()) {
    this->SetTitle(QString::fromStdString(spec.title));
    this->setObjectName(QString::fromStdString(spec.ObjectName()));
  }
  void ClearInputs() override { ResetInputs(); }

 protected:
  // The declaration's commands and answers go through the page runner, as
  // kestra-cli's do.
  void AddSendPackets(TPackets& packets) {
    // The declared packets are appended after whatever the base class already put in `packets`,
    // because each BuildPackets override calls its base first.
    for (auto& p :
         TPageRunner::SendPackets(Spec(), Values(), this->RequireController().Options())) {
      TBasicFrame::AddPacket(packets, p);
    }
  }
  void AddQueryPackets(TPackets& packets) {
    for (auto& p :
         TPageRunner::QueryPackets(Spec(), Values(), this->RequireController().Options())) {
      TBasicFrame::AddPacket(packets, p);
    }
  }
  void Parse(const ByteString& answer) {
    SetValues(
        TPageRunner::ParseAnswer(Spec(), answer, this->RequireController().ProtocolVersion()));
  }
};

// A declared page that only sends.
class TDeclaredSendFrame : public TDeclaredFrame<TSendFrame> {
 public:
  TDeclaredSendFrame(const TPageSpec& spec, QWidget* parent) : TDeclaredFrame(spec, parent) {
    // The spec decides whether the printer's status is checked between the packets of one send.
    CheckStatusBetweenPackets = spec.checkStatus;
  }
  void BuildPackets(TPackets& packets) override {
    TSendFrame::BuildPackets(packets);
    AddSendPackets(packets);
  }
  // The spec's prepare step runs first, after the port is known to be open. A spec with its own
  // send then takes over completely: the generic packet path of TSendFrame::Execute is skipped,
  // and the page shows the values that send returns.
  void Execute() override {
    controller::TKX400& kx = RequireController();
    kx.RequirePort();
    if (Spec().prepare) {
      Spec().prepare(kx, Values());
    }
    if (Spec().send) {
      TPageRunner runner(kx, Observer(OnProgress));
      SetValues(Spec().send(runner, kx, Values()));
      return;
    }
    TSendFrame::Execute();
  }
};

// A declared page that sends queries and shows their answers.
class TDeclaredQueryFrame : public TDeclaredFrame<TSendAndReadFrame> {
 public:
  using TDeclaredFrame::TDeclaredFrame;
  void BuildQueryPackets(TPackets& packets) override {
    TSendAndReadFrame::BuildQueryPackets(packets);
    AddQueryPackets(packets);
  }
  void ProcessAnswer(const ByteString& answer) override { Parse(answer); }
  // Without a read of its own in the spec, the page runs the base class's Execute. Otherwise the
  // runner reads the values directly, with no progress observer, and the page shows them.
  void Execute() override {
    if (!Spec().read) {
      TDeclaredFrame::Execute();
      return;
    }
    controller::TKX400& kx = RequireController();
    SetValues(TPageRunner(kx, Observer(nullptr)).Read(Spec(), Values()));
  }
};

// A declared page that reads a setting and programs it.
class TDeclaredSendOrReadFrame : public TDeclaredFrame<TSendOrReadFrame> {
 public:
  TDeclaredSendOrReadFrame(const TPageSpec& spec, QWidget* parent) : TDeclaredFrame(spec, parent) {
    CheckStatusAfterSend = spec.checkStatus;
  }
  void BuildQueryPackets(TPackets& packets) override {
    TSendOrReadFrame::BuildQueryPackets(packets);
    AddQueryPackets(packets);
  }
  void BuildSendPackets(TPackets& packets) override {
    TSendOrReadFrame::BuildSendPackets(packets);
    AddSendPackets(packets);
  }
  void ProcessAnswer(const ByteString& answer) override { Parse(answer); }
  void ExecuteRead() override {
    if (!Spec().read) {
      TDeclaredFrame::ExecuteRead();
      return;
    }
    controller::TKX400& kx = RequireController();
    SetValues(TPageRunner(kx, Observer(nullptr)).Read(Spec(), Values()));
  }
  // Unlike TDeclaredSendFrame::Execute, this path has no prepare step. It checks the port before
  // the spec's send and reports progress through OnProgress.
  void ExecuteSend() override {
    if (!Spec().send) {
      TDeclaredFrame::ExecuteSend();
      return;
    }
    controller::TKX400& kx = RequireController();
    kx.RequirePort();
    TPageRunner runner(kx, Observer(OnProgress));
    SetValues(Spec().send(runner, kx, Values()));
  }
};

}  // namespace kestra::frames
