// Copyright (c) 2026 Kestra workbench developers.
// Fuzzes the readers of the files a person opens: each fuzzer built from this
// file (kFuzzReader names the reader) feeds one reader damaged and foreign
// files and checks what always holds, so that every reader has its own corpus
// and its own count of executions. A reader may refuse a file with its own
// error; a crash, another exception or a hang is a find.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "documents/animation_project.h"
#include "documents/generator_file.h"
#include "documents/ini_document.h"
#include "documents/invoice_file.h"
#include "documents/pharmacy_file.h"
#include "documents/receipt_file.h"
#include "emulator/printer_model.h"
#include "frames/headers_model.h"
#include "frames/parameters_builders.h"
#include "frames/reports_builders.h"
#include "protocol/errors.h"
#include "sequences/operation_file.h"
#include "sequences/sequence_list.h"

// Defined by each fuzzer (fuzz/documents/CMakeLists.txt).
extern const char kFuzzReader[];

using namespace kestra;
using namespace kestra::documents;

namespace {

void Require(bool condition) {
  if (!condition)
    std::abort();
}

template <class F>
void Refusable(F f) {
  try {
    f();
  } catch (const protocol::EKestraError&) {
  }
}

// A scratch folder of this process, for the readers that take a path.
std::filesystem::path ScratchPath() {
  return std::filesystem::temp_directory_path() /
         ("kestra-file-fuzz-" + std::to_string(::getpid()));
}

const std::filesystem::path& Scratch() {
  static const std::filesystem::path folder = [] {
    const auto p = ScratchPath();
    std::filesystem::create_directories(p);
    // libFuzzer ends a run with exit(): the folder goes with it.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchPath(), ignored);
    });
    return p;
  }();
  return folder;
}

std::string AsFile(std::string_view bytes, const std::string& name = "input") {
  const std::string path = (Scratch() / name).string();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

TIniDocument Ini(std::string_view bytes) {
  TIniDocument ini;
  ini.LoadFromBytes(bytes);
  // A document saved and loaded keeps its own bytes.
  const std::string first = ini.ToBytes();
  TIniDocument copy;
  copy.LoadFromBytes(first);
  Require(copy.ToBytes() == first);
  return ini;
}

void Receipt(std::string_view bytes) {
  const int version = bytes.size() % 2;
  const TReceiptFileRead receipt = ReadReceipt(Ini(bytes), version);
  // Whatever was read, once written, reads back as itself: the file the
  // editor saves is the receipt it shows. (The first read may fill in what the
  // file left to the window, so the property holds from the second read on.)
  auto roundTrip = [&](const TReceiptDocument& document) {
    TIniDocument written;
    WriteReceipt(written, document);
    TIniDocument reloaded;
    reloaded.LoadFromBytes(written.ToBytes());
    return ReadReceipt(reloaded, version).document;
  };
  const TReceiptDocument second = roundTrip(receipt.document);
  Require(roundTrip(second) == second);
}

void Invoice(std::string_view bytes) {
  const TInvoiceFileRead read = ReadInvoice(Ini(bytes), {});
  TIniDocument written;
  WriteInvoice(written, read.values);
}

void Pharmacy(std::string_view bytes) {
  const TPharmacyFileRead read = ReadPharmacy(Ini(bytes));
  TIniDocument written;
  WritePharmacy(written, read.document);
}

void Generator(std::string_view bytes) {
  ReadGenerator(Ini(bytes));
}

// "opr": whatever was read before a damaged record, written again, reads back
// whole and the same.
void Operations(std::string_view bytes) {
  const sequences::TOperationsRead operations = sequences::OperationsFromBytes(bytes);
  const std::string written = sequences::OperationsToBytes(operations.operations);
  const sequences::TOperationsRead again = sequences::OperationsFromBytes(written);
  Require(again.complete);
  Require(sequences::OperationsToBytes(again.operations) == written);
}

// "lpr": a list read is a list that writes and reads back as itself.
void SequenceList(std::string_view bytes) {
  if (const auto steps = sequences::StepsFromXml(bytes)) {
    const auto back = sequences::StepsFromXml(sequences::StepsToXml(*steps));
    Require(back.has_value() && *back == *steps);
  }
  Refusable([&] { sequences::ReadSequenceList(AsFile(bytes)); });
}

// "cfg": the parameters file; what it set saves and loads back the same.
void Parameters(std::string_view bytes) {
  frames::TParameterRows rows = frames::DefaultParameterRows();
  bool loaded = false;
  Refusable([&] {
    frames::LoadParametersFile(AsFile(bytes), rows);
    loaded = true;
  });
  if (!loaded)
    return;
  const std::string saved = (Scratch() / "saved.cfg").string();
  frames::SaveParametersFile(saved, rows);
  frames::TParameterRows again = frames::DefaultParameterRows();
  frames::LoadParametersFile(saved, again);
  Require(again.size() == rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    Require(again[i].marked == rows[i].marked && again[i].shown == rows[i].shown);
}

// The printout file (".dwn") of the reports pages.
void Printout(std::string_view bytes) {
  frames::TValues printout;
  Refusable([&] { frames::LoadPrintoutFile(AsFile(bytes), printout); });
}

// The header file: one line, the send command in control-character notation.
void HeaderFile(std::string_view bytes) {
  for (auto set : {protocol::CharacterSet::Mazovia, protocol::CharacterSet::Windows1250}) {
    Refusable([&] { frames::ParsePrintoutHeaderFileLine(std::string(bytes), set); });
  }
}

// The advert project folder: the input is the first object's process file,
// beside a picture file so that the reader takes the slot.
void AdvertProject(std::string_view bytes) {
  const std::filesystem::path folder = Scratch() / "advert";
  std::filesystem::create_directories(folder);
  AsFile(bytes, "advert/" + AnimationProcessFile({}, 1).filename().string());
  AsFile("BM", "advert/" + AnimationPictureFile({}, 1).filename().string());
  const auto objects = ReadAnimationProject(folder);
  Require(!objects.empty() && objects.size() <= static_cast<std::size_t>(kAnimationSlots));
  for (const TAnimationObject& o : objects)
    Require(o.processCount >= 0);
}

// The emulator's state file: a refused file leaves the state as it was; an
// accepted one saves and reads back as itself.
void StateFile(std::string_view bytes) {
  auto clock = [] { return std::time_t{1800000000}; };
  emulator::TPrinterModel model(clock);
  const std::string before = model.SaveStateJson();
  try {
    model.LoadStateJson(std::string(bytes));
  } catch (const std::runtime_error&) {
    Require(model.SaveStateJson() == before);
    return;
  }
  const std::string saved = model.SaveStateJson();
  emulator::TPrinterModel again(clock);
  again.LoadStateJson(saved);
  Require(again.SaveStateJson() == saved);
}

using TReader = void (*)(std::string_view);

TReader Chosen() {
  const std::string_view name = kFuzzReader;
  const struct {
    std::string_view name;
    TReader reader;
  } readers[] = {
      {"receipt", Receipt},      {"invoice", Invoice},   {"pharmacy", Pharmacy},
      {"generator", Generator},  {"opr", Operations},    {"lpr", SequenceList},
      {"cfg", Parameters},       {"printout", Printout}, {"header", HeaderFile},
      {"advert", AdvertProject}, {"state", StateFile},
  };
  for (const auto& r : readers)
    if (r.name == name)
      return r.reader;
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TReader reader = Chosen();
  reader(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
