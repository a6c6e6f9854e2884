// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to: the customer display pages: animations, adverts, play lists
// and the graphic display.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_model.h"
#include "protocol/online_codecs.h"
#include "protocol/text.h"

namespace kestra::emulator {

using detail::AnswerPacket;
using detail::Param;
using detail::TFields;
using detail::ToInt;

namespace {

// The printer's own refusals of advert content.
constexpr int kAdvertMemoryFull = 1079;  // "Pamięć na reklamy pełna"
// PlayListEntry returns this code when the index reaches kMaxPlayListEntries.
constexpr int kAdvertListFull = 1080;    // "Lista reklam pełna"

// This is the longest name an upload may give, in bytes. LoadMediaStateJson applies the same limit
// as a literal 64 to names and to the active animation.
constexpr std::size_t kMaxAnimationName = 64;
// Object numbers run from 0 to 39. AdvertPicture, AdvertProcess and LoadMediaStateJson each refuse
// any number outside that range.
constexpr int kAdvertObjects = 40;
constexpr int kAdvertWidth = 132;
constexpr int kAdvertHeight = 64;
// The largest picture text is four hex digits of width and height, then two hex digits for each
// byte, with one byte per eight rows in each column: 4 + 132 * 8 * 2 = 2116 characters.
constexpr std::size_t kMaxPictureText = 4 + kAdvertWidth * (kAdvertHeight / 8) * 2;
// The graphic display has 126 × 32 dots at one bit a dot, which makes 504 bytes.
constexpr std::size_t kDisplayPictureBytes = 126 * 32 / 8;
// NoteCustomerDisplay keeps at most this many texts and drops the oldest first.
constexpr std::size_t kMaxCustomerChanges = 64;

// The CRC-32 of IEEE 802.3, which the printer reports for a stored animation.
std::uint32_t Crc32(const std::string& data) {
  // This is the bitwise reflected form of the CRC. Each byte is XORed into the low end and then
  // shifted out bit by bit. The mask 0u - (crc & 1u) is all ones when the dropped bit was 1 and
  // zero otherwise, so the polynomial is applied only then.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  // The final inversion pairs with the all-ones start value.
  return ~crc;
}

// A decimal number of at most twelve digits, a leading "-" allowed.
std::optional<std::int64_t> ToNumber(const std::string& text) {
  // A lone "-" leaves the digits empty and is refused. "-0" gives 0.
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  // Twelve digits at most keeps std::stoll well inside int64_t, so it cannot throw here.
  if (digits.empty() || digits.size() > 12 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const std::int64_t v = std::stoll(digits);
  return negative ? -v : v;
}

// `count` "/"-ended numbers; nothing when one is missing or no number.
template <std::size_t N>
std::optional<std::array<std::int64_t, N>> Numbers(TFields& f) {
  // The fields are read in order from f. On a failure f has already consumed the fields before the
  // bad one, and nothing is returned.
  std::array<std::int64_t, N> out{};
  for (auto& v : out) {
    auto field = f.Value();
    auto number = field ? ToNumber(*field) : std::nullopt;
    if (!number)
      return std::nullopt;
    v = *number;
  }
  return out;
}

// An empty text passes this test, so callers check the length themselves.
bool IsHex(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return protocol::AnyCaseHexDigit(c) >= 0; });
}

// Whether a complete "@AO" picture text is one the display can show.
bool ValidPictureText(const std::string& text) {
  // The first four characters are the width and the height, each as two hex digits.
  if (text.size() < 4 || !IsHex(text))
    return false;
  const int width = std::stoi(text.substr(0, 2), nullptr, 16);
  const int height = std::stoi(text.substr(2, 2), nullptr, 16);
  if (width < 1 || width > kAdvertWidth || height < 1 || height > kAdvertHeight)
    return false;
  // The length must match the size exactly. Each column takes (height + 7) / 8 bytes, so a height
  // of 10 needs 2 bytes a column. Width 3 and height 10 give 4 + 3 * 2 * 2 = 16 characters.
  return text.size() == 4 + static_cast<std::size_t>(width) * ((height + 7) / 8) * 2;
}

// The count is of zero bits, so a set bit is a white dot. 504 bytes of 0x00 give 4032 black dots.
int BlackDots(const std::string& displayBytes) {
  int black = 0;
  for (unsigned char b : displayBytes)
    black += 8 - std::popcount(static_cast<unsigned>(b));
  return black;
}

}  // namespace

