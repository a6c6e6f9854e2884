// Copyright (c) 2026 Kestra workbench developers.
// Rules between a declared page's controls that several page families set up alike.
#pragma once

#include <QCheckBox>
#include <QObject>

#include "frames/page_declaration.h"

namespace kestra::frames {

// The page's control of that name as a `W`, or nothing.
template <class W>
W* FindControl(TDeclaredPage& page, const char* name) {
  return qobject_cast<W*>(page.Control(name));
}

// Enables `target` while `check` is ticked.
inline void EnableWith(TDeclaredPage& page, const char* check, const char* target) {
  auto* box = FindControl<QCheckBox>(page, check);
  QWidget* w = page.Control(target);
  if (!box || !w) {
    return;
  }
  w->setEnabled(box->isChecked());
  QObject::connect(box, &QCheckBox::toggled, w, &QWidget::setEnabled);
}

}  // namespace kestra::frames
