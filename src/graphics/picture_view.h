// Copyright (c) 2026 Kestra workbench developers.
// A view of a picture or a graphic at its own size, with the printer type's limits drawn as a
// frame.
#pragma once

#include <QImage>
#include <QWidget>

#include "graphics/image_processing.h"

namespace kestra::graphics {

// The picture as a QImage (RGB888).
QImage ToQImage(const TRgbImage& image);
QImage ToQImage(const TMonoImage& image);

class TPictureView : public QWidget {
  Q_OBJECT
 public:
  explicit TPictureView(QWidget* parent = nullptr);
  void SetPicture(const QImage& image);
  // The largest graphic of the chosen type, outlined around the picture.
  void SetLimits(int width, int height);
  const QImage& Picture() const { return image_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  int limitWidth_ = 0;
  int limitHeight_ = 0;
};

}  // namespace kestra::graphics
