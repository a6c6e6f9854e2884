// Copyright (c) 2026 Kestra workbench developers.
// The operation page framework: base pages every printer operation derives from.
#include "frames/frames.h"

namespace kestra::frames {

TBasicFrame::TBasicFrame(QWidget* parent) : QFrame(parent) {}

}  // namespace kestra::frames
