// Copyright (c) 2026 Kestra workbench developers.
// The operation page framework: base pages every printer operation derives from.
#pragma once

#include <QFrame>

namespace kestra::controller {
class TKX400;
}

namespace kestra::frames {

// The common panel of every operation page: controller binding and page marks.
class TBasicFrame : public QFrame {
  Q_OBJECT

 public:
  explicit TBasicFrame(QWidget* parent = nullptr);
  virtual void SetController(controller::TKX400* controller) { controller_ = controller; }
  controller::TKX400* Controller() const { return controller_; }

 protected:
  controller::TKX400* controller_ = nullptr;
};

}  // namespace kestra::frames