// "@A": the stored animations. "0;1@A" and "1;1@A" carry an upload's blocks; the others
// "<code>;0@A0/0/<name>" CR CR.
TModelCore::TResult TMediaCommands::Animation(const TCommand& c) {
  // A second parameter "1" marks an upload block. Every other form goes to the management codes
  // below.
  if (c.params.size() >= 2 && c.params[1] == "1")
    return AnimationUpload(c);
  TFields f(c.rest);
  // The first two fields are read and ignored, but both must be present.
  if (!f.Value() || !f.Value())
    return {err::kParameterCount, {}};
  // The name is kept as sent, in the printer code page. It may be empty, which code 20 uses to
  // stop showing.
  const std::string name = f.Line().value_or("");
  auto& stored = state_.animations;
  auto found = std::find_if(stored.begin(), stored.end(),
                            [&name](const TPrinterState::TAnimation& a) { return a.name == name; });
  TResult r;
  // The codes are 20 activate, 10 checksum, 9 delete, 30 list, 21 name of the active one and 99
  // wipe. Any other code is a parameter error.
  switch (Param(c.params, 0, -1)) {
    case 20:  // activate, or with no name stop showing
      if (name.empty())
        state_.activeAnimation.clear();
      else if (found == stored.end())
        r.error = err::kInvalidData;
      else
        state_.activeAnimation = name;
      break;
    case 10:
      if (found == stored.end())
        return {err::kInvalidData, {}};
      // The checksum goes out as eight uppercase hex digits followed by "/".
      return {0, AnswerPacket(fmt::format("@A{:08X}/", Crc32(found->data)), true)};
    case 9:
      if (found == stored.end())
        return {err::kInvalidData, {}};
      // Deleting the animation on show also stops it, so activeAnimation never names a removed
      // entry.
      if (state_.activeAnimation == name)
        state_.activeAnimation.clear();
      stored.erase(found);
      break;
    case 30: {
      std::string names;
      // The names are joined by ";". That is why AnimationUpload refuses a ";" in a name.
      for (const auto& a : stored)
        names += (names.empty() ? "" : ";") + a.name;
      return {0, AnswerPacket("@A" + names + "\r", true)};
    }
    case 21:
      return {0, AnswerPacket("@A" + state_.activeAnimation + "/", true)};
    case 99:
      stored.clear();
      state_.activeAnimation.clear();
      // The wipe also drops an unfinished upload, so later "1;1@A" blocks are refused.
      upload_.reset();
      break;
    default:
      return {err::kParameter, {}};
  }
  // Only the commands that may change what the display shows reach this point. The queries return
  // earlier.
  NoteCustomerDisplay();
  return r;
}

