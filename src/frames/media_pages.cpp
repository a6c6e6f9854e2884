// Copyright (c) 2026 Kestra workbench developers.
// The customer display pages: animations, adverts, play lists and the graphic display.
#include "frames/media_pages.h"

#include <filesystem>
#include <fstream>

#include "frames/answer_checks.h"
#include "frames/page_families.h"
#include "frames/page_runner.h"
#include "graphics/picture_file.h"
#include "protocol/code_page.h"

namespace kestra::frames {

namespace {

using controller::TAnimationAction;

// The labels that upload in RunAnimationOperation passes to progress.stage, while the file is read
// and while its blocks are sent.
const char* const kUploadStage = "Wysyłanie danych...";
const char* const kPrepareStage = "Przygotowywanie danych...";

// A missing key reads as an empty string, so callers test for emptiness instead.
std::string Value(const TValues& values, const std::string& name) {
  const auto it = values.find(name);
  return it == values.end() ? std::string() : it->second;
}

// std::stoi takes leading digits, so "12abc" gives 12. Empty or non-numeric text, and numbers out
// of int range, throw and give the fallback.
int Number(const TValues& values, const std::string& name, int fallback = 0) {
  try {
    return std::stoi(Value(values, name));
  } catch (const std::exception&) {
    return fallback;
  }
}

// The combo index is cast straight to the enum, so any value from 0 to DeleteAll is accepted. A
// missing or unreadable ActionType means 1.
TAnimationOperation Operation(const TValues& values) {
  const int item = Number(values, "ActionType", 1);
  if (item < 0 || item > static_cast<int>(TAnimationOperation::DeleteAll))
    throw EMediaError("Nieznana operacja na animacjach.");
  return static_cast<TAnimationOperation>(item);
}

// The file's animation name; the operations on the file need one.
std::string FileAnimationName(const TValues& values) {
  const std::string path = Value(values, "FileName");
  if (path.empty())
    throw EMediaError("Nie wybrano pliku animacji.");
  return AnimationName(path);
}

// The list name arrives as UTF-8 and is converted to Windows-1250, the same as AnimationName
// converts file names.
std::string ListedAnimationName(const TValues& values) {
  const std::string name = Value(values, "ListName");
  if (name.empty())
    throw EMediaError("Nie wybrano animacji z listy.");
  return protocol::Utf8ToWindows1250(name);
}

// A function-local static created on first use. SetMonoPictureLoader assigns into it and
// MonoPictureLoader hands out a reference to it.
TMonoPictureLoader& Loader() {
  static TMonoPictureLoader loader;
  return loader;
}

// Without the window's loader (kestra-cli) the picture comes through the picture file rules of
// the graphic pages: the extension decides the format, transparent dots lie on white. A dot is
// black when its grey level (the window's weights) is below the middle.
controller::TMonoPicture LoadMonoPictureFile(const std::string& path) {
  graphics::TPicture picture;
  std::string error;
  if (!graphics::LoadPicture(picture, path, &error))
    throw EMediaError(error.empty() ? "Nie można wczytać obrazu " + path + "." : error);
  controller::TMonoPicture mono;
  mono.width = picture.image.width;
  mono.height = picture.image.height;
  // Dots are stored row by row, top to bottom and left to right within a row, one entry per pixel.
  mono.dots.reserve(static_cast<std::size_t>(mono.width) * mono.height);
  for (int y = 0; y < mono.height; ++y) {
    for (int x = 0; x < mono.width; ++x) {
      const std::uint8_t* bgr = picture.image.Dot(x, y);
      // The image's bytes are in blue, green, red order, with weights 5, 16 and 11 out of 32. Pure
      // red (0,0,255) gives 87 and is black; a grey of 128 on every channel gives 128 and stays
      // white.
      mono.dots.push_back((bgr[2] * 11 + bgr[1] * 16 + bgr[0] * 5) / 32 < 128);
    }
  }
  return mono;
}

}  // namespace

// The index of an item is the operation value that Operation casts, so the order of these twelve
// texts has to follow the enum.
std::vector<std::string> AnimationOperationItems() {
  const std::string field = "w polu \"Plik\"";
  return {
      "Zaprogramuj animację wybraną " + field, "Zaprogramuj i uaktywnij animację wybraną " + field,
      "Uaktywnij animację wybraną " + field,   "Pobierz CRC animacji wybranej " + field,
      "Usuń animację wybraną " + field,        "Pobierz listę animacji",
      "Uaktywnij animację wybraną na liście",  "Pobierz CRC animacji wybranej na liście",
      "Usuń animację wybraną na liście",       "Pobierz nazwę aktywnej animacji",
      "Wyłącz pokazywanie animacji",           "Usuń wszystkie animacje"};
}

// These four operations read an answer from the printer (both CRC queries, the list and the active
// name). The rest only send.
bool AnimationOperationReads(TAnimationOperation op) {
  return op == TAnimationOperation::FileCrc || op == TAnimationOperation::List ||
         op == TAnimationOperation::ListedCrc || op == TAnimationOperation::ActiveName;
}

// u8path reads the path as UTF-8. The error_code overloads report a missing or unreadable file
// through ec instead of throwing.
ByteString ReadAnimationFile(const std::string& pathUtf8) {
  const std::filesystem::path path = std::filesystem::u8path(pathUtf8);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || !std::filesystem::is_regular_file(path, ec))
    throw EMediaError("Nie można otworzyć pliku " + pathUtf8 + ".");
  // The size is checked before any memory is allocated. The message states the limit in whole
  // megabytes.
  if (size > kMaxAnimationFile)
    throw EMediaError("Plik " + pathUtf8 + " jest za duży na animację (największy to " +
                      std::to_string(kMaxAnimationFile / (1024 * 1024)) + " MB).");
  std::ifstream in(path, std::ios::binary);
  // The buffer is exactly the size reported. If the file is shorter at read time, the read fails
  // and raises the error below.
  ByteString bytes(static_cast<std::size_t>(size), '\0');
  if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    throw EMediaError("Nie można odczytać pliku " + pathUtf8 + ".");
  return bytes;
}

