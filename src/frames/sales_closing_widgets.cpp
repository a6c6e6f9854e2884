// Copyright (c) 2026 Kestra workbench developers.
// What the closing pages add to their declarations in the window: rules
// between their controls, and the taxi lines page that moves "Nr linii" on.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "frames/declared_frame.h"
#include "frames/frame_tools.h"
#include "frames/page_widget_rules.h"
#include "frames/sales_closing_builders.h"

namespace kestra::frames {

namespace {

// Two options of which at most one may be ticked: ticking one unticks the other.
void Exclusive(TDeclaredPage& page, const char* a, const char* b) {
  // When either box cannot be found, the rule is skipped without notice.
  auto* first = FindControl<QCheckBox>(page, a);
  auto* second = FindControl<QCheckBox>(page, b);
  if (!first || !second) {
    return;
  }
  // Using the other box as the connection's context ties the link to that box's lifetime.
  // Unticking it emits toggled(false), which the lambda ignores, so the two handlers never loop.
  QObject::connect(first, &QCheckBox::toggled, second, [second](bool on) {
    if (on) {
      second->setChecked(false);
    }
  });
  QObject::connect(second, &QCheckBox::toggled, first, [first](bool on) {
    if (on) {
      first->setChecked(false);
    }
  });
}

// The discount description is only sent for description numbers above 15.
void DescriptionRule(TDeclaredPage& page) {
  auto* number = FindControl<QLineEdit>(page, "DescriptionNumber");
  QWidget* text = page.Control("Description");
  if (!number || !text) {
    return;
  }
  // toLongLong gives 0 for empty or non-numeric text, which leaves the description disabled; "16"
  // enables it and "15" does not.
  auto update = [number, text] { text->setEnabled(number->text().toLongLong() > 15); };
  // Runs once before connecting, so the starting state matches the declared default.
  update();
  QObject::connect(number, &QLineEdit::textChanged, text, update);
}

void TransactionEnd1Rules(TDeclaredPage& page) {
  Exclusive(page, "BuyerBlock", "BuyerNameAndBlock");
  Exclusive(page, "SellerBlock", "SellerNameAndBlock");
  EnableWith(page, "AdditionalLinesUsed", "AdditionalLines");
  auto* version = FindControl<QComboBox>(page, "Version");
  if (!version) {
    return;
  }
  // The lambda holds page by reference, so the page must outlive the combo's connection. Each row
  // pairs a control with its state for the chosen position: position 2 turns off DiscountKind,
  // Discount and EndType and turns on Charge; position 4 enables the buyer and seller blocks,
  // Paid, Buyer and Seller, and disables EndType.
  auto update = [&page, version] {
    const int v = version->currentIndex();
    const bool invoice = v == 4;
    const struct {
      const char* name;
      bool enabled;
    } rules[] = {
        {"DiscountKind", v == 1 || v == 3},
        {"Discount", v != 2},
        {"Cash2", v == 3},
        {"Charge", v == 2},
        {"EndType", v != 2 && v != 4},
        {"ShortSummary", v == 1 || v == 3 || invoice},
        {"AmountInWordsOmitted", invoice},
        {"BuyerBlock", invoice},
        {"BuyerNameAndBlock", invoice},
        {"SellerBlock", invoice},
        {"SellerNameAndBlock", invoice},
        {"Paid", invoice},
        {"Buyer", invoice},
        {"Seller", invoice},
    };
    for (const auto& r : rules) {
      // Names the page does not have are skipped.
      if (QWidget* w = page.Control(r.name)) {
        w->setEnabled(r.enabled);
      }
    }
  };
  update();
  QObject::connect(version, &QComboBox::currentIndexChanged, version, update);
}

void TransactionEnd2Rules(TDeclaredPage& page) {
  for (const char* form :
       {"Cash", "Card", "Cheque", "Voucher", "DepositsTaken", "DepositsReturned", "Change"}) {
    // Names are built as, for example, "Card" + "Used" and "Card" + "Amount", matching page 30's
    // inputs.
    const std::string used = std::string(form) + "Used";
    const std::string amount = std::string(form) + "Amount";
    EnableWith(page, used.c_str(), amount.c_str());
  }
  auto* version = FindControl<QComboBox>(page, "Version");
  if (!version) {
    return;
  }
  auto update = [&page, version] {
    // Only position 2 of the Version combo enables these four controls.
    const bool macedonian = version->currentIndex() == 2;
    for (const char* name : {"Cash2", "CardCurrency", "ChequeCurrency", "VoucherCurrency"}) {
      if (QWidget* w = page.Control(name)) {
        w->setEnabled(macedonian);
      }
    }
  };
  update();
  QObject::connect(version, &QComboBox::currentIndexChanged, version, update);
}

void TransactionEnd3Rules(TDeclaredPage& page) {
  EnableWith(page, "CashUsed", "Cash");
  EnableWith(page, "ChangeUsed", "Change");
  EnableWith(page, "DiscountDescriptionUsed", "DiscountDescription");
  EnableWith(page, "FooterUsed", "Footer");
  // The column items are set only when Payments exists as a QTableWidget.
  if (auto* grid = FindControl<QTableWidget>(page, "Payments")) {
    SetColumnItems(grid, 0, kPaymentKindItems);
  }
}

// The taxi lines page: after a line is sent, "Nr linii" moves on to the next one.
class TTaxiLinesFrame : public TDeclaredSendFrame {
 public:
  using TDeclaredSendFrame::TDeclaredSendFrame;
  void Execute() override {
    // The base frame runs first. The line number then moves on only when it holds a positive
    // number, so "3" becomes "4", while "0" or text is left as it is.
    TDeclaredSendFrame::Execute();
    auto* line = qobject_cast<QLineEdit*>(Control("LineNumber"));
    if (line && line->text().toInt() > 0) {
      line->setText(QString::number(line->text().toInt() + 1));
    }
  }
};

}  // namespace

void AddClosingPageWidgets(TPageWidgetTable& table) {
  // Pages 70, 71 and 90 all declare both DescriptionNumber and Description.
  for (int number : {70, 71, 90}) {
    table[number].customize = DescriptionRule;
  }
  table[10].customize = TransactionEnd1Rules;
  table[30].customize = TransactionEnd2Rules;
  table[11].customize = TransactionEnd3Rules;
  // Page 164 gets its own frame class rather than a customize rule; operator[] creates the table
  // entry on first use.
  table[164].create = [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* {
    return new TTaxiLinesFrame(spec, parent);
  };
}

}  // namespace kestra::frames
