// Copyright (c) 2026 Kestra workbench developers.
// The periodic report readout without a window.
#include "frames/ecopy_readout.h"

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "ecopy/rendering_library.h"
#include "ecopy/report_chunks.h"
#include "ecopy/report_data.h"
#include "frames/device_answers.h"
#include "frames/device_page_tools.h"
#include "protocol/errors.h"
#include "protocol/online_codecs.h"
#include "protocol/text.h"
#include "rendering/image_writers.h"
#include "rendering/printout_export.h"
#include "rendering/record_stream.h"

namespace kestra::frames::ecopy {

using device::Number;
using device::Value;
using kestra::ecopy::TChunkStatus;
using kestra::ecopy::TReportAssembly;
using kestra::ecopy::TReportChunk;

namespace {

// Bad answers in a row that are only asked for again. Process throws on the next bad one, so ten
// repeats are allowed and the eleventh bad answer in a row ends the readout.
constexpr int kMaxBadAnswers = 10;
// The first request gets this short answer timeout through the scope in Run. The chunk requests
// after the wait use kChunkTimeoutMs.
constexpr int kFirstTimeoutMs = 1000;
constexpr int kChunkTimeoutMs = 10000;
// Each pause adds this much to waited_, so the wait limit counts pauses and not the time spent on
// requests.
constexpr int kPauseMs = 1000;
// Chunks that carry nothing in a row before the printer is taken to be stuck.
constexpr int kMaxEmptyChunks = 100;
// Used when "WaitLimit" is missing, zero or negative.
constexpr int kDefaultWaitLimitS = 120;

std::string Trimmed(const TValues& v, const std::string& name) {
  return std::string(protocol::TrimBlanks(Value(v, name)));
}

// Accepts 1 to 10 decimal digits and nothing else. "0012" passes, while "", "-1", "1 2" and an
// 11-digit number fail.
bool Digits(const std::string& s) {
  return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string::npos;
}

// What the next request should be. More asks for the next chunk, Repeat asks again after a bad
// answer, and Done stops the loop in Run.
enum class TState { More, Repeat, Done };

// Holds one readout. Run sends the first request, Process turns each answer into state_, and Run
// keeps exchanging until state_ is Done. Run then decodes what assembly_ gathered.
class TReportRun {
 public:
  TReportRun(TPageRunner& runner, controller::TKX400& kx, const TValues& values,
             const TReportReadHooks& hooks)
      : runner_(runner), kx_(kx), request_(PeriodicReportRequest(values)), hooks_(hooks) {
    const int limit = Number(values, "WaitLimit", kDefaultWaitLimitS);
    // Example: WaitLimit 30 gives 30000 ms. 0 or -5 fall back to 120 s, which gives 120000 ms.
    waitLimitMs_ = static_cast<long long>(limit > 0 ? limit : kDefaultWaitLimitS) * 1000;
  }

  // The collected data, or a message why there is none.
  TValues Run();

 private:
  void Progress(int position) {
    if (hooks_.progress) {
      // Every report uses 100 as the maximum, so the positions are percentages.
      hooks_.progress(100, position);
    }
  }
  void Step() {
    // A moving position during waits: 0, 1, … 100, then back to 0.
    step_ = (step_ + 1) % 101;
    Progress(step_);
  }
  bool Cancelled() const { return hooks_.cancelled && hooks_.cancelled(); }
  void Pause() {
    waited_ += kPauseMs;
    if (hooks_.wait) {
      hooks_.wait(kPauseMs);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
    }
  }
  bool WaitedTooLong() const { return waited_ >= waitLimitMs_; }
  void Exchange(controller::TReportPhase phase);
  void Process(const ByteString& answer);
  // Asks the extended status until the printer no longer prepares the report.
  void WaitForReport();

