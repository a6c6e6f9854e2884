// Copyright (c) 2026 Kestra workbench developers.
// TCommConfigEditor ("Edytor ustawień"): builds and reads link config strings.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace kestra::link {

// The communication settings editor: one page per link kind, the log and
// storage options, and the copy-to-clipboard button.
class TCommConfigEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TCommConfigEditor(QWidget* parent = nullptr);
  ~TCommConfigEditor() override;

  // Opens the editor on `config`; true when closed with OK, and then the
  // string is rebuilt from the fields.
  bool EditConfigString(std::string& config, bool showTcpDetails);
  void LoadFromString(const std::string& config);
  std::string BuildConfigString() const;
  void SetTcpDetailsVisible(bool visible);

  // The system's serial ports; tests and other platforms may supply theirs.
  using TPortLister = std::function<std::vector<std::string>()>;
  void SetPortLister(TPortLister lister) { portLister_ = std::move(lister); }
  void RefillPorts();

  // Device detection behind the "Wykryj urządzenie" button: given the
  // editor's port and speed lists, it returns true with the found pair. The
  // editor starts with the detector and its progress window; the button
  // shows only while a handler is set.
  using TDetectHandler = std::function<bool(const std::vector<std::string>& ports,
                                            const std::vector<std::string>& speeds,
                                            std::string& port, std::string& speed)>;
  void SetDetectHandler(TDetectHandler handler);

  // Fields the user must not leave with a character that ends a config item;
  // empty when fine, else the message to show.
  std::string ValidateFields() const;

 public slots:
  void accept() override;
  void CopyConfigStringToClipboardClick();
  void ShowLogClick();
  void SendLogClick();
  void ClearLogClick();
  void DeleteLogsClick();
  void DetectDeviceClick();

 protected:
  void done(int result) override;

 private:
  void BuildUi();
  void ShowPageOfType();
  void RestoreState();
  void StoreState() const;
  void ShowLogFile();

  TPortLister portLister_;
  TDetectHandler detectHandler_;
  QPushButton* detectDevice_ = nullptr;
  bool tcpDetails_ = true;

  QComboBox* connectionType_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QLineEdit *tcpHost_, *tcpPort_, *tcpConnTimeout_, *tcpTimeout_, *tcpDetectTimeout_;
  QLabel *tcpHostLabel_, *tcpConnTimeoutLabel_, *tcpTimeoutLabel_;
  QComboBox *serialPort_, *serialDataBits_, *serialSpeed_, *serialParity_, *serialStopBits_,
      *serialFlow_;
  QLineEdit *serialReadTimeout_, *serialWriteTimeout_, *serialDetectTimeout_;
  QLineEdit *hubChannelId_, *hubChannelName_, *hubLinkName_, *hubTimeout_, *hubDetectTimeout_;
  QCheckBox* hubMaster_;
  QCheckBox *logTransmission_, *decreaseLogSize_, *showLogOnException_, *checkUpdates_;
  QLineEdit *logFolder_, *storageFolder_;
  QLabel* logFileInfo_ = nullptr;
  // The log box's state came from the string or from the user, not from its
  // default: only then does OK switch logging.
  bool logChosen_ = false;
};

// Installs the transmission logger the string asks for: with CreateLog "1" a
// logger on LogFolderName + the executable's name + ".log", else none.
void ApplyLogSettings(const std::string& config);
// The log file in `folder` (the default log folder when empty).
std::string LogFileName(std::string folder);

}  // namespace kestra::link
