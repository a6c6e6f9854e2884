// Copyright (c) 2026 Kestra workbench developers.
// Small shared pieces of the status, information and device control pages.
#pragma once

#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "controller/kx400.h"
#include "frames/page_definition.h"
#include "frames/page_inputs.h"
#include "frames/page_runner.h"

namespace kestra::frames::device {

using inputs::Check;
using inputs::Combo;
using inputs::Edit;
using inputs::Output;
inline TInputSpec Memo(const std::string& name, const std::string& caption) {
  return {TInputKind::Memo, name, caption};
}

// The item index or number of a value; `fallback` when it is not a number.
int Number(const TValues& v, const std::string& name, int fallback = 0);
bool Ticked(const TValues& v, const std::string& name);
// A value, empty when the page does not have it.
std::string Value(const TValues& v, const std::string& name);

// One query sent with its flags on the main port and its answer read.
ByteString Exchange(TPageRunner& runner, const controller::TCommand& command);

// The controller's answer time-out for one run, given back afterwards (also
// after a failure).
class TAnswerTimeoutScope {
 public:
  TAnswerTimeoutScope(controller::TKX400& kx, int ms) : kx_(kx), saved_(kx.AnswerTimeout()) {
    kx_.SetAnswerTimeout(ms);
  }
  ~TAnswerTimeoutScope() { kx_.SetAnswerTimeout(saved_); }
  TAnswerTimeoutScope(const TAnswerTimeoutScope&) = delete;
  TAnswerTimeoutScope& operator=(const TAnswerTimeoutScope&) = delete;

 private:
  controller::TKX400& kx_;
  int saved_;
};

// Builders of a page that sends one command with its own flags.
TPageSpec SendOne(
    TPageSpec spec,
    std::function<controller::TCommand(const TValues&, const controller::TDocumentOptions&)>
        command);

// The families' declarations, by file.
void AppendReadingPages(std::vector<TPageSpec>& pages);
void AppendControlPages(std::vector<TPageSpec>& pages);
void AppendOnlinePages(std::vector<TPageSpec>& pages);

}  // namespace kestra::frames::device

namespace kestra::frames::device {

// The AES key "?NAAK" read for the server certificate page: kept until the
// next read, which forgets it first.
ByteString& OnlineApiKey();

}  // namespace kestra::frames::device