// "<0 first, 1 later>;1@A<size>/<encoded length>/<name>" CR <base64> CR.
TModelCore::TResult TMediaCommands::AnimationUpload(const TCommand& c) {
  // Parameter 0 equal to 0 starts a new upload. Any other value continues the current one.
  const bool first = Param(c.params, 0, -1) == 0;
  TFields f(c.rest);
  // size is the whole file in decoded bytes. length is the length of this block's base64 text.
  const auto size = ToInt(f.Value().value_or(""));
  const auto length = ToInt(f.Value().value_or(""));
  const auto name = f.Line();
  const auto encoded = f.Line();
  if (!size || !length || !name || !encoded)
    return {err::kParameterCount, {}};
  if (name->empty() || name->size() > kMaxAnimationName || name->find(';') != std::string::npos)
    return {err::kParameter, {}};
  // At this point only the declared size is checked against the whole memory. The memory already
  // in use is counted once the upload is complete.
  if (static_cast<std::size_t>(*size) > kMaxAnimationBytes)
    return {kAdvertMemoryFull, {}};
  const auto block = protocol::Base64Decode(*encoded);
  // A wrong block length or bad base64 abandons the whole upload, not just this block.
  if (static_cast<std::size_t>(*length) != encoded->size() || !block) {
    upload_.reset();
    return {err::kTransmission, {}};
  }
  // A first block always starts afresh and discards any unfinished upload.
  if (first) {
    upload_ = TPendingUpload{*name, static_cast<std::size_t>(*size), {}};
  } else if (!upload_ || upload_->name != *name ||
             upload_->size != static_cast<std::size_t>(*size)) {
    // A later block of an upload that never started, or of another file.
    upload_.reset();
    return {err::kInvalidData, {}};
  }
  // A block that would go past the declared size aborts the upload.
  if (upload_->data.size() + block->size() > upload_->size) {
    upload_.reset();
    return {err::kInvalidData, {}};
  }
  upload_->data += *block;
  // The upload is incomplete, so the answer is success and the code waits for the next block.
  if (upload_->data.size() < upload_->size)
    return {};
  // Complete: it replaces an animation of the same name, within the memory for them.
  TPendingUpload done = std::move(*upload_);
  upload_.reset();
  auto& stored = state_.animations;
  std::erase_if(stored,
                [&done](const TPrinterState::TAnimation& a) { return a.name == done.name; });
  // An earlier animation of the same name has just been removed, so its bytes do not count. For
  // example, 3 MiB stored under other names plus a 2 MiB upload makes 5 MiB, which is above 4 MiB
  // and refused.
  std::size_t used = done.data.size();
  for (const auto& a : stored)
    used += a.data.size();
  // The count limit also applies: with 16 animations already stored, a new name is refused.
  if (stored.size() >= kMaxAnimations || used > kMaxAnimationBytes)
    return {kAdvertMemoryFull, {}};
  stored.push_back({done.name, std::move(done.data)});
  NoteCustomerDisplay();
  return {};
}

// "0;<object>@AO0/<total>/<offset>/<length>/<block>" CR: a piece of an advert picture's text.
TModelCore::TResult TMediaCommands::AdvertPicture(const TCommand& c) {
  // The object number comes from the second parameter.
  const int object = Param(c.params, 1, -1);
  if (object < 0 || object >= kAdvertObjects)
    return {err::kParameter, {}};
  TFields f(c.rest);
  // The first field is read and skipped.
  f.Value();
  const auto total = ToInt(f.Value().value_or(""));
  const auto offset = ToInt(f.Value().value_or(""));
  const auto length = ToInt(f.Value().value_or(""));
  const auto block = f.Line();
  if (!total || !offset || !length || !block)
    return {err::kParameterCount, {}};
  std::string& draft = pictureDraft_[object];
  // An offset of 0 always restarts the object's draft, even in the middle of a picture.
  if (*offset == 0)
    draft.clear();
  // A block is taken only if the total is within the largest picture, its length matches, it
  // starts exactly where the draft ends, and it does not go past the total. For example, with a
  // total of 16, blocks at 0/8 and then 8/8 complete the picture.
  if (static_cast<std::size_t>(*total) > kMaxPictureText ||
      static_cast<std::size_t>(*length) != block->size() ||
      static_cast<std::size_t>(*offset) != draft.size() ||
      draft.size() + block->size() > static_cast<std::size_t>(*total)) {
    // Any failure discards the draft, so the sender must begin again at offset 0.
    pictureDraft_.erase(object);
    return {err::kInvalidData, {}};
  }
  draft += *block;
  if (draft.size() < static_cast<std::size_t>(*total))
    return {};
  // The text is moved out before the erase, because the erase would destroy the string that draft
  // refers to.
  const std::string text = std::move(draft);
  pictureDraft_.erase(object);
  // The picture is checked only once it is whole. A bad text is dropped, and the earlier picture
  // of the object stays.
  if (!ValidPictureText(text))
    return {err::kInvalidData, {}};
  state_.advertPictures[object] = text;
  NoteCustomerDisplay();
  return {};
}

