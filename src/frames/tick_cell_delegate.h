// Copyright (c) 2026 Kestra workbench developers.
// A grid column whose cells hold "1" or "0" and show a check box.
#pragma once

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

namespace kestra::frames {

// Paints the cell's background and, centred, a box ticked when the cell holds "1".
class TTickCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, w);
    QStyleOptionButton box;
    const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
    box.rect =
        QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
    box.state =
        QStyle::State_Enabled |
        (index.data().toString() == QLatin1String("1") ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
  }
};

}  // namespace kestra::frames
