// Copyright (c) 2026 Kestra workbench developers.
// TOperationsDlg: the tree of printer operations and the page of each one.
#pragma once

#include <QDialog>

namespace kestra::controller {
class TKX400;
}

namespace kestra::workspace {

// "Operacje sterujące drukarki fiskalnej": operation tree on the left, the
// chosen operation's page on the right. Created once; closing only hides it.
class TOperationsDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TOperationsDlg(kestra::controller::TKX400& kx, QWidget* parent = nullptr);
  ~TOperationsDlg() override;

  kestra::controller::TKX400& Controller() const { return kx_; }

 private:
  kestra::controller::TKX400& kx_;
};

}  // namespace kestra::workspace