// "<type>@AP" and thirteen "/"-ended numbers: number, clip, start, stop, pause, repetitions,
// start x, start y, end x, end y (dots × 1000), steps, object, attributes.
TModelCore::TResult TMediaCommands::AdvertProcess(const TCommand& c) {
  TFields f(c.rest);
  const auto values = Numbers<13>(f);
  if (!values)
    return {err::kParameterCount, {}};
  // Index 11 is the object. A process may name only an object whose picture has already been
  // stored.
  const std::int64_t object = (*values)[11];
  if (object < 0 || object >= kAdvertObjects || !state_.advertPictures.contains(int(object)))
    return {err::kInvalidData, {}};
  // The process list is full at 40 * 4 * 8 = 1280 entries.
  if (state_.advertProcesses.size() >= kMaxAdvertProcesses)
    return {kAdvertMemoryFull, {}};
  state_.advertProcesses.push_back({Param(c.params, 0), *values});
  NoteCustomerDisplay();
  return {};
}

// "1@AC" removes the adverts' processes, "2@AC" the play list's entries.
TModelCore::TResult TMediaCommands::AdvertClear(const TCommand& c) {
  // Any other parameter leaves both lists as they are and is refused.
  switch (Param(c.params, 0, -1)) {
    case 1:
      state_.advertProcesses.clear();
      break;
    case 2:
      state_.playList.clear();
      break;
    default:
      return {err::kParameter, {}};
  }
  NoteCustomerDisplay();
  return {};
}

// "<active>@ALI<index>/" and sixteen "/"-ended numbers.
TModelCore::TResult TMediaCommands::PlayListEntry(const TCommand& c) {
  TFields f(c.rest);
  // The index comes first, then the sixteen numbers.
  const auto index = ToInt(f.Value().value_or(""));
  const auto values = Numbers<16>(f);
  if (!index || !values)
    return {err::kParameterCount, {}};
  // An index already present is overwritten. The map keeps the entries ordered by index.
  if (*index >= kMaxPlayListEntries)
    return {kAdvertListFull, {}};
  // The entry is active only when parameter 0 is 1.
  state_.playList[*index] = {Param(c.params, 0) == 1, *values};
  NoteCustomerDisplay();
  return {};
}

// "<active>@AL" and sixteen "/"-ended numbers.
TModelCore::TResult TMediaCommands::PlayListSettings(const TCommand& c) {
  TFields f(c.rest);
  const auto values = Numbers<16>(f);
  if (!values)
    return {err::kParameterCount, {}};
  // Each call replaces the whole settings. Until the first call there are none, and
  // CustomerDisplayText then treats the list as inactive.
  state_.playListSettings = TPrinterState::TPlayListEntry{Param(c.params, 0) == 1, *values};
  NoteCustomerDisplay();
  return {};
}

void TMediaCommands::CustomerDisplayCommand(int kind, const TCommand& c) {
  TFields f(c.rest);
  switch (kind) {
    case 4:
      customerMode_ = TCustomerMode::Cash;
      break;
    case 200:
      customerMode_ = TCustomerMode::Text;
      // Bit i of the mask shows line i in negative. A negative parameter is clamped to 0.
      customerInverse_ = static_cast<unsigned>(std::max(0, Param(c.params, 1)));
      // All four lines are read. A missing line becomes empty, and each line is converted with
      // FromPrinter.
      for (auto& line : customerLines_)
        line = FromPrinter(f.Line().value_or(""));
      break;
    case 98:
    case 99: {
      // The picture text runs up to the first CR, or to the end when there is no CR.
      const std::string text = c.rest.substr(0, c.rest.find('\r'));
      std::optional<std::string> bytes;
      // Kind 98 carries base64. Kind 99 carries hex pairs, so its length must be even.
      if (kind == 98) {
        bytes = protocol::Base64Decode(text);
      } else if (text.size() % 2 == 0 && IsHex(text)) {
        bytes.emplace();
        for (std::size_t i = 0; i < text.size(); i += 2)
          bytes->push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
      }
      // Only exactly 504 decoded bytes are accepted.
      if (!bytes || bytes->size() != kDisplayPictureBytes)
        return;  // a damaged picture leaves the display as it was
      customerMode_ = TCustomerMode::Picture;
      // The picture itself is not kept. Only its count of black dots remains, in the first line,
      // for CustomerDisplayText.
      customerLines_ = {};
      customerLines_[0] = std::to_string(BlackDots(*bytes));
      break;
    }
    // Any other kind is ignored and not recorded.
    default:
      return;
  }
  NoteCustomerDisplay();
}

