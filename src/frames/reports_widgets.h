// Copyright (c) 2026 Kestra workbench developers.
// What the report pages add in the window; the file choice of the non-fiscal printout page,
// which tests replace.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace kestra::frames {

struct TPrintoutFileChoice {
  // The file to save to (`save`) or open, chosen with `title` and `filter`; empty when the
  // person cancels. The workbench asks with a file dialog.
  static std::function<std::string(QWidget* window, bool save, const std::string& title,
                                   const std::string& filter, const std::string& extension)>
      Choose;
};

}  // namespace kestra::frames
