// Copyright (c) 2026 Kestra workbench developers.
// Exception base of the whole workbench and the protocol core's own exceptions.
#pragma once

#include <stdexcept>
#include <string>

namespace kestra::protocol {

// Common base of every exception the workbench raises on purpose. The message
// is Polish, UTF-8, and meant to be shown to the user as it stands.
class EKestraError : public std::runtime_error {
 public:
  explicit EKestraError(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
  // Set when the thrower has already shown the message in a box, so that the
  // window catching the error does not show it a second time.
  void MarkShown() { shown_ = true; }
  bool AlreadyShown() const { return shown_; }

 private:
  bool shown_ = false;
};

// Whether `e` is an error whose message the user has already seen.
inline bool AlreadyShown(const std::exception& e) {
  const auto* own = dynamic_cast<const EKestraError*>(&e);
  return own && own->AlreadyShown();
}

// Declares a named exception type with the common base; the message is given
// by the thrower (most have a fixed text, see the factories below).
#define KESTRA_DECLARE_ERROR(Name, Base)                         \
  class Name : public Base {                                     \
   public:                                                       \
    explicit Name(const std::string& message) : Base(message) {} \
  }

// A malformed hexadecimal text or value.
KESTRA_DECLARE_ERROR(EConvertError, EKestraError);
// Answer packets that fail the frame or the checksum test.
KESTRA_DECLARE_ERROR(EInvalidPacketFrame, EKestraError);
KESTRA_DECLARE_ERROR(EInvalidPacketCRC, EKestraError);
// Failures of the packet reader over a communication channel.
KESTRA_DECLARE_ERROR(ECommunicationObjectNotAssigned, EKestraError);
KESTRA_DECLARE_ERROR(ECanNotWriteToDevice, EKestraError);
KESTRA_DECLARE_ERROR(ECanNotReadFromDevice, EKestraError);
KESTRA_DECLARE_ERROR(ENoENQAnswer, EKestraError);
KESTRA_DECLARE_ERROR(ENoDLEAnswer, EKestraError);
KESTRA_DECLARE_ERROR(ELastCommandError, EKestraError);

// The fixed texts. Functions taking %s build the message from the shown data.
namespace messages {
inline constexpr const char* kObjectNotAssigned = "Obiekt komunikacyjny nie został przypisany.";
inline constexpr const char* kCanNotRead = "Nie powiódł się odczyt danych z urządzenia (timeout)";
inline constexpr const char* kNoEnqAnswer = "To nie jest odpowiedź na pytanie ENQ";
inline constexpr const char* kNoDleAnswer = "To nie jest odpowiedź na pytanie DLE";
inline constexpr const char* kLastCommandError = "Nie powiodło sie wykonanie ostatniej komendy";
// "Nie powiódł się zapis %s do urządzenia"; `shown` is the full notation or XML text.
std::string CanNotWrite(const std::string& shown);
}  // namespace messages

}  // namespace kestra::protocol