std::string TMediaCommands::CustomerDisplayText() const {
  std::string text;
  switch (customerMode_) {
    case TCustomerMode::Text:
      // Each line is quoted, and a line whose mask bit is set is marked "(negatyw)".
      text = "tekst:";
      for (std::size_t i = 0; i < customerLines_.size(); ++i)
        text += fmt::format(" \"{}\"{}", customerLines_[i],
                            (customerInverse_ >> i) & 1u ? " (negatyw)" : "");
      return text;
    case TCustomerMode::Picture:
      return "grafika 126x32, czarnych punktów: " + customerLines_[0];
    case TCustomerMode::Cash:
      break;
  }
  // Cash mode gives a summary: the active animation, the counts of animations, pictures and
  // processes, and the play list.
  text = "tryb kasowy";
  if (!state_.activeAnimation.empty())
    text += ", animacja \"" + FromPrinter(state_.activeAnimation) + "\"";
  text += fmt::format(", animacji: {}, obrazów reklam: {}, procesów: {}", state_.animations.size(),
                      state_.advertPictures.size(), state_.advertProcesses.size());
  // The list counts as active only when settings exist and their flag is set.
  const bool listActive = state_.playListSettings && state_.playListSettings->active;
  text += fmt::format(", lista odtwarzania: {} poz.{}", state_.playList.size(),
                      listActive ? " (aktywna)" : "");
  return text;
}

void TMediaCommands::NoteCustomerDisplay() {
  std::string now = CustomerDisplayText();
  // A text equal to the last one recorded is skipped, so the list holds changes only.
  if (now == customerShown_)
    return;
  customerShown_ = now;
  // When the list is full, the oldest entry is dropped before the newest is added.
  if (customerDisplayChanges_.size() == kMaxCustomerChanges)
    customerDisplayChanges_.erase(customerDisplayChanges_.begin());
  customerDisplayChanges_.push_back(std::move(now));
}

std::string TMediaCommands::MediaStateJson(const TMediaState& s) {
  using json = nlohmann::json;
  json animations = json::array();
  for (const auto& a : s.animations)
    animations.push_back(
        {{"name", protocol::Base64Encode(a.name)}, {"data", protocol::Base64Encode(a.data)}});
  json pictures = json::object();
  for (const auto& [object, text] : s.advertPictures)
    pictures[std::to_string(object)] = text;
  json processes = json::array();
  for (const auto& p : s.advertProcesses)
    processes.push_back({{"type", p.type}, {"values", p.values}});
  json entries = json::object();
  for (const auto& [index, e] : s.playList)
    entries[std::to_string(index)] = {{"active", e.active}, {"values", e.values}};
  json j = {{"animations", animations},
            {"active", protocol::Base64Encode(s.activeAnimation)},
            {"pictures", pictures},
            {"processes", processes},
            {"playList", entries}};
  // The settings key is written only when settings exist. On loading, its absence clears them.
  if (s.playListSettings)
    j["playListSettings"] = {{"active", s.playListSettings->active},
                             {"values", s.playListSettings->values}};
  return j.dump();
}

