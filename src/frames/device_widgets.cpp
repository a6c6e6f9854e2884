// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of the status, information and device control pages.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "frames/page_declaration.h"
#include "protocol/online_codecs.h"

namespace kestra::frames {

namespace {

QWidget* PageWidget(TDeclaredPage& page) {
  return dynamic_cast<QWidget*>(&page);
}

QPushButton* Button(TDeclaredPage& page, const char* name) {
  QWidget* w = PageWidget(page);
  return w ? w->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

// Page 196: the visualisation arrives as base64 text and is shown as the
// picture it is; the text itself stays out of sight.
void ShowVisualizationAsPicture(TDeclaredPage& page) {
  auto* text = qobject_cast<QPlainTextEdit*>(page.Control("Visualization"));
  if (!text) {
    return;
  }
  page.Form()->setRowVisible(text, false);
  auto* picture = new QLabel(text->parentWidget());
  picture->setObjectName(QStringLiteral("VisualizationPicture"));
  picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  auto* scroll = new QScrollArea(text->parentWidget());
  scroll->setObjectName(QStringLiteral("VisualizationArea"));
  scroll->setWidget(picture);
  scroll->setWidgetResizable(true);
  scroll->setMinimumHeight(200);
  page.Form()->addRow(QStringLiteral("Wizualizacja"), scroll);
  QObject::connect(text, &QPlainTextEdit::textChanged, picture, [text, picture] {
    const auto png = protocol::Base64Decode(text->toPlainText().toStdString());
    QPixmap pixmap;
    if (png && !png->empty()) {
      pixmap.loadFromData(reinterpret_cast<const uchar*>(png->data()),
                          static_cast<uint>(png->size()), "PNG");
    }
    picture->setPixmap(pixmap);
  });
}

// Page 64: reading shows the counter and the read button, resetting the send button.
void ShowButtonsOfTheAction(TDeclaredPage& page) {
  auto* action = qobject_cast<QComboBox*>(page.Control("ActionType"));
  QWidget* memo = page.Control("Informations");
  QPushButton* read = Button(page, "ButtonRead");
  QPushButton* send = Button(page, "ButtonSend");
  if (!action || !memo || !read || !send) {
    return;
  }
  auto apply = [&page, action, memo, read, send] {
    const bool reading = action->currentIndex() == 0;
    page.Form()->setRowVisible(memo, reading);
    read->setVisible(reading);
    send->setVisible(!reading);
  };
  QObject::connect(action, &QComboBox::currentIndexChanged, memo, apply);
  apply();
}

// Page 122: "Ponawiaj" asks again every 100 ms after each answer until it is
// unticked, the page is hidden or an exchange fails.
void RepeatWhileTicked(TDeclaredPage& page) {
  auto* retry = qobject_cast<QCheckBox*>(page.Control("Retry"));
  auto* frame = dynamic_cast<TBasicFrame*>(&page);
  if (!retry || !frame) {
    return;
  }
  auto* timer = new QTimer(frame);
  timer->setObjectName(QStringLiteral("RetryTimer"));
  timer->setSingleShot(true);
  timer->setInterval(100);
  QObject::connect(timer, &QTimer::timeout, frame, [frame, retry, timer] {
    if (!retry->isChecked() || !frame->isVisible()) {
      return;
    }
    if (!RunGuarded(frame, [frame] { frame->Execute(); })) {
      retry->setChecked(false);
      return;
    }
    timer->start();
  });
  QObject::connect(retry, &QCheckBox::toggled, timer, [timer](bool on) {
    if (on) {
      timer->start();
    } else {
      timer->stop();
    }
  });
}

}  // namespace

void AddDevicePageWidgets(TPageWidgetTable& table) {
  table[196].customize = ShowVisualizationAsPicture;
  table[64].customize = ShowButtonsOfTheAction;
  table[122].customize = RepeatWhileTicked;
  table[99].customize = [](TDeclaredPage& page) {
    if (QPushButton* read = Button(page, "ButtonRead")) {
      read->setText(QStringLiteral("Testuj"));
    }
  };
}

}  // namespace kestra::frames
