// Copyright (c) 2026 Kestra workbench developers.
// Saving a rendered printout as a PDF, PNG, JPEG or bitmap file, with the remembered dialog
// settings.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "rendering/canvas.h"
#include "rendering/image_writers.h"
#include "rendering/rasterizer.h"
#include "rendering/record_stream.h"

namespace kestra::rendering {

// File types of the save dialog, numbered as its filter index.
enum class TExportFileType { kPdf = 1, kPng = 2, kJpeg = 3, kBmp = 4 };

// The save dialog's filter, in the toolkit-neutral "caption|pattern|" form.
inline constexpr const char* kExportDialogFilter =
    "Portable Document Format (*.pdf)|*.pdf|Portable Network Graphics File (*.png)|*.png|"
    "JPEG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp|";

// The extension forced for a filter index (".pdf" ...); ".pdf" for anything out of range.
const char* ExportExtension(int filterIndex);

// What the save dialog remembers between exports.
struct TExportSettings {
  std::string initialDir;  // folder of the last saved file; empty at first
  int filterIndex = 1;     // 1 to 4, the last chosen file type
};

// "SavePrintoutToFileSettings.ini" in <user config>/Halvern/<program name>/,
// where the user config folder is $XDG_CONFIG_HOME or ~/.config and the
// program name is the running executable's file name without extension. The
// folder is created when missing.
std::filesystem::path ExportSettingsFileName();
// Reads the settings (defaults for a missing file, key or bad value).
TExportSettings LoadExportSettings(const std::filesystem::path& file);
// Stores the two keys in section "SavePrintoutToFileSettings", keeping every
// other line of the file, through an atomic replace.
void SaveExportSettings(const std::filesystem::path& file, const TExportSettings& settings);

// What the host's save dialog is asked and what it answers.
struct TSaveDialogRequest {
  std::string initialDir;
  int filterIndex = 1;
  std::string proposedName;  // "Printout YYYY-MM-DD HH-NN-SS,ZZZ"
  const char* filter = kExportDialogFilter;
};
struct TSaveDialogAnswer {
  std::string fileName;
  int filterIndex = 1;
};
// The host's save dialog: the chosen file, or nothing when the user cancels.
// The dialog asks before overwriting and accepts only existing folders.
using TSaveDialogHook = std::function<std::optional<TSaveDialogAnswer>(const TSaveDialogRequest&)>;

// The choice made without a window (the library's default): the proposed
// name with the remembered type's extension in the remembered folder, or in
// the user's documents folder ($XDG_DOCUMENTS_DIR, ~/Documents, else ~) when
// none is remembered or it no longer exists. An existing file is never
// chosen: " (2)", " (3)", ... is added to the name instead.
std::optional<TSaveDialogAnswer> ChooseWithoutDialog(const TSaveDialogRequest& request);

// "Printout " + the local time as "YYYY-MM-DD HH-NN-SS,ZZZ".
std::string ProposedPrintoutName();

enum class TExportResult {
  kWritten,      // the file is written
  kCancelled,    // the dialog was cancelled; nothing written, settings unchanged
  kUnsupported,  // the extension is none of .pdf .png .prn .jpg .bmp; nothing written
};

// Saves the printout to `fileName` by its extension (upper-cased: ".PDF",
// ".PNG" or ".PRN", ".JPG", ".BMP"). An empty name asks `dialog` (or, when
// none is given, ChooseWithoutDialog) and remembers the choice in the
// settings file `settingsFile` (default: ExportSettingsFileName()). Raises
// ERenderingError when writing fails; a failed write leaves no partial file.
TExportResult ExportPrintout(const TPrintoutCanvas& canvas, const std::string& fileName,
                             const TSaveDialogHook& dialog = {},
                             const std::optional<std::filesystem::path>& settingsFile = {},
                             std::string* writtenFile = nullptr);

// The PNG file of a record stream, drawn and encoded band by band: besides
// the stream and the file, memory holds only a few lines of the picture,
// however long the printout. An empty printout gives an empty block (size 0).
// `size`, when given, receives the picture's size. Raises what
// RasterizeRecords raises.
TMallocBlock RenderRecordsAsPng(std::span<const std::uint8_t> stream, int bodyLength,
                                BodyLengthRule rule, TPrintoutSize* size = nullptr);

// Writes the canvas to a file of the given type (atomically).
void WriteExportFile(const TPrintoutCanvas& canvas, const std::string& fileName,
                     TExportFileType type);
// The type a file name's extension selects, if any.
std::optional<TExportFileType> ExportTypeOfFile(const std::string& fileName);

}  // namespace kestra::rendering
