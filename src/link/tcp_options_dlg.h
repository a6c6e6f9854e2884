// Copyright (c) 2026 Kestra workbench developers.
// TTCPOptionsDlgs ("Ustawienia TCP/IP"): the host and port of the printer
// controller's TCP link.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace kestra::link {

// Small dialog of the controller's settings; the controller fills it from
// its TCP host and port and, on OK, takes them and switches to TCP/IP.
class TTCPOptionsDlgs : public QDialog {
  Q_OBJECT
 public:
  explicit TTCPOptionsDlgs(QWidget* parent = nullptr);

  void SetHostPort(const std::string& host, int port);
  std::string Host() const;
  // The port field as a number; 0 when it is not one.
  int Port() const;
  // Shows the dialog filled with `host` and `port`; on OK stores the fields
  // back and returns true.
  bool Execute(std::string& host, int& port);

 private:
  QLineEdit* hostEd_;
  QLineEdit* portEd_;
};

}  // namespace kestra::link
