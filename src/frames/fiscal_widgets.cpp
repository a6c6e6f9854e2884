// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of: the fiscal memory readout.
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include "controller/kx400.h"
#include "frames/declared_frame.h"
#include "frames/fiscal_records.h"
#include "frames/page_declaration.h"

namespace kestra::frames {

namespace {

// Page 62: the records are listed as they arrive, with their count, and the
// start of the readout shows only the input its kind uses.
class TReadFiscalMemoryFrame : public TDeclaredQueryFrame {
 public:
  TReadFiscalMemoryFrame(const TPageSpec& spec, QWidget* parent)
      : TDeclaredQueryFrame(spec, parent) {
    progress_ = new QLabel(QStringLiteral("0"), Body());
    progress_->setObjectName(QStringLiteral("RecordsRead"));
    Form()->addRow(QStringLiteral("Odczytane rekordy:"), progress_);
    if (auto* range = qobject_cast<QComboBox*>(Control("RangeType"))) {
      QObject::connect(range, &QComboBox::currentIndexChanged, this, [this] { RangeTypeChange(); });
    }
    RangeTypeChange();
  }

  void ClearInputs() override {
    TDeclaredQueryFrame::ClearInputs();
    RangeTypeChange();
  }

  void Execute() override {
    controller::TKX400& kx = RequireController();
    // A wrong start is refused before the last listing is cleared.
    const fiscal::TReadoutChoice choice = fiscal::ChoiceFromValues(Values());
    auto* data = qobject_cast<QPlainTextEdit*>(Control("Data"));
    data->clear();
    progress_->setText(QStringLiteral("0"));
    QElapsedTimer sincePaint;
    sincePaint.start();
    TPageRunner runner(kx, Observer(nullptr));
    fiscal::RunReadout(runner, kx, choice,
                       [this, data, &sincePaint](const std::vector<std::string>& lines, int read) {
                         if (!lines.empty()) {
                           QStringList text;
                           for (const auto& line : lines) {
                             text << QString::fromStdString(line);
                           }
                           data->appendPlainText(text.join(QLatin1Char('\n')));
                         }
                         progress_->setText(QString::number(read));
                         // Answers that come at once never let the link wait: the
                         // window is painted here too, a few times a second.
                         if (sincePaint.elapsed() >= 100) {
                           QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                           sincePaint.restart();
                         }
                       });
  }

 private:
  void RangeTypeChange() {
    auto* range = qobject_cast<QComboBox*>(Control("RangeType"));
    QWidget* date = Control("FromDateAndTime");
    QWidget* number = Control("FromNumber");
    if (!range || !date || !number) {
      return;
    }
    const bool byDate = range->currentIndex() == 0;
    Form()->setRowVisible(date, byDate);
    date->setEnabled(byDate);
    Form()->setRowVisible(number, !byDate);
    number->setEnabled(!byDate);
  }

  QLabel* progress_;
};

}  // namespace

void AddFiscalMemoryPageWidgets(TPageWidgetTable& table) {
  table[fiscal::kPageNumber].create = [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* {
    return new TReadFiscalMemoryFrame(spec, parent);
  };
}

}  // namespace kestra::frames
