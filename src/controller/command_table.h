// Copyright (c) 2026 Kestra workbench developers.
// What each printer command and answer is called: its mnemonic, its Polish
// name and the names of its fields, for displays that decode traffic.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kestra::controller {

// The signs a mnemonic begins with ("*" only in the pharmacy's compounded drug order "*k").
inline constexpr std::string_view kMnemonicSigns = "$#^@?!>&*";

struct TCommandDescription {
  std::string_view mnemonic;
  std::string_view name;  // Polish
  // Names of the numeric parameters before the mnemonic, then of the fields
  // after it (each ended by CR or "/"), separated by "|". A name may be empty.
  std::string_view params;
  std::string_view fields;
  // An answer of the printer rather than a command it is sent.
  bool answer = false;
  // Sent or answered without a checksum at times (the short queries, the
  // answers that carry none); otherwise a packet without a valid one is damaged.
  bool checksumOptional = false;
};

// The whole table, commands first.
std::span<const TCommandDescription> CommandTable();

// The entry whose mnemonic stands at `pos` of `body`, the longest when one
// begins another ("$h" and "$hk"); null when none does. Answers are looked up
// among the answers first, then among the commands (many answers repeat the
// command's mnemonic); commands among the commands only.
const TCommandDescription* FindCommandAt(std::string_view body, std::size_t pos, bool answer);

}  // namespace kestra::controller
