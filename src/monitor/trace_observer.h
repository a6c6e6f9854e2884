// Copyright (c) 2026 Kestra workbench developers.
// The trace of kestra-cli: each packet and status byte on the link, decoded,
// one line each as it passes.
#pragma once

#include <mutex>
#include <ostream>
#include <vector>

#include "monitor/traffic_decoder.h"

namespace kestra::monitor {

class TTraceObserver : public link::ILinkObserver {
 public:
  explicit TTraceObserver(std::ostream& out) : out_(out) {}
  // Writes what still waited for the end of its packet.
  ~TTraceObserver() override;
  TTraceObserver(const TTraceObserver&) = delete;
  TTraceObserver& operator=(const TTraceObserver&) = delete;

  void OnLinkTraffic(link::TLinkDirection direction, const std::string& bytes,
                     link::TLinkEnd end) noexcept override;

 private:
  void Write(const std::vector<TMonitorRow>& rows);
  std::ostream& out_;
  std::mutex mutex_;
  TTrafficDecoder decoder_;
  std::uint64_t next_ = 0;
};

}  // namespace kestra::monitor
