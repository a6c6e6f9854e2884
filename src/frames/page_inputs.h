// Copyright (c) 2026 Kestra workbench developers.
// Short forms of the inputs page declarations are made of.
#pragma once

#include <string>
#include <vector>

#include "frames/page_definition.h"

namespace kestra::frames::inputs {

inline TInputSpec Edit(const std::string& name, const std::string& caption,
                       const std::string& value = {}) {
  return {TInputKind::Edit, name, caption, value};
}
inline TInputSpec Check(const std::string& name, const std::string& caption,
                        const std::string& value = "0") {
  return {TInputKind::Check, name, caption, value};
}
inline TInputSpec Combo(const std::string& name, const std::string& caption,
                        const std::vector<std::string>& items, const std::string& value = "0") {
  return {TInputKind::Combo, name, caption, value, items};
}
// A date and time; empty: the current time.
inline TInputSpec Date(const std::string& name, const std::string& caption,
                       const std::string& value = {}) {
  return {TInputKind::DateTime, name, caption, value};
}
inline TInputSpec Text(const std::string& name, const std::string& caption) {
  return {TInputKind::Text, name, caption};
}
inline TInputSpec Output(const std::string& name, const std::string& caption) {
  return {TInputKind::Output, name, caption};
}

}  // namespace kestra::frames::inputs
