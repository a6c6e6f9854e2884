// Copyright (c) 2026 Kestra workbench developers.
// "Konsola": the printer's console channel, carried by the transmission tunnel "^x".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frames/frame_base.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kestra::controller {
enum class TChannel;
}

namespace kestra::frames {

struct TPageSpec;

// The tunnel channels the console uses: 99 the console (keyboard and display),
// 98 the second serial port.
inline constexpr int kConsoleChannel = 99;
inline constexpr int kSecondPortChannel = 98;

// Notification flags of the "9^e//" answer that concern the console.
inline constexpr std::uint32_t kConsoleDataFlag = 1u << 17;     // data waits on channel 99
inline constexpr std::uint32_t kSecondPortDataFlag = 1u << 18;  // data waits on channel 98
inline constexpr std::uint32_t kOpenConsoleFlag = 1u << 19;     // the console asks to open
inline constexpr std::uint32_t kCloseConsoleFlag = 1u << 20;    // the console asks to close
// The notifications the page enables while it works online (bits 17 to 20).
inline constexpr std::uint32_t kConsoleNotifications =
    kConsoleDataFlag | kSecondPortDataFlag | kOpenConsoleFlag | kCloseConsoleFlag;

// The console page's command bodies (unframed; the controller frames them).
ByteString OpenConsoleBody();                              // "3;99;2^x1/01" CR
ByteString CloseConsoleBody();                             // "3;99;2^x1/02" CR
ByteString EnableNotificationsBody();                      // "1^e1966080/0/" CR
ByteString PollNotificationsBody();                        // "9^e//"
ByteString WaitingBytesBody(int channel);                  // "1;<ch>;0^x0/" CR
ByteString ReadBytesBody(int channel, std::size_t count);  // "2;<ch>;1^x<count>/" CR
// "3;99;2^x<n>/<hex>" CR: bytes already in the printer's character set.
ByteString ConsoleWriteBody(const ByteString& printerBytes);

// Characters per piece: 40 for "2 linie po 20 znaków" (item 0), 80 for
// "4 linie po 20 znaków" (item 1).
std::size_t ConsolePieceSize(int consoleType);
// The text cut into pieces of `pieceSize` bytes; the last one may be shorter.
std::vector<ByteString> SplitConsoleText(const ByteString& text, std::size_t pieceSize);

// The fields of a "^x" answer (the body after the frame is removed, with or
// without its checksum): the "/"-ended fields after "^x". Raises EKestraError
// when the answer is no tunnel answer.
std::vector<std::string> TunnelAnswerFields(const ByteString& body);
// The first field as a byte count; EKestraError when it is not a number.
std::size_t TunnelAnswerCount(const std::vector<std::string>& fields);
// The data of a read answer: the second field decoded from hexadecimal, its
// length checked against the count in the first. EKestraError otherwise.
ByteString TunnelAnswerData(const std::vector<std::string>& fields);
// The decimal flags between "^e" and "/" of a "9^e//" answer; EKestraError
// when there are none.
std::uint32_t NotificationFlags(const ByteString& body);

// A page text as Windows-1250 bytes (line breaks as CR LF; a character
// Windows-1250 lacks becomes "?"), and Windows-1250 bytes as page text.
ByteString ConsoleTextBytes(const QString& text);
QString ConsoleBytesText(const ByteString& windows1250);

// Page 89 "Konsola": opens and closes the console mode of the printer, sends
// the text for its display, receives what is typed on its keyboard, and can
// work online, polling the printer's notifications on a timer.
class TConsoleFrame : public TBasicFrame {
  Q_OBJECT

 public:
  explicit TConsoleFrame(QWidget* parent = nullptr);

  // Sends the whole ConsoleText ("Wyślij").
  void Execute() override;

  QComboBox* ConsoleType() const { return consoleType_; }
  QCheckBox* UsePC2() const { return usePC2_; }
  QCheckBox* Active() const { return active_; }
  QPushButton* OpenConsole() const { return openConsole_; }
  QPushButton* CloseConsole() const { return closeConsole_; }
  QPlainTextEdit* ConsoleInput() const { return consoleInput_; }
  QCheckBox* ConsloleEcho() const { return consoleEcho_; }
  QPlainTextEdit* ConsoleText() const { return consoleText_; }
  QPushButton* ButtonRead() const { return buttonRead_; }
  QPushButton* ButtonSend() const { return buttonSend_; }
  QPushButton* ButtonCancel() const { return buttonCancel_; }
  QTimer* ConsoleTimer() const { return consoleTimer_; }

  // Online operation in force (the timer polls while the page is shown).
  bool Online() const { return online_; }
  // A send of several pieces is under way ("Anuluj" ends it).
  bool Sending() const { return sending_; }

 signals:
  // After each piece of a send reached the printer.
  void PieceSent(int sent, int total);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  controller::TChannel Channel() const;
  controller::TKX400& RequireChannel() const;
  // One "^x" or "^e" command and its answer (body with checksum, checked).
  ByteString Exchange(const ByteString& body);
  // The reason a command got no answer: the printer's last error, if any.
  [[noreturn]] void NoAnswer(const ByteString& body);
  void ClearStaleInput();
  void WritePiece(const ByteString& windows1250);
  void SendText();
  void Poll();
  void ReadChannel(int channel, bool show);
  void ShowReceived(const ByteString& printerBytes);
  void SendOnlineTail();
  void WaitBetweenPieces();

  // Runs one exchange of the page; does nothing while another one runs (the
  // controller lets events in while it waits). Afterwards, what was put off
  // meanwhile (a change of "Działanie online", typing online) is caught up.
  void RunExclusive(const std::function<void()>& action);
  void CatchUpLater();
  void CatchUp();
  void ApplyOnline(bool on);
  // A failed online exchange: online operation ends and the reason is shown.
  void GoOffline(const std::string& reason);
  void OnlineStep(const std::function<void()>& action);
  void UpdateControls();

  QComboBox* consoleType_;
  QCheckBox* usePC2_;
  QCheckBox* active_;
  QPushButton* openConsole_;
  QPushButton* closeConsole_;
  QPlainTextEdit* consoleInput_;
  QCheckBox* consoleEcho_;
  QPlainTextEdit* consoleText_;
  QPushButton* buttonRead_;
  QPushButton* buttonSend_;
  QPushButton* buttonCancel_;
  QTimer* consoleTimer_;

  bool online_ = false;
  bool busy_ = false;
  bool sending_ = false;
  bool cancelled_ = false;
  bool tailPending_ = false;
  bool catchUpQueued_ = false;
  std::function<void()> stopWaiting_;
};

// The page as the catalogue creates it.
TBasicFrame* CreateConsolePage(const TPageSpec& spec, QWidget* parent);

}  // namespace kestra::frames
