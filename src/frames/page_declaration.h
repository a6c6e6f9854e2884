// Copyright (c) 2026 Kestra workbench developers.
// The generic pages that render a page declaration (page_definition.h), and the
// widget additions some pages make to theirs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frames/frame_base.h"
#include "frames/page_definition.h"

class QFormLayout;

namespace kestra::frames {

class TDeclaredPage;

// What the window adds to a declaration: a page class of its own, or touches
// to the declared page's controls (rules between them, extra buttons).
struct TPageWidgets {
  std::function<TBasicFrame*(const TPageSpec& spec, QWidget* parent)> create;
  std::function<void(TDeclaredPage& page)> customize;
};
using TPageWidgetTable = std::map<int, TPageWidgets>;
// The widget additions of the sales pages, by page number.
void AddReceiptPageWidgets(TPageWidgetTable& table);
void AddClosingPageWidgets(TPageWidgetTable& table);
void AddSetupPageWidgets(TPageWidgetTable& table);
void AddParameterPageWidgets(TPageWidgetTable& table);
void AddHeaderPageWidgets(TPageWidgetTable& table);
void AddReportPageWidgets(TPageWidgetTable& table);
void AddDevicePageWidgets(TPageWidgetTable& table);
void AddSpecialPageWidgets(TPageWidgetTable& table);
void AddGraphicPageWidgets(TPageWidgetTable& table);
void AddMediaPageWidgets(TPageWidgetTable& table);
void AddFiscalMemoryPageWidgets(TPageWidgetTable& table);
void AddEcopyPageWidgets(TPageWidgetTable& table);
// The additions of page `number`; nothing when the declaration is all it needs.
const TPageWidgets* FindPageWidgets(int number);

// The controls of a declared page and their values.
class TDeclaredPage {
 public:
  virtual ~TDeclaredPage() = default;
  const TPageSpec& Spec() const { return spec_; }
  TValues Values() const;
  void SetValues(const TValues& values);
  QWidget* Control(const std::string& name) const;
  QFormLayout* Form() const { return form_; }
  // Resets every control to its declared start value.
  void ResetInputs();

 protected:
  TDeclaredPage(const TPageSpec& spec, QWidget* body);

 private:
  void SetGridCell(const std::string& key, const std::string& value);
  // Gives the lists that depend on other inputs the items those now ask for.
  void RefillLists();

  // A copy: a page may outlive the declaration it was made from.
  const TPageSpec spec_;
  QFormLayout* form_;
  std::vector<std::pair<std::string, QWidget*>> controls_;
};

// A bound-free page for a declaration (its object name set).
TBasicFrame* CreatePage(const TPageSpec& spec, QWidget* parent = nullptr);

}  // namespace kestra::frames
