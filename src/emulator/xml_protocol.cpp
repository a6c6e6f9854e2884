// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's XML protocol.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"
#include "protocol/charset.h"
#include "protocol/packet.h"

namespace kestra::emulator {

// One "<pakiet>" packet, read as XML: "<dle_pl/>" asks the device status,
// "<konfiguracja akcja="ustaw">" with "<ustaw identyfikator="n">value</ustaw>"
// sets configuration values (all or none). A packet that is no XML is
// invalid data (1005); a value the printer does not keep is a parameter
// error (4); any other request is not recognised (1022).
void TModelCore::HandleXml(const ByteString& packet, std::vector<TAnswer>& out) {
  auto answer = [&out](const std::string& inner) {
    out.push_back({TAnswer::Kind::Xml, "<pakiet>" + inner + "</pakiet>"});
  };
  auto refuse = [&answer](int code) { answer("<blad kod=\"" + std::to_string(code) + "\"/>"); };
  pugi::xml_document doc;
  if (!doc.load_buffer(packet.data(), packet.size(), pugi::parse_default, pugi::encoding_utf8)) {
    refuse(err::kInvalidData);
    return;
  }
  const pugi::xml_node request = doc.child("pakiet").first_child();
  const std::string name = request.name();
  if (name == "dle_pl") {
    const auto yesNo = [](bool on) { return on ? "tak" : "nie"; };
    answer(std::string("<dle_pl online=\"") + yesNo(!mechanismError_) + "\" brak_papieru=\"" +
           yesNo(paperOut_) + "\" blad_urzadzenia=\"" + yesNo(mechanismError_) + "\"/>");
    return;
  }
  if (name != "konfiguracja" || !request.child("ustaw")) {
    refuse(err::kUnknownCommand);
    return;
  }
  std::vector<std::pair<int, std::string>> values;
  for (const pugi::xml_node set : request.children("ustaw")) {
    const pugi::xml_attribute id = set.attribute("identyfikator");
    if (!id) {
      refuse(err::kInvalidData);
      return;
    }
    const auto number = ToInt(id.value());
    const std::string value = set.child_value();
    if (!number || !ConfigValueFits(*number, value)) {
      refuse(err::kParameter);
      return;
    }
    values.emplace_back(*number, value);
  }
  for (auto& [number, value] : values)
    state_.config[number] = std::move(value);
  ++stateRevision_;
  answer("<konfiguracja wynik=\"ok\"/>");
  if (!XmlProtocol())
    ResetInput();
}

}  // namespace kestra::emulator
