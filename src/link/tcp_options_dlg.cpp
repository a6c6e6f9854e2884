// Copyright (c) 2026 Kestra workbench developers.
// The TCP/IP options dialog of the controller's settings.
#include "link/tcp_options_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kestra::link {

// Builds a form with host and port fields and OK / Anuluj buttons wired to accept and reject.
// Execute fills the fields through SetHostPort, runs the dialog modally and reads them back
// through Host and Port only on OK, so a cancelled dialog leaves the caller's values as they were.
TTCPOptionsDlgs::TTCPOptionsDlgs(QWidget* parent) : QDialog(parent) {
  setObjectName("TTCPOptionsDlgs");
  setWindowTitle(QString::fromUtf8("Ustawienia TCP/IP"));
  auto* form = new QFormLayout(this);
  hostEd_ = new QLineEdit;
  hostEd_->setObjectName("TCPHostEd");
  // Default text until SetHostPort replaces it; Execute always replaces it.
  portEd_ = new QLineEdit("6001");
  portEd_->setObjectName("TCPPortEd");
  form->addRow("Host:", hostEd_);
  form->addRow("Port:", portEd_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Anuluj"));
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TTCPOptionsDlgs::SetHostPort(const std::string& host, int port) {
  hostEd_->setText(QString::fromStdString(host));
  portEd_->setText(QString::number(port));
}

std::string TTCPOptionsDlgs::Host() const {
  return hostEd_->text().trimmed().toStdString();
}

int TTCPOptionsDlgs::Port() const {
  bool ok = false;
  // Surrounding spaces are dropped first, so " 6001 " gives 6001; an empty field or text such as
  // "60a1" fails toInt and yields 0.
  const int port = portEd_->text().trimmed().toInt(&ok);
  return ok ? port : 0;
}

bool TTCPOptionsDlgs::Execute(std::string& host, int& port) {
  SetHostPort(host, port);
  if (exec() != QDialog::Accepted)
    return false;
  host = Host();
  port = Port();
  return true;
}

}  // namespace kestra::link
