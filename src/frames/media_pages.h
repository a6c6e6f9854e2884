// Copyright (c) 2026 Kestra workbench developers.
// The customer display pages without a window: the animation page's actions (uploads in blocks
// with their progress, the stored animations list) and the graphic display page's commands.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "controller/command_builders_media.h"
#include "frames/page_definition.h"
#include "protocol/errors.h"

namespace kestra::frames {

// A file or picture the customer display pages cannot use; the message says why.
KESTRA_DECLARE_ERROR(EMediaError, protocol::EKestraError);

inline constexpr int kAnimationPage = 3;
inline constexpr int kGraphicDisplayPage = 117;
// Rows of the stored animations list.
inline constexpr int kAnimationListRows = 16;
// The largest animation file the page sends.
inline constexpr std::size_t kMaxAnimationFile = 16 * 1024 * 1024;

// The twelve operations of "ActionType" on the animation page.
enum class TAnimationOperation {
  ProgramFile,
  ProgramAndActivateFile,
  ActivateFile,
  FileCrc,
  DeleteFile,
  List,
  ActivateListed,
  ListedCrc,
  DeleteListed,
  ActiveName,
  Stop,
  DeleteAll,
};
std::vector<std::string> AnimationOperationItems();
// Whether the operation reads an answer (the CRC, the list, the active name).
bool AnimationOperationReads(TAnimationOperation op);

// What an upload reports as it goes: the stage ("Przygotowywanie danych...", "Wysyłanie
// danych...", "" at the end) and the bytes sent of the file.
struct TAnimationProgress {
  std::function<void(const std::string& stage)> stage;
  std::function<void(std::size_t sent, std::size_t total)> sent;
};

// The bytes of an animation file (at most kMaxAnimationFile); EMediaError when it cannot be read.
ByteString ReadAnimationFile(const std::string& pathUtf8);
// The name an animation file goes by: the file name without its folder, in Windows-1250.
std::string AnimationName(const std::string& pathUtf8);

// The commands of an operation, as a dry run lists them (the upload's blocks included).
TPackets AnimationOperationPackets(const TValues& values,
                                   const controller::TDocumentOptions& options);
// Carries out the page's chosen operation: the upload block by block (the printer's status
// asked after each, Esc on the link stops it), the queries and their answers. Returns the
// values to show: the list, a CRC, the active name.
TValues RunAnimationOperation(TPageRunner& runner, controller::TKX400& kx, const TValues& values,
                              const TAnimationProgress& progress = {});

// The answers of the animation queries: the names of a list ("@A" up to CR, separated by ";"),
// the text after "@A" up to "/" of a CRC or active-name answer.
std::vector<std::string> ParseAnimationList(const ByteString& answer);
std::string ParseAnimationField(const ByteString& answer);

// The graphic display page's pictures are read by the window's image decoders: the loader
// returns the picture of a file (black dots true) or raises EMediaError. Without one (kestra-cli)
// the page reads the file by the picture file rules of the graphic pages (BMP, JPEG, GIF, PNG by
// the extension).
using TMonoPictureLoader = std::function<controller::TMonoPicture(const std::string& pathUtf8)>;
void SetMonoPictureLoader(TMonoPictureLoader loader);
const TMonoPictureLoader& MonoPictureLoader();

}  // namespace kestra::frames
