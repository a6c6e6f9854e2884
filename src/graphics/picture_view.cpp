// Copyright (c) 2026 Kestra workbench developers.
// The picture views of the graphic pages.
#include "graphics/picture_view.h"

#include <QPainter>

#include <algorithm>

namespace kestra::graphics {

// The QImage is made at least 1 x 1 and filled white, so it is never created with a zero side; an
// empty source gives a null QImage instead. Each dot's blue, green, red bytes are swapped into
// RGB888's red, green, blue order.
QImage ToQImage(const TRgbImage& image) {
  QImage out(std::max(image.width, 1), std::max(image.height, 1), QImage::Format_RGB888);
  out.fill(Qt::white);
  for (int y = 0; y < image.height; ++y) {
    uchar* line = out.scanLine(y);
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* d = image.Dot(x, y);
      line[x * 3] = d[2];
      line[x * 3 + 1] = d[1];
      line[x * 3 + 2] = d[0];
    }
  }
  return image.Empty() ? QImage() : out;
}

QImage ToQImage(const TMonoImage& image) {
  return ToQImage(ToRgb(image));
}

TPictureView::TPictureView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(64, 32);
}

// updateGeometry makes the layout ask sizeHint again for the new size; update schedules the
// repaint.
void TPictureView::SetPicture(const QImage& image) {
  image_ = image;
  updateGeometry();
  update();
}

void TPictureView::SetLimits(int width, int height) {
  limitWidth_ = width;
  limitHeight_ = height;
  updateGeometry();
  update();
}

// The two extra dots are room for the one-dot frame on each side, around whichever of picture and
// limits is larger.
QSize TPictureView::sizeHint() const {
  return QSize(std::max(image_.width(), limitWidth_) + 2,
               std::max(image_.height(), limitHeight_) + 2);
}

// The white limit area and dashed frame are drawn only when both limits are positive. The picture
// goes at (1, 1), inside the frame, so it lines up with the limit area.
void TPictureView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  if (limitWidth_ > 0 && limitHeight_ > 0) {
    p.fillRect(QRect(1, 1, limitWidth_, limitHeight_), Qt::white);
    p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    p.drawRect(QRect(0, 0, limitWidth_ + 1, limitHeight_ + 1));
  }
  if (!image_.isNull())
    p.drawImage(QPoint(1, 1), image_);
}

}  // namespace kestra::graphics
