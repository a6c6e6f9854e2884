// Copyright (c) 2026 Kestra workbench developers.
// The device type list of the graphic pages with its "Wykryj" (device detection) button.
#pragma once

#include <QWidget>

#include "graphics/printer_types.h"

class QComboBox;
class QFormLayout;
class QPushButton;

namespace kestra::frames {

class TPageRunner;

// Takes the page's device type list (the printer types with graphics, in table order) into one
// row with "Wykryj". Detection asks the printer ("#v", and "3$i" when the version leaves several
// types) and selects the type found; the page follows the list's own change signal.
class TDeviceDetectorFrame : public QWidget {
  Q_OBJECT

 public:
  // `types` is moved into this frame, which takes its place in `form` (when given and holding it).
  TDeviceDetectorFrame(QComboBox* types, QFormLayout* form, QWidget* parent = nullptr);

  // True when a type was recognised and selected; false after the "nie zostały rozpoznane"
  // message, the list left as it was.
  bool Detect(TPageRunner& runner);

  QComboBox* Types() const { return types_; }
  QPushButton* ButtonDetect() const { return button_; }
  // What the last detection read from the printer.
  const graphics::TDetection& LastDetection() const { return detection_; }

 private:
  QComboBox* types_;
  QPushButton* button_;
  graphics::TDetection detection_;
};

}  // namespace kestra::frames
