// Copyright (c) 2026 Kestra workbench developers.
#include "frames/header_check.h"

#include "controller/command_builders_headers.h"
#include "controller/kx400.h"
#include "frames/answer_checks.h"
#include "frames/headers_model.h"
#include "frames/page_runner.h"

namespace kestra::frames {

std::optional<std::string> CheckPrinterHeader(controller::TKX400& kx) {
  TPageRunner runner(kx);
  runner.PrepareQueries();
  // The query is sent and its answer read on the main channel; an empty answer is returned as a
  // message rather than thrown, so the caller gets the same kind of result as for a header that
  // fails its check.
  runner.SendQuery(controller::StructuredHeaderQuery(), 3, controller::TChannel::Main);
  const ByteString answer = runner.ReadAnswer(controller::TChannel::Main);
  if (answer.empty())
    return std::string("Odczyt danych z urządzenia nie powiódł się.");
  // Only these four exception types become the returned message: header content, header format,
  // packet frame and packet CRC errors. Any other exception, such as a controller link failure,
  // reaches the caller.
  try {
    const ByteString body = CheckedAnswer(answer);
    ValidateReadPrintoutHeader(ParsePrintoutHeader(body, kx.Options().characterSet));
  } catch (const EPrintoutHeaderError& e) {
    return std::string(e.what());
  } catch (const EPrintoutHeaderFormat& e) {
    return std::string(e.what());
  } catch (const protocol::EInvalidPacketFrame& e) {
    return std::string(e.what());
  } catch (const protocol::EInvalidPacketCRC& e) {
    return std::string(e.what());
  }
  // No exception and a non-empty answer: the stored header passed validation.
  return std::nullopt;
}

}  // namespace kestra::frames
