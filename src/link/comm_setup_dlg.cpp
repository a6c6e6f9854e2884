// Copyright (c) 2026 Kestra workbench developers.
// Port configuration dialog: four lists and the OK/Cancel pair.
#include "link/comm_setup_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

namespace kestra::link {

// Each list's row index stands for the device's value: rate, parity and stop-bit rows are matched
// by position, so CopyTo can cast the indices back. Data bits are matched by their text instead.
TMPXCommSetupDlg::TMPXCommSetupDlg(const TMPXCommDevice& device, QWidget* parent)
    : QDialog(parent) {
  setObjectName("TMPXCommSetupDlg");
  setWindowTitle(QString::fromUtf8("Ustawienia portu ") +
                 QString::fromStdString(device.PortName()));
  auto* form = new QFormLayout(this);
  rate_ = new QComboBox;
  rate_->setObjectName("BaudRate");
  // The loop adds one entry for each enum value from 0 up to and including cbr256000, so row i
  // shows BaudRateValue of enum value i.
  for (int i = 0; i <= static_cast<int>(TMPXCommBaudRate::cbr256000); ++i)
    rate_->addItem(QString::number(BaudRateValue(static_cast<TMPXCommBaudRate>(i))));
  rate_->setCurrentIndex(static_cast<int>(device.BaudRate()));
  parity_ = new QComboBox;
  parity_->setObjectName("Parity");
  // These names must stay in the order of the TMPXCommParity values, because the index is cast to
  // and from that enum.
  parity_->addItems({"None", "Odd", "Even", "Mark", "Space"});
  parity_->setCurrentIndex(static_cast<int>(device.Parity()));
  stopBits_ = new QComboBox;
  stopBits_->setObjectName("StopBits");
  stopBits_->addItems({"1", "1.5", "2"});
  stopBits_->setCurrentIndex(static_cast<int>(device.StopBits()));
  dataBits_ = new QComboBox;
  dataBits_->setObjectName("DataBits");
  dataBits_->addItems({"4", "5", "6", "7", "8"});
  // A data-bits value outside 4–8 matches no entry, so the selection stays on the first row, "4",
  // and OK would write 4.
  dataBits_->setCurrentText(QString::number(device.DataBits()));
  form->addRow(QString::fromUtf8("Bity na sekundę:"), rate_);
  form->addRow(QString::fromUtf8("Bity danych:"), dataBits_);
  form->addRow(QString::fromUtf8("Parzystość:"), parity_);
  form->addRow(QString::fromUtf8("Bity stopu:"), stopBits_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Anuluj"));
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The device's own setters apply each value. The order here is rate, parity, stop bits, then data
// bits.
void TMPXCommSetupDlg::CopyTo(TMPXCommDevice& device) const {
  device.SetBaudRate(static_cast<TMPXCommBaudRate>(rate_->currentIndex()));
  device.SetParity(static_cast<TMPXCommParity>(parity_->currentIndex()));
  device.SetStopBits(static_cast<TMPXCommStopBits>(stopBits_->currentIndex()));
  device.SetDataBits(dataBits_->currentText().toInt());
}

// On Cancel the device is left untouched.
bool SystemCommSetup(TMPXCommDevice& device, QWidget* parent) {
  TMPXCommSetupDlg dlg(device, parent);
  if (dlg.exec() != QDialog::Accepted)
    return false;
  dlg.CopyTo(device);
  return true;
}

}  // namespace kestra::link
