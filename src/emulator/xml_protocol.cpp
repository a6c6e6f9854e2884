// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's XML protocol.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/charset.h"
#include "protocol/packet.h"

namespace kestra::emulator {

using detail::AnswerPacket;
using detail::Money;
using detail::Param;
using detail::PaymentFormName;
using detail::PercentText;
using detail::TFields;
using detail::ToInt;
using detail::VatOf;

// ---------------------------------------------------------------- XML protocol

void TPrinterModel::HandleXml(const ByteString& packet, std::vector<TAnswer>& out) {
  auto answer = [&out](const std::string& inner) {
    out.push_back({TAnswer::Kind::Xml, "<pakiet>" + inner + "</pakiet>"});
  };
  if (packet.find("<dle_pl") != std::string::npos) {
    std::string a = "<dle_pl online=\"";
    a += mechanismError_ ? "nie" : "tak";
    a += "\" brak_papieru=\"";
    a += paperOut_ ? "tak" : "nie";
    a += "\" blad_urzadzenia=\"";
    a += mechanismError_ ? "tak" : "nie";
    a += "\"/>";
    answer(a);
    return;
  }
  auto set = packet.find("<ustaw identyfikator=\"");
  if (packet.find("<konfiguracja") != std::string::npos && set != std::string::npos) {
    std::size_t idStart = set + std::string("<ustaw identyfikator=\"").size();
    std::size_t idEnd = packet.find('"', idStart);
    std::size_t valueStart = packet.find('>', idEnd);
    std::size_t valueEnd = packet.find("</ustaw>", valueStart);
    if (idEnd == std::string::npos || valueStart == std::string::npos ||
        valueEnd == std::string::npos) {
      answer("<blad kod=\"1005\"/>");
      return;
    }
    auto id = ToInt(packet.substr(idStart, idEnd - idStart));
    std::string value = packet.substr(valueStart + 1, valueEnd - valueStart - 1);
    if (!id || !ConfigValueFits(*id, value)) {
      answer("<blad kod=\"4\"/>");
      return;
    }
    state_.config[*id] = value;
    ++stateRevision_;
    answer("<konfiguracja wynik=\"ok\"/>");
    if (!XmlProtocol())
      ResetInput();
    return;
  }
  answer("<blad kod=\"1022\"/>");
}

}  // namespace kestra::emulator
