// Copyright (c) 2026 Kestra workbench developers.
// TOptionsDlg ("Ustawienia programu"): the editor of the controller's link and behaviour settings.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kestra::controller {
class TKX400;
}

namespace kestra::app {

// The system's serial ports (ordered; without "Brak" and "TCP/IP").
using TPortLister = std::function<std::vector<std::string>()>;
TPortLister DefaultPortLister();

// "Brak", the system ports (COM1..COM256 in numeric order, then the rest in
// the order found), "TCP/IP".
std::vector<std::string> BuildPortList(const std::vector<std::string>& systemPorts);

// The receipt settings of the "Paragon" page, as the controller's document
// options hold them for the receipt editors.
struct TReceiptSettings {
  int discountCalculation = 0;  // item index of DiscountCalculationCO
  int depositCalculation = 0;   // item index of DepositCalculationCO
  bool measurePrintTime = false;
};

// Serial parameters edited under "Właściwości", held until OK.
struct TSerialParameters {
  int baudRate = 0;  // TMPXCommBaudRate
  int parity = 0;    // TMPXCommParity
  int stopBits = 0;  // TMPXCommStopBits
  int dataBits = 8;
  bool operator==(const TSerialParameters&) const = default;
};

// Settings dialog. Creating it applies its settings to the controller.
class TOptionsDlg : public QDialog {
  Q_OBJECT

 public:
  TOptionsDlg(controller::TKX400& kx, TPortLister ports, QWidget* parent = nullptr);

  // Shows the dialog modally after FormShow; true when closed with OK.
  bool ShowSettings();
  // The controls take the controller's values.
  void FormShow();
  // Everything into the controller, as OK does; raises what the controller raises.
  void OKClick();
  // Port properties of the main and of the second port.
  void CommSetBtClick();
  void PC2CommSetBtClick();
  void ShowPage(const QString& caption);
  // OK: applies and closes; a failure is shown and the dialog stays open.
  void accept() override;
  // "Anuluj": what the port properties held for OK is dropped.
  void reject() override;

  const TReceiptSettings& ReceiptSettings() const { return receipt_; }
  // The type switched elsewhere (the main window's status bar): the dialog
  // shows it, so its next OK keeps it.
  void SetErrorHandlingType(int type);
  // Told the error-handling type chosen on OK (the operations dialog's page follows it).
  std::function<void(int)> ErrorHandlingTypeChanged;
  // Shows failures of the dialog's own actions (the application's error display).
  std::function<void(const std::string&)> ShowError;

  QTabWidget* Pages() const { return pages_; }
  QComboBox* PortNameCB() const { return portNameCB_; }
  QComboBox* PC2PortNameCB() const { return pc2PortNameCB_; }
  QPushButton* CommSetBt() const { return commSetBt_; }
  QPushButton* PC2CommSetBt() const { return pc2CommSetBt_; }
  QLineEdit* IgnoredParamEd() const { return ignoredParamEd_; }
  QButtonGroup* SErMRG() const { return errorGroup_; }
  QComboBox* DiscountCalculationCO() const { return discountCO_; }
  QComboBox* DepositCalculationCO() const { return depositCO_; }
  QCheckBox* CalculateReceiptPrintTimeCB() const { return printTimeCB_; }
  QLineEdit* CashNameED() const { return cashNameED_; }
  QLineEdit* CashierNameED() const { return cashierNameED_; }
  QCheckBox* UseOptionalDataCB() const { return useOptionalCB_; }
  QCheckBox* ShowHiddenPagesCB() const { return hiddenPagesCB_; }
  QComboBox* ProtocolComboBox() const { return protocolCB_; }
  QComboBox* CharacterSetComboBox() const { return charsetCB_; }

 private:
  void BuildUi();
  void FillPortLists();
  void SelectPortEntry(QComboBox* combo, const std::string& name);
  void PC2PortNameCBChange();
  void UseOptionalDataCBClick();
  void Apply(bool atCreation);
  void Guard(const std::function<void()>& action);
  void DropPending();
  void EditSerialParameters(int channel);
  TSerialParameters CurrentSerialParameters(int channel) const;
  void LoadReceiptSettings();
  void SaveReceiptSettings() const;

  controller::TKX400& kx_;
  TPortLister ports_;
  TReceiptSettings receipt_;
  bool creating_ = true;
  // Port properties chosen since the dialog was shown; they reach the
  // controller on OK, so the working connection stays as it is until then.
  std::optional<std::pair<std::string, int>> pendingTcp_;
  std::optional<TSerialParameters> pendingSerial_[2];
  QTabWidget* pages_;
  QComboBox *portNameCB_, *pc2PortNameCB_;
  QPushButton *commSetBt_, *pc2CommSetBt_;
  QLineEdit* ignoredParamEd_;
  QLabel* ignoredParamLabel_;
  QGroupBox* errorBox_;
  QButtonGroup* errorGroup_;
  QComboBox *discountCO_, *depositCO_;
  QCheckBox* printTimeCB_;
  QLineEdit *cashNameED_, *cashierNameED_;
  QCheckBox* useOptionalCB_;
  QComboBox *protocolCB_, *charsetCB_;
  QCheckBox* hiddenPagesCB_;
};

}  // namespace kestra::app