  TPageRunner& runner_;
  controller::TKX400& kx_;
  controller::TPeriodicReportRequest request_;
  // Refers to the caller's hooks, which must outlive the run. ReadPeriodicReport keeps the run
  // only as a temporary for Run.
  const TReportReadHooks& hooks_;
  TReportAssembly assembly_;
  TState state_ = TState::Done;
  // Set only after a chunk with status Last was added without a problem. Run decodes nothing
  // otherwise.
  bool complete_ = false;
  std::string message_;
  int bad_ = 0;
  int empty_ = 0;
  int step_ = 0;
  long long waited_ = 0;  // milliseconds paused in a row while the printer prepared
  long long waitLimitMs_ = 0;
};

void TReportRun::Exchange(controller::TReportPhase phase) {
  const controller::TCommand query = controller::PeriodicReportQuery(request_, phase);
  // The answer is read on the main channel right after the query. Process sets state_ for the next
  // phase.
  runner_.SendQuery(query.body, query.flags, controller::TChannel::Main);
  Process(runner_.ReadAnswer(controller::TChannel::Main));
}

void TReportRun::Process(const ByteString& answer) {
  const bool framed = IsFramed(answer);
  // A frame or checksum failure is counted and becomes a Repeat request until the limit is
  // reached. A good answer resets the count, so the limit applies to bad answers in a row.
  if (!framed || !VerifyChecksum(StripFrame(answer))) {
    if (bad_ >= kMaxBadAnswers) {
      // With a valid frame the unframed body is shown, so a checksum error shows the body and a
      // frame error shows the raw answer.
      const std::string shown = ShortAnswerText(framed ? StripFrame(answer) : answer);
      if (!framed) {
        throw protocol::EInvalidPacketFrame("Odebrany pakiet " + shown +
                                            " ma nieprawidłową ramkę.");
      }
      throw protocol::EInvalidPacketCRC("Odebrany pakiet " + shown +
                                        " ma nieprawidłową sumę kontrolną.");
    }
    ++bad_;
    state_ = TState::Repeat;
    return;
  }
  bad_ = 0;
  ByteString body = StripFrame(answer);
  // Drops the body's last two bytes before parsing, the same trim WaitForReport applies after its
  // checksum check.
  body.resize(body.size() - 2);
  const TReportChunk chunk = kestra::ecopy::ParseReportChunk(body);
  switch (chunk.status) {
    case TChunkStatus::More:
    case TChunkStatus::Last:
      // A chunk that carries data or ends the report restarts the wait count.
      waited_ = 0;
      // Add returns a message when the chunk cannot be joined to what was gathered. The readout
      // then stops with that message, and complete_ stays false.
      if (auto problem = assembly_.Add(chunk)) {
        message_ = *problem;
        state_ = TState::Done;
        return;
      }
      // Example: position 3000 with 1000 data bytes and a total of 8000 gives 4000 * 100 / 8000 =
      // 50, capped at 100. A total of 0 or 2147483647 leaves the bar as it is.
      if (chunk.total > 0 && chunk.total != 2147483647) {
        Progress(static_cast<int>(std::min<long long>(
            100,
            (chunk.position + static_cast<long long>(chunk.data.size())) * 100 / chunk.total)));
      }
      // Counts empty chunks in a row, and any chunk with data resets it. The 101st empty chunk in
      // a row ends the readout.
      empty_ = chunk.data.empty() ? empty_ + 1 : 0;
      if (empty_ > kMaxEmptyChunks) {
        message_ = "Urządzenie przysyła puste porcje danych raportu: przerwano odczyt.";
        state_ = TState::Done;
        return;
      }
      if (chunk.status == TChunkStatus::Last) {
        complete_ = true;
        state_ = TState::Done;
      } else {
        state_ = TState::More;
      }
      return;
    // The printer still prepares the report. The next request asks for more after a pause, and the
    // readout gives up once the pauses add up to the limit.
    case TChunkStatus::Preparing:
      state_ = TState::More;
      Step();
      Pause();
      if (WaitedTooLong()) {
        message_ =
            fmt::format("Urządzenie nie przygotowało raportu w ciągu {} s: przerwano odczyt.",
                        waitLimitMs_ / 1000);
        state_ = TState::Done;
      }
      return;
    case TChunkStatus::Nothing:
      state_ = TState::Done;
      message_ = "Urządzenie nie przysłało raportu.";
      return;
  }
}

// Each pass checks for cancellation, sends the status query and pauses while bit 17 of the status
// word is set. An empty answer counts as busy. A bad frame or checksum throws at once instead of
// being asked for again.
void TReportRun::WaitForReport() {
  for (;;) {
    if (Cancelled()) {
      throw protocol::EKestraError("Odczyt raportu przerwany.");
    }
    runner_.SendQuery("\x1a", 0, controller::TChannel::Main);
    // Reads through the controller directly rather than through runner_.ReadAnswer.
    const ByteString answer = kx_.ReceiveAnswer("\x1b\\", 1024, controller::TChannel::Main, false);
    bool busy = true;
    if (!answer.empty()) {
      if (!IsFramed(answer)) {
        throw protocol::EInvalidPacketFrame("Odebrany pakiet " + ShortAnswerText(answer) +
                                            " ma nieprawidłową ramkę.");
      }
      ByteString body = StripFrame(answer);
      if (!VerifyChecksum(body)) {
        throw protocol::EInvalidPacketCRC("Odebrany pakiet " + ShortAnswerText(body) +
                                          " ma nieprawidłową sumę kontrolną.");
      }
      body.resize(body.size() - 2);
      const std::size_t at = body.find("@s");
      // The status fields follow "@s". Without it, pos starts at the end, the field comes out
      // empty and the hex check below throws EConvertError.
      std::size_t pos = at == ByteString::npos ? body.size() : at + 2;
      std::string field;
      // Keeps the fourth ';'-separated field. Each pass takes the text up to the next ';' (or to
      // the end) and moves past it. Example: "@s1;2;3;20000;7" gives "20000".
      for (int i = 0; i < 4; ++i) {
        const std::size_t end = body.find(';', pos);
        field = pos < body.size() ? body.substr(pos, end == ByteString::npos ? end : end - pos)
                                  : std::string();
        pos = end == ByteString::npos ? body.size() : end + 1;
      }
      unsigned long word = 0;
      if (field.empty() || field.size() > 8 ||
          field.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        throw protocol::EConvertError("Invalid hex string (" + field + ")");
      }
      word = std::stoul(field, nullptr, 16);
      // Example: "20000" is 0x20000, exactly bit 17, so the printer is busy. "0" means the wait
      // ends.
      busy = (word & (1ul << 17)) != 0;
    }
    if (!busy) {
      return;
    }
    Step();
    Pause();
    if (WaitedTooLong()) {
      throw protocol::EKestraError(fmt::format(
          "Urządzenie nie odpowiada lub nie przygotowało raportu w ciągu {} s: przerwano odczyt.",
          waitLimitMs_ / 1000));
    }
  }
}

// The first request goes out under the short timeout. The status wait runs only when the first
// answer asks for more, and only then do the chunk requests get the longer timeout.
TValues TReportRun::Run() {
  runner_.PrepareQueries();
  device::TAnswerTimeoutScope timeout(kx_, kFirstTimeoutMs);
  Progress(0);
  Exchange(controller::TReportPhase::First);
  // A first answer that leaves Done (nothing sent, a problem, or a whole report in one chunk)
  // skips the wait and the loop.
  if (state_ == TState::More) {
    WaitForReport();
    kx_.SetAnswerTimeout(kChunkTimeoutMs);
    while (state_ != TState::Done) {
      if (Cancelled()) {
        throw protocol::EKestraError("Odczyt raportu przerwany.");
      }
      Exchange(state_ == TState::Repeat ? controller::TReportPhase::Repeat
                                        : controller::TReportPhase::Next);
    }
  } else if (state_ == TState::Repeat) {
    // A bad first answer is not repeated; the run ends with this message.
    message_ = "Urządzenie przysłało uszkodzony pakiet.";
  }
  // The result always carries these three keys, with empty text where there is no data.
  TValues out = {{"Message", message_}, {"Json", ""}, {"Picture", ""}};
  if (!complete_) {
    if (out["Message"].empty()) {
      out["Message"] = "Urządzenie nie przysłało raportu.";
    }
    return out;
  }
  if (auto problem = assembly_.CheckComplete()) {
    out["Message"] = *problem;
    return out;
  }
  const auto bytes = kestra::ecopy::DecodeReportBase64(assembly_.Text());
  if (!bytes) {
    out["Message"] = "Dane raportu nie są poprawnym tekstem base64.";
    return out;
  }
  Progress(100);
  // The format number comes from the assembly. 0 is checked as PNG and passed on, 1 is a record
  // stream drawn to PNG, and 2 is JSON made readable.
  switch (assembly_.Format()) {
    case 0:
      if (!kestra::ecopy::IsPngFile(*bytes)) {
        out["Message"] = "Dane raportu nie są obrazem PNG.";
        return out;
      }
      out["Picture"] = protocol::Base64Encode(*bytes);
      out["Message"] = fmt::format("Odczytano raport: obraz PNG, {} bajtów.", bytes->size());
      return out;
    case 1: {
      const auto drawn = kestra::ecopy::RenderRecordStream(*bytes);
      if (drawn.kind != kestra::ecopy::TRenderOutcome::Kind::Png) {
        out["Message"] = drawn.message;
        return out;
      }
      out["Picture"] = protocol::Base64Encode(drawn.png);
      out["Message"] = fmt::format("Odczytano raport: wydruk, {} bajtów zapisów.", bytes->size());
      return out;
    }
    case 2: {
      std::string error;
      const auto json = kestra::ecopy::PrettyJson(*bytes, &error);
      if (!json) {
        out["Message"] = error;
        return out;
      }
      out["Json"] = *json;
      out["Message"] = fmt::format("Odczytano raport: dane JSON, {} bajtów.", bytes->size());
      return out;
    }
    default:
      out["Message"] = fmt::format("Nieznany format danych raportu: {}.", assembly_.Format());
      return out;
  }
}

}  // namespace

int ReportSelector(const TValues& v) {
  // Example: type 7 with RecordTypes "1010" sets bits 0 and 2, giving 5. Only the first four
  // characters count, and anything but '1' is unticked. Type 6 gives the event kind, with negative
  // values becoming 0. Other types give 0.
  const int type = Number(v, "ReportType", 8);
  if (type == 6) {
    return std::max(0, Number(v, "EventType", 0));
  }
  if (type == 7 || type == 8) {
    const std::string ticks = Value(v, "RecordTypes");
    int sum = 0;
    for (std::size_t i = 0; i < ticks.size() && i < 4; ++i) {
      if (ticks[i] == '1') {
        sum |= 1 << i;
      }
    }
    return sum;
  }
  return 0;
}

std::vector<std::string> DataFormatsOf(const TValues& v) {
  std::vector<std::string> formats = {"Wizualizacja w formacie PNG",
                                      "Wizualizacja w postaci danych tekstowych"};
  // Types 0 to 5 offer three formats and types 6 to 8 only the first two, which bounds DataFormat
  // in PeriodicReportRequest.
  if (Number(v, "ReportType", 8) <= 5) {
    formats.emplace_back("Dane w formacie JSON");
  }
  return formats;
}

controller::TPeriodicReportRequest PeriodicReportRequest(const TValues& v) {
  controller::TPeriodicReportRequest r;
  r.reportType = std::clamp(Number(v, "ReportType", 8), 0, 8);
  r.selector = ReportSelector(v);
  // A missing MaxDataSize defaults to -1 and so is refused below.
  const int kb = Number(v, "MaxDataSize", -1);
  if (kb < 1 || kb > 32) {
    throw protocol::EKestraError(
        "Maksymalny rozmiar danych w jednym pakiecie musi być liczbą od 1 do 32.");
  }
  r.maxKb = std::to_string(kb);
  // Example: DataFormat 2 with report type 7 becomes 1, since that type offers only two formats.
  r.dataFormat =
      std::clamp(Number(v, "DataFormat", 0), 0, static_cast<int>(DataFormatsOf(v).size()) - 1);
  // Any RangeType other than 1 means a range of dates.
  r.rangeType = Number(v, "RangeType", 0) == 1 ? 1 : 0;
  if (r.rangeType == 0) {
    // Dates are cut to their first 10 characters after trimming, and a shorter entry is refused.
    r.from = Trimmed(v, "FromDate").substr(0, 10);
    r.to = Trimmed(v, "ToDate").substr(0, 10);
    if (r.from.size() != 10 || r.to.size() != 10) {
      throw protocol::EKestraError("Podaj daty zakresu raportu.");
    }
  } else {
    r.from = Trimmed(v, "FromNumber");
    r.to = Trimmed(v, "ToNumber");
    if (!Digits(r.from) || !Digits(r.to)) {
      throw protocol::EKestraError("Numery raportów dobowych muszą być liczbami.");
    }
  }
  return r;
}

void SaveReportResult(const std::string& fileName, const std::string& json, const ByteString& png) {
  // JSON text wins when both are given and is written unchanged. Otherwise the PNG bytes are
  // decoded and exported in the format the file's extension names.
  if (!json.empty()) {
    rendering::WriteFileAtomically(
        fileName, std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
    return;
  }
  if (png.empty()) {
    throw protocol::EKestraError("Nie ma czego zapisać: raport nie został odczytany.");
  }
  const auto canvas = rendering::DecodePng(
      std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  if (rendering::ExportPrintout(canvas, fileName) != rendering::TExportResult::kWritten) {
    throw protocol::EKestraError(
        "Nieobsługiwane rozszerzenie pliku: wybierz .pdf, .png, .jpg lub .bmp.");
  }
}

TValues ReadPeriodicReport(TPageRunner& runner, controller::TKX400& kx, const TValues& values,
                           const TReportReadHooks& hooks) {
  TValues out = TReportRun(runner, kx, values, hooks).Run();
  const std::string saveAs = Trimmed(values, "SaveAs");
  // The file is written only when "SaveAs" is not blank and the run produced JSON or a picture. A
  // picture that does not decode from base64 reaches SaveReportResult as empty bytes and raises
  // there.
  if (!saveAs.empty() && (!out["Json"].empty() || !out["Picture"].empty())) {
    const auto png = out["Picture"].empty() ? std::optional<ByteString>(ByteString())
                                            : protocol::Base64Decode(out["Picture"]);
    SaveReportResult(saveAs, out["Json"], png.value_or(ByteString()));
    out["Message"] += " Zapisano do pliku " + saveAs + ".";
  }
  return out;
}

}  // namespace kestra::frames::ecopy