// Only the last path component names the animation on the printer. It is converted to
// Windows-1250.
std::string AnimationName(const std::string& pathUtf8) {
  const std::filesystem::path path = std::filesystem::u8path(pathUtf8);
  const std::u8string name = path.filename().u8string();
  return protocol::Utf8ToWindows1250(std::string(name.begin(), name.end()));
}

// Builds the same commands as RunAnimationOperation, but all at once, without waiting for the
// printer between them. A missing file or list name throws before anything is returned.
TPackets AnimationOperationPackets(const TValues& values, const controller::TDocumentOptions& o) {
  TPackets out;
  auto add = [&out](const controller::TCommand& c) { out.push_back(c.body); };
  // Reads the file named in FileName again and adds every upload block it produces, in order.
  auto upload = [&](const std::string& name) {
    for (const auto& block :
         controller::AnimationUpload(o, name, ReadAnimationFile(Value(values, "FileName"))))
      add(block);
  };
  switch (Operation(values)) {
    // Animations are stopped before the upload starts.
    case TAnimationOperation::ProgramFile:
      add(controller::StopAnimations());
      upload(FileAnimationName(values));
      break;
    case TAnimationOperation::ProgramAndActivateFile: {
      // The name is taken first, so an empty FileName throws before any command is queued.
      const std::string name = FileAnimationName(values);
      add(controller::StopAnimations());
      upload(name);
      add(controller::AnimationCommand(o, TAnimationAction::Activate, name));
      break;
    }
    case TAnimationOperation::ActivateFile:
      add(controller::AnimationCommand(o, TAnimationAction::Activate, FileAnimationName(values)));
      break;
    case TAnimationOperation::FileCrc:
      add(controller::AnimationCommand(o, TAnimationAction::Crc, FileAnimationName(values)));
      break;
    case TAnimationOperation::DeleteFile:
      add(controller::StopAnimations());
      add(controller::AnimationCommand(o, TAnimationAction::Delete, FileAnimationName(values)));
      break;
    case TAnimationOperation::List:
      add(controller::AnimationCommand(o, TAnimationAction::List));
      break;
    case TAnimationOperation::ActivateListed:
      add(controller::AnimationCommand(o, TAnimationAction::Activate, ListedAnimationName(values)));
      break;
    case TAnimationOperation::ListedCrc:
      add(controller::AnimationCommand(o, TAnimationAction::Crc, ListedAnimationName(values)));
      break;
    // A list query follows the delete so that the answer shows what is left.
    case TAnimationOperation::DeleteListed:
      add(controller::StopAnimations());
      add(controller::AnimationCommand(o, TAnimationAction::Delete, ListedAnimationName(values)));
      add(controller::AnimationCommand(o, TAnimationAction::List));
      break;
    case TAnimationOperation::ActiveName:
      add(controller::ActiveAnimationQuery());
      break;
    case TAnimationOperation::Stop:
      add(controller::StopAnimations());
      break;
    case TAnimationOperation::DeleteAll:
      add(controller::AnimationCommand(o, TAnimationAction::DeleteAll));
      break;
  }
  return out;
}

