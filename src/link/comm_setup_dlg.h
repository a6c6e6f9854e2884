// Copyright (c) 2026 Kestra workbench developers.
// The port configuration dialog behind TMPXCommDevice::SystemCommSetup.
#pragma once

#include <QDialog>

#include "link/mpx_comm_device.h"

class QComboBox;

namespace kestra::link {

// Rate, parity, stop bits and data bits of one serial device.
class TMPXCommSetupDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TMPXCommSetupDlg(const TMPXCommDevice& device, QWidget* parent = nullptr);
  // Copies the chosen values into the device, which applies them.
  void CopyTo(TMPXCommDevice& device) const;

 private:
  QComboBox *rate_, *parity_, *stopBits_, *dataBits_;
};

// Shows the dialog for the device's port; on OK copies the chosen rate,
// parity, stop bits and data bits back and applies them. True on OK.
bool SystemCommSetup(TMPXCommDevice& device, QWidget* parent = nullptr);

}  // namespace kestra::link
