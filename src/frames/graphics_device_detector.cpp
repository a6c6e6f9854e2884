// Copyright (c) 2026 Kestra workbench developers.
// The device type list of the graphic pages with its "Wykryj" (device detection) button.
#include "frames/graphics_device_detector.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "frames/frame_base.h"
#include "frames/graphics_page_tools.h"

namespace kestra::frames {

TDeviceDetectorFrame::TDeviceDetectorFrame(QComboBox* types, QFormLayout* form, QWidget* parent)
    : QWidget(parent), types_(types) {
  setObjectName(QStringLiteral("DeviceDetectorFrame"));
  // The list's row in the form holds this frame instead, under the list's own label.
  int row = -1;
  QFormLayout::ItemRole role = QFormLayout::FieldRole;
  if (form != nullptr) {
    form->getWidgetPosition(types_, &row, &role);
    if (row >= 0)
      form->removeWidget(types_);
  }
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(types_, 1);
  button_ = new QPushButton(QStringLiteral("Wykryj"), this);
  button_->setObjectName(QStringLiteral("DetectButton"));
  layout->addWidget(button_);
  if (form != nullptr && row >= 0)
    form->setWidget(row, role, this);
}

bool TDeviceDetectorFrame::Detect(TPageRunner& runner) {
  const graphics_pages::TDetectedType found = graphics_pages::DetectPrinterType(runner);
  detection_ = found.detection;
  if (!found.index || *found.index < 0 || *found.index >= types_->count()) {
    TFramePrompts::ShowMessage(window(), graphics::NotRecognisedMessage(found.detection));
    return false;
  }
  types_->setCurrentIndex(*found.index);
  return true;
}

}  // namespace kestra::frames