void TMediaCommands::LoadMediaStateJson(const std::string& text, TMediaState& s) {
  using json = nlohmann::json;
  // Malformed JSON makes json::parse throw before anything is changed.
  const json j = json::parse(text);
  auto bad = [](const std::string& what) {
    throw std::runtime_error("media: nieprawidłowe pole " + what);
  };
  if (!j.is_object())
    bad("(oczekiwano obiektu)");
  // The value must be a base64 string whose decoded size is within limit. Anything else throws
  // with the field's name.
  auto decoded = [&bad](const json& v, const char* what, std::size_t limit) {
    auto bytes = v.is_string() ? protocol::Base64Decode(v.get<std::string>()) : std::nullopt;
    if (!bytes || bytes->size() > limit)
      bad(what);
    return *bytes;
  };
  // The entry must hold exactly sixteen integers. A missing "active" means false.
  auto entry = [&bad](const json& v, const char* what) {
    TPrinterState::TPlayListEntry e;
    if (!v.is_object() || !v.contains("values") || !v.at("values").is_array() ||
        v.at("values").size() != e.values.size())
      bad(what);
    e.active = v.value("active", false);
    for (std::size_t i = 0; i < e.values.size(); ++i) {
      if (!v.at("values")[i].is_number_integer())
        bad(what);
      e.values[i] = v.at("values")[i].get<std::int64_t>();
    }
    return e;
  };
  // The work is done on a copy that replaces s only at the end, so any throw leaves s as it was.
  TMediaState t = s;
  t.animations.clear();
  std::size_t used = 0;
  // A missing section loads as empty.
  const json animations = j.value("animations", json::array());
  for (const json& a : animations) {
    // A seventeenth animation is refused, as is any element that is not an object.
    if (!a.is_object() || t.animations.size() >= kMaxAnimations)
      bad("animations");
    TPrinterState::TAnimation animation{
        decoded(a.value("name", json()), "animations.name", 64),
        decoded(a.value("data", json()), "animations.data", kMaxAnimationBytes)};
    used += animation.data.size();
    // The running total enforces the same 4 MiB limit for all animations together as
    // AnimationUpload.
    if (used > kMaxAnimationBytes)
      bad("animations");
    t.animations.push_back(std::move(animation));
  }
  // A missing "active" means that no animation is shown.
  t.activeAnimation = j.contains("active") ? decoded(j.at("active"), "active", 64) : "";
  t.advertPictures.clear();
  const json pictures = j.value("pictures", json::object());
  for (const auto& [key, v] : pictures.items()) {
    const auto object = ToInt(key);
    if (!object || *object >= kAdvertObjects || !v.is_string() ||
        !ValidPictureText(v.get<std::string>()))
      bad("pictures");
    t.advertPictures[*object] = v.get<std::string>();
  }
  t.advertProcesses.clear();
  const json processes = j.value("processes", json::array());
  for (const json& p : processes) {
    // Each process must be an object with exactly thirteen values, and at most kMaxAdvertProcesses
    // of them are taken.
    if (!p.is_object() || t.advertProcesses.size() >= kMaxAdvertProcesses ||
        !p.value("values", json()).is_array() || p.at("values").size() != 13)
      bad("processes");
    TPrinterState::TAdvertProcess process;
    // A missing type loads as 0.
    process.type = p.value("type", 0);
    for (std::size_t i = 0; i < 13; ++i) {
      if (!p.at("values")[i].is_number_integer())
        bad("processes");
      process.values[i] = p.at("values")[i].get<std::int64_t>();
    }
    t.advertProcesses.push_back(process);
  }
  t.playList.clear();
  const json entries = j.value("playList", json::object());
  for (const auto& [key, v] : entries.items()) {
    const auto index = ToInt(key);
    if (!index || *index >= kMaxPlayListEntries)
      bad("playList");
    t.playList[*index] = entry(v, "playList");
  }
  // The settings are cleared first, so an absent key leaves none.
  t.playListSettings.reset();
  if (j.contains("playListSettings"))
    t.playListSettings = entry(j.at("playListSettings"), "playListSettings");
  // This is the only place where s is changed.
  s = std::move(t);
}

}  // namespace kestra::emulator
