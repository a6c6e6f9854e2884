// Copyright (c) 2026 Kestra workbench developers.
// The generic page classes of declared pages, for pages that add their own code.
#pragma once

#include <QDateTime>
#include <QString>

#include "controller/kx400.h"
#include "frames/page_declaration.h"

namespace kestra::frames {

inline QDateTime ToQt(const TDateTime& t) {
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

inline TDateTime FromQt(const QDateTime& d) {
  return {d.date().year(), d.date().month(),  d.date().day(),
          d.time().hour(), d.time().minute(), d.time().second()};
}

// A page class for each kind, sharing the declared controls.
template <class Base>
class TDeclaredFrame : public Base, public TDeclaredPage {
 public:
  TDeclaredFrame(const TPageSpec& spec, QWidget* parent)
      : Base(parent), TDeclaredPage(spec, this->Body()) {
    this->SetTitle(QString::fromStdString(spec.title));
    this->setObjectName(QString::fromStdString(spec.ObjectName()));
  }
  void ClearInputs() override { ResetInputs(); }

 protected:
  void BuildList(const TBuildFunction& f, TPackets& packets) {
    if (f) {
      for (auto& p : f(Values(), this->RequireController().Options())) {
        TBasicFrame::AddPacket(packets, p);
      }
    }
  }
  void Parse(const ByteString& answer) {
    ByteString checked;
    if (Spec().check == TAnswerCheck::FrameOnly) {
      if (!IsFramed(answer)) {
        CheckedAnswer(answer);  // raises the frame error
      }
      checked = answer;
    } else {
      checked = CheckedAnswer(answer);
    }
    if (Spec().parse) {
      SetValues(Spec().parse(checked, this->RequireController().ProtocolVersion()));
    }
  }
};

// A declared page that only sends.
class TDeclaredSendFrame : public TDeclaredFrame<TSendFrame> {
 public:
  TDeclaredSendFrame(const TPageSpec& spec, QWidget* parent) : TDeclaredFrame(spec, parent) {
    CheckStatusBetweenPackets = spec.checkStatus;
  }
  void BuildPackets(TPackets& packets) override {
    TSendFrame::BuildPackets(packets);
    BuildList(Spec().build, packets);
  }
};

// A declared page that sends queries and shows their answers.
class TDeclaredQueryFrame : public TDeclaredFrame<TSendAndReadFrame> {
 public:
  using TDeclaredFrame::TDeclaredFrame;
  void BuildQueryPackets(TPackets& packets) override {
    TSendAndReadFrame::BuildQueryPackets(packets);
    BuildList(Spec().query, packets);
  }
  void ProcessAnswer(const ByteString& answer) override { Parse(answer); }
};

// A declared page that reads a setting and programs it.
class TDeclaredSendOrReadFrame : public TDeclaredFrame<TSendOrReadFrame> {
 public:
  TDeclaredSendOrReadFrame(const TPageSpec& spec, QWidget* parent) : TDeclaredFrame(spec, parent) {
    CheckStatusAfterSend = spec.checkStatus;
  }
  void BuildQueryPackets(TPackets& packets) override {
    TSendOrReadFrame::BuildQueryPackets(packets);
    BuildList(Spec().query, packets);
  }
  void BuildSendPackets(TPackets& packets) override {
    TSendOrReadFrame::BuildSendPackets(packets);
    BuildList(Spec().build, packets);
  }
  void ProcessAnswer(const ByteString& answer) override { Parse(answer); }
};

}  // namespace kestra::frames
