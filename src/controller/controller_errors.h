// Copyright (c) 2026 Kestra workbench developers.
// Exceptions of the printer controller and their fixed texts.
#pragma once

#include <string>

#include "protocol/errors.h"

namespace kestra::controller {

// A failure of the link to the printer (time-out, port error, user break).
KESTRA_DECLARE_ERROR(EKX400CommError, protocol::EKestraError);
// The printer sent nothing at all within the answer time-out (a printer that
// refuses a command in the quiet error mode does that too).
KESTRA_DECLARE_ERROR(ENoAnswer, EKX400CommError);
// The printer reported an error after a document.
KESTRA_DECLARE_ERROR(EKX400Error, protocol::EKestraError);
// A TCP read broken by the user.
KESTRA_DECLARE_ERROR(ECommError, protocol::EKestraError);
// The TCP connection could not be made.
KESTRA_DECLARE_ERROR(ECanNotConnect, protocol::EKestraError);
// An operation that needs a port while none is chosen.
KESTRA_DECLARE_ERROR(ENoPortSelected, protocol::EKestraError);

namespace messages {
inline constexpr const char* kTransferTimeout =
    "Przekroczony został maksymalny czas transferu danych.";
inline constexpr const char* kSerialEventError =
    "Wystąpił błąd podczas komunikacji przez port szeregowy.";
inline constexpr const char* kCommunicationBroken = "Komunikacja została przerwana.";
inline constexpr const char* kRestartNeeded =
    "Konieczny był restart komunikacji.\r\nSpróbuj ponownie wykonać operację.";
inline constexpr const char* kBreakQuestion = "Czy rzeczywiście chcesz przerwać transmisję?";
inline constexpr const char* kUserBreak = "Komunikacja została przerwana przez użytkownika.";
inline constexpr const char* kTcpBroken =
    "Błędna komunikacja z drukarką przerwana przez użytkownika";
inline constexpr const char* kTcpBrokenCaption = "Błąd komunikacji z drukarką";
inline constexpr const char* kAnswerWaitExceeded =
    "Przekroczony został limit czasu oczekiwania na odpowiedź...";
inline constexpr const char* kLptRead =
    "Odczyt przez port równoległy jest niemożliwy! \r\nZmień port lub nie używaj instrukcji "
    "odczytu!";
inline constexpr const char* kNoPort = "Wybierz port...";
inline constexpr const char* kPrinterError = "Błąd drukarki fiskalnej!";
inline constexpr const char* kTcpClosed =
    "Drukarka zamknęła połączenie TCP/IP. Otwórz port ponownie.";
inline constexpr const char* kTcpWriteFailed =
    "Nie udało się wysłać danych: połączenie TCP/IP z drukarką zostało zerwane.";
// "System zgłosił błąd nr " + number.
std::string SystemError(int number);
// "Wykryto błąd portu: " + a CR LF and a line for every flag set.
std::string LineError(int flags);
// "Nie można otworzyć portu %s. Zmień port !"
std::string CanNotOpenPort(const std::string& name);
// "Nie można nawiązać połączenia TCP/IP.\r\nBłąd: \"%s\""
std::string CanNotConnect(const std::string& reason);
// Why a TCP/IP connection to `host`:`port` failed, in words (`error` is the
// system's error number, or minus a name-resolution code).
std::string ConnectFailure(int error, const std::string& host, int port);
// Sending or reading on a channel whose port is not open.
std::string PortNotOpen(const std::string& portName);
// The link ended under a transfer (the printer closed the connection, the
// device went away).
std::string ConnectionLost(const std::string& portName);
// An answer that reached its size bound before its end.
std::string AnswerTooLong(std::size_t size);
}  // namespace messages

}  // namespace kestra::controller
