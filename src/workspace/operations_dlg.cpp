// Copyright (c) 2026 Kestra workbench developers.
// TOperationsDlg: the tree of printer operations and the page of each one.
#include "workspace/operations_dlg.h"

namespace kestra::workspace {

TOperationsDlg::TOperationsDlg(kestra::controller::TKX400& kx, QWidget* parent)
    : QDialog(parent), kx_(kx) {
  setWindowTitle(QStringLiteral("Operacje sterujące drukarki fiskalnej"));
}

TOperationsDlg::~TOperationsDlg() = default;

}  // namespace kestra::workspace
