// Copyright (c) 2026 Kestra workbench developers.
// Texts of the controller's messages that carry data.
#include "controller/controller_errors.h"

#include <fmt/format.h>
#include <netdb.h>

#include <array>
#include <cerrno>
#include <utility>

namespace kestra::controller::messages {

// Builds the message by plain concatenation of the fixed text with the decimal form of `number`,
// so a negative number keeps its minus sign.
std::string SystemError(int number) {
  return "System zgłosił błąd nr " + std::to_string(number);
}

std::string LineError(int flags) {
  // Each entry pairs one flag bit with its line, and the array order fixes the order of lines in
  // the text. For example, flags 6 (2|4) gives the prefix, then CR LF "Receive Overrun Error (2)",
  // then CR LF "Receive Parity Error (4)". Bits not listed add nothing, and flags 0 yields the
  // prefix alone.
  static constexpr std::array<std::pair<int, const char*>, 11> kFlags = {{
      {1, "Receive Queue overflow (1)"},
      {2, "Receive Overrun Error (2)"},
      {4, "Receive Parity Error (4)"},
      {8, "Receive Framing error (8)"},
      {16, "Break Detected (16)"},
      {256, "TX Queue is full (256)"},
      {512, "LPTx Timeout (512)"},
      {1024, "LPTx I/O Error (1024)"},
      {2048, "LPTx Device not selected (2048)"},
      {4096, "LPTx Out-Of-Paper (4096)"},
      {32768, "Requested mode unsupported (32768)"},
  }};
  std::string text = "Wykryto błąd portu: ";
  for (const auto& [bit, line] : kFlags) {
    if (flags & bit) {
      text += "\r\n";
      text += line;
    }
  }
  return text;
}

std::string CanNotOpenPort(const std::string& name) {
  return "Nie można otworzyć portu " + name + ". Zmień port !";
}

std::string CanNotConnect(const std::string& reason) {
  return "Nie można nawiązać połączenia TCP/IP.\r\nBłąd: \"" + reason + "\"";
}

std::string ConnectFailure(int error, const std::string& host, int port) {
  // Known errno values get their own wording. The unreachable cases name only the host, because
  // the address itself is what failed.
  switch (error) {
    case ECONNREFUSED:
      return fmt::format("{}:{} odmówił połączenia (nic tam nie czeka na połączenia)", host, port);
    case ETIMEDOUT:
      return fmt::format("{}:{} nie odpowiedział w wyznaczonym czasie", host, port);
    case EHOSTUNREACH:
    case ENETUNREACH:
      return fmt::format("adres {} jest nieosiągalny lub nie istnieje", host);
    case ECONNRESET:
      return fmt::format("{}:{} zerwał połączenie", host, port);
    case EINVAL:
      return fmt::format("błędny adres {} lub numer portu {}", host, port);
    default:
      break;
  }
  // A negative value is a negated name-resolution code. The code itself is not put into the text;
  // only the host that could not be resolved is named.
  if (error < 0) {
    return fmt::format("nie znaleziono adresu {}", host);
  }
  return fmt::format("błąd systemu nr {}", error);
}

std::string PortNotOpen(const std::string& portName) {
  // The name is compared literally with "TCP/IP"; any other name is treated as a device and quoted
  // in the message.
  if (portName == "TCP/IP") {
    return "Połączenie TCP/IP z drukarką nie jest nawiązane. Otwórz port ponownie.";
  }
  return fmt::format("Port {} nie jest otwarty. Otwórz port ponownie.", portName);
}

std::string ConnectionLost(const std::string& portName) {
  if (portName == "TCP/IP") {
    // A TCP link that drops is reported as the printer closing the connection. Every other port
    // name gets the unplugged-device text.
    return kTcpClosed;
  }
  return fmt::format("Port {} przestał działać (urządzenie odłączone?). Otwórz port ponownie.",
                     portName);
}

std::string AnswerTooLong(std::size_t size) {
  return fmt::format("Odpowiedź drukarki nie skończyła się w ciągu {} bajtów.", size);
}

}  // namespace kestra::controller::messages