// Takes the text after "@A" up to the carriage return, or to the end, and splits it at ';',
// skipping empty names. "@Aone;two;;\r" gives one and two.
std::vector<std::string> ParseAnimationList(const ByteString& answer) {
  std::vector<std::string> names;
  const auto at = answer.find("@A");
  if (at == ByteString::npos)
    return names;
  const auto end = answer.find('\r', at);
  const std::string list =
      answer.substr(at + 2, end == ByteString::npos ? ByteString::npos : end - at - 2);
  std::size_t start = 0;
  while (start < list.size()) {
    const auto semicolon = list.find(';', start);
    const std::string name = list.substr(start, semicolon - start);
    if (!name.empty())
      names.push_back(name);
    if (semicolon == std::string::npos)
      break;
    start = semicolon + 1;
  }
  return names;
}

// The text after "@A" up to the first '/', or to the end. "@A1234/x" gives "1234"; an answer
// without "@A" gives empty.
std::string ParseAnimationField(const ByteString& answer) {
  const auto at = answer.find("@A");
  if (at == ByteString::npos)
    return {};
  const auto end = answer.find('/', at);
  return answer.substr(at + 2, end == ByteString::npos ? ByteString::npos : end - at - 2);
}

// Sends the chosen operation one command at a time, stopping a sequence as soon as a step fails.
// Whatever it reads is returned as output values for the page.
TValues RunAnimationOperation(TPageRunner& runner, controller::TKX400& kx, const TValues& values,
                              const TAnimationProgress& progress) {
  const controller::TDocumentOptions& o = kx.Options();
  auto stage = [&progress](const std::string& text) {
    if (progress.stage)
      progress.stage(text);
  };
  // Each command's verdict before the next: a refused block ends the upload with the
  // printer's own reason.
  auto send = [&runner, &kx](const controller::TCommand& c) {
    runner.SendAll({c.body}, c.flags, false);
    // In a dry run the sequence goes on even when no send result was recorded.
    if (!kx.LastSendResult() && !kx.DryRun())
      return false;  // Esc broke the transfer
    runner.CheckPrinterStatus();
    return true;
  };
  // Prepares the runner for queries, sends on the main channel and passes the answer through
  // CheckedAnswer before it is parsed.
  auto ask = [&runner](const controller::TCommand& c) {
    runner.PrepareQueries();
    runner.SendQuery(c.body, c.flags, controller::TChannel::Main);
    return CheckedAnswer(runner.ReadAnswer(controller::TChannel::Main));
  };
  TValues out;
  // Fills exactly kAnimationListRows rows. Names past the last row are dropped, unused rows are
  // blanked and every CRC cell is cleared.
  auto showList = [&out](const std::vector<std::string>& names) {
    out["AnimationList"] = "";
    for (int row = 1; row <= kAnimationListRows; ++row) {
      const std::size_t i = static_cast<std::size_t>(row - 1);
      out[GridKey("AnimationList", row, 0)] =
          i < names.size() ? protocol::Windows1250ToUtf8(names[i]) : std::string();
      out[GridKey("AnimationList", row, 1)] = "";
    }
  };
  // progress.sent gets the bytes already sent before each block and the full size at the end, with
  // the count capped at the file size. A 2500-byte file with 1024-byte blocks reports 0, 1024,
  // 2048 and then 2500.
  auto upload = [&](const std::string& name) {
    stage(kPrepareStage);
    const ByteString file = ReadAnimationFile(Value(values, "FileName"));
    const auto blocks = controller::AnimationUpload(o, name, file);
    stage(kUploadStage);
    std::size_t sent = 0;
    for (const auto& block : blocks) {
      if (progress.sent)
        progress.sent(sent, file.size());
      // Clears the stage text and returns false, so the caller skips the activate step.
      if (!send(block)) {
        stage("");
        return false;
      }
      sent = std::min(file.size(), sent + controller::kAnimationBlockBytes);
    }
    if (progress.sent)
      progress.sent(file.size(), file.size());
    stage("");
    return true;
  };
  // Matches rows by the UTF-8 name in the grid as the page sent it, not in the grid this call is
  // building.
  auto crc = [&](const std::string& name) {
    const std::string value =
        ParseAnimationField(ask(controller::AnimationCommand(o, TAnimationAction::Crc, name)));
    out["Crc"] = value;
    // The listed animation's row shows its CRC too.
    const std::string shown = protocol::Windows1250ToUtf8(name);
    for (int row = 1; row <= kAnimationListRows; ++row)
      if (Value(values, GridKey("AnimationList", row, 0)) == shown)
        out[GridKey("AnimationList", row, 1)] = value;
  };
  switch (Operation(values)) {
    case TAnimationOperation::ProgramFile: {
      const std::string name = FileAnimationName(values);
      // The upload runs only when the stop command went through.
      if (send(controller::StopAnimations()))
        upload(name);
      break;
    }
    case TAnimationOperation::ProgramAndActivateFile: {
      const std::string name = FileAnimationName(values);
      // Activation follows only when the stop and every upload block succeeded.
      if (send(controller::StopAnimations()) && upload(name))
        send(controller::AnimationCommand(o, TAnimationAction::Activate, name));
      break;
    }
    case TAnimationOperation::ActivateFile:
      send(controller::AnimationCommand(o, TAnimationAction::Activate, FileAnimationName(values)));
      break;
    case TAnimationOperation::FileCrc:
      crc(FileAnimationName(values));
      break;
    case TAnimationOperation::DeleteFile: {
      const std::string name = FileAnimationName(values);
      if (send(controller::StopAnimations()))
        send(controller::AnimationCommand(o, TAnimationAction::Delete, name));
      break;
    }
    case TAnimationOperation::List:
      showList(ParseAnimationList(ask(controller::AnimationCommand(o, TAnimationAction::List))));
      break;
    case TAnimationOperation::ActivateListed:
      send(
          controller::AnimationCommand(o, TAnimationAction::Activate, ListedAnimationName(values)));
      break;
    case TAnimationOperation::ListedCrc:
      crc(ListedAnimationName(values));
      break;
    case TAnimationOperation::DeleteListed: {
      const std::string name = ListedAnimationName(values);
      // The list is asked for again only after both the stop and the delete succeeded.
      if (send(controller::StopAnimations()) &&
          send(controller::AnimationCommand(o, TAnimationAction::Delete, name)))
        showList(ParseAnimationList(ask(controller::AnimationCommand(o, TAnimationAction::List))));
      break;
    }
    case TAnimationOperation::ActiveName:
      // The answer field is Windows-1250 and is converted back to UTF-8 for the page.
      out["ActiveName"] =
          protocol::Windows1250ToUtf8(ParseAnimationField(ask(controller::ActiveAnimationQuery())));
      break;
    case TAnimationOperation::Stop:
      send(controller::StopAnimations());
      break;
    case TAnimationOperation::DeleteAll:
      send(controller::AnimationCommand(o, TAnimationAction::DeleteAll));
      break;
  }
  return out;
}

