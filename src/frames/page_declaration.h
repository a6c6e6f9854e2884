// Copyright (c) 2026 Kestra workbench developers.
// Table-driven operation pages: a page is declared by its number, title, inputs,
// command builder and answer parser; the generic pages render the declaration.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frames/frame_base.h"
#include "frames/page_builders.h"

class QFormLayout;

namespace kestra::frames {

// Memo is a read-only text; Text an editable memo (lines joined by "\n");
// Grid a table whose header row shows `columns` above `rows` data rows.
enum class TInputKind { Edit, Combo, DateTime, Check, Output, Memo, Text, Grid };

// One control of a declared page; `name` is its object name (the INI key).
struct TInputSpec {
  TInputSpec() = default;
  TInputSpec(TInputKind kind, std::string name, std::string caption, std::string value = {},
             std::vector<std::string> items = {})
      : kind(kind),
        name(std::move(name)),
        caption(std::move(caption)),
        value(std::move(value)),
        items(std::move(items)) {}
  // A grid of `rows` data rows under the header texts `columns`.
  static TInputSpec Grid(std::string name, std::string caption, std::vector<std::string> columns,
                         int rows) {
    TInputSpec in(TInputKind::Grid, std::move(name), std::move(caption));
    in.columns = std::move(columns);
    in.rows = rows;
    return in;
  }

  TInputKind kind = TInputKind::Edit;
  std::string name;
  std::string caption;
  std::string value;  // start text, item index, "1"/"0"; DateTime: empty means now
  std::vector<std::string> items;
  std::vector<std::string> columns;  // Grid: header texts
  int rows = 0;                      // Grid: data rows
};

enum class TPageKind { Send, Query, SendOrRead, Custom };
enum class TAnswerCheck { FrameAndChecksum, FrameOnly };

struct TPageSpec;
class TDeclaredPage;

// The environment a builder sees: the page's values and the controller's options.
using TBuildFunction =
    std::function<TPackets(const TValues& values, const controller::TDocumentOptions& options)>;
// Fills output values from one checked answer (body with its checksum, or
// the framed answer for FrameOnly pages).
using TParseFunction = std::function<TValues(const ByteString& answer, int protocolVersion)>;

// The declaration of one operation page.
struct TPageSpec {
  int number = 0;
  std::string sheetName;  // "TS001UstawienieDatyIGodziny"
  std::string className;  // "TSetDateAndTimeFrame"
  std::string title;
  TPageMarks marks = 0;
  TPageKind kind = TPageKind::Send;
  std::vector<TInputSpec> inputs;
  TBuildFunction build;  // Send, and the programming list of SendOrRead
  TBuildFunction query;  // Query and SendOrRead
  TParseFunction parse;
  TAnswerCheck check = TAnswerCheck::FrameAndChecksum;
  bool checkStatus = false;  // between packets (Send) or after them (SendOrRead)
  // Hand-written pages, and page-specific touches of declared ones.
  std::function<TBasicFrame*(const TPageSpec&, QWidget* parent)> create;
  std::function<void(TDeclaredPage& page)> customize;

  // "SetDateAndTimeFrame": the page's object name.
  std::string ObjectName() const { return className.empty() ? className : className.substr(1); }
};

// A send page's declaration with its names filled in; the caller adds the rest.
TPageSpec DeclarePage(int number, const char* sheetName, const char* className, const char* title,
                      TPageMarks marks = 0);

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

  // A copy: a page may outlive the declaration it was made from.
  const TPageSpec spec_;
  QFormLayout* form_;
  std::vector<std::pair<std::string, QWidget*>> controls_;
};

// The catalogue of built pages, in number order.
const std::vector<TPageSpec>& PageCatalogue();
const TPageSpec* FindPage(int number);
// A bound-free page for a declaration (its object name set).
TBasicFrame* CreatePage(const TPageSpec& spec, QWidget* parent = nullptr);

}  // namespace kestra::frames