// Replaces the shared loader. While it stays empty, the graphic display page loads pictures with
// LoadMonoPictureFile.
void SetMonoPictureLoader(TMonoPictureLoader loader) {
  Loader() = std::move(loader);
}

const TMonoPictureLoader& MonoPictureLoader() {
  return Loader();
}

// Registers two pages: the animation page, with a builder and a step-by-step sender, and the
// graphic display page, with a builder only.
void AppendMediaPages(std::vector<TPageSpec>& pages) {
  TPageSpec animation = DeclarePage(kAnimationPage, "TS003ProgramowanieAnimacji", "TAnimationFrame",
                                    "Programowanie animacji");
  animation.inputs = {
      {TInputKind::Combo, "ActionType", "Operacja", "1", AnimationOperationItems()},
      {TInputKind::Edit, "FileName", "Plik", ""},
      {TInputKind::Edit, "ListName", "Animacja z listy", ""},
      TInputSpec::Grid("AnimationList", "Animacje w drukarce", {" Animacja", " CRC"},
                       kAnimationListRows),
      {TInputKind::Output, "Crc", "CRC", ""},
      {TInputKind::Output, "ActiveName", "Aktywna animacja", ""},
  };
  animation.build = AnimationOperationPackets;
  animation.send = [](TPageRunner& runner, controller::TKX400& kx, const TValues& values) {
    return RunAnimationOperation(runner, kx, values);
  };
  pages.push_back(animation);

  TPageSpec display = DeclarePage(kGraphicDisplayPage, "TS117WyswietlaczGraficzny",
                                  "TGraphicDisplayFrame", "Wyświetlacz graficzny");
  display.inputs = {
      {TInputKind::Combo,
       "ActionType",
       "Operacja",
       "0",
       {"Wyświetlenie tekstu", "Przełączenie wyświetlacza w tryb kasowy",
        "Wyświetlenie grafiki wysyłanej heksadecymalnie",
        "Wyświetlenie grafiki wysyłanej jako base64"}},
      {TInputKind::Edit, "Line1", "Linia 1", "Pierwsza linia"},
      {TInputKind::Check, "Inverse1", "Pierwsza linia w negatywie", "0"},
      {TInputKind::Edit, "Line2", "Linia 2", "Druga linia"},
      {TInputKind::Check, "Inverse2", "Druga linia w negatywie", "0"},
      {TInputKind::Edit, "Line3", "Linia 3", "Trzecia linia"},
      {TInputKind::Check, "Inverse3", "Trzecia linia w negatywie", "0"},
      {TInputKind::Edit, "Line4", "Linia 4", "Czwarta linia"},
      {TInputKind::Check, "Inverse4", "Czwarta linia w negatywie", "0"},
      {TInputKind::Edit, "FileName", "Plik", ""},
  };
  // A missing ActionType reads as 0, so it falls into the text case.
  display.build = [](const TValues& v, const controller::TDocumentOptions& o) -> TPackets {
    switch (Number(v, "ActionType")) {
      case 0: {
        unsigned mask = 0;
        std::vector<std::string> lines;
        for (int k = 1; k <= 4; ++k) {
          if (Value(v, "Inverse" + std::to_string(k)) == "1")
            mask |= 1u << (k - 1);
          lines.push_back(protocol::Utf8ToWindows1250(Value(v, "Line" + std::to_string(k))));
        }
        return {controller::GraphicDisplayText(o, mask, lines).body};
      }
      case 1:
        return {controller::GraphicDisplayCashMode().body};
      case 2:
      // Both picture operations load the same file. Only ActionType 3 sets the second argument,
      // the base64 item in the combo.
      case 3: {
        const std::string path = Value(v, "FileName");
        if (path.empty())
          throw EMediaError("Nie wybrano pliku z grafiką.");
        // The installed loader is used when there is one, otherwise the picture file rules.
        const auto picture =
            MonoPictureLoader() ? MonoPictureLoader()(path) : LoadMonoPictureFile(path);
        return {controller::GraphicDisplayPicture(controller::GraphicDisplayBytes(picture),
                                                  Number(v, "ActionType") == 3)
                    .body};
      }
      default:
        throw EMediaError("Nieznana operacja na wyświetlaczu.");
    }
  };
  // Status is checked for the display page too.
  display.checkStatus = true;
  pages.push_back(display);
}

}  // namespace kestra::frames
