// Copyright (c) 2026 Kestra workbench developers.
// The periodic report readout's window: the declared page with its progress
// bar, the picture or the JSON text, a stop button and Esc, and the popup
// menu that copies or saves the result.
#pragma once

#include <QImage>

#include <functional>
#include <optional>
#include <string>

#include "frames/declared_frame.h"
#include "rendering/printout_export.h"

class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QScrollArea;

namespace kestra::frames {

// The save dialogs of the readout pages; tests replace them.
struct TEcopyDialogs {
  // The JSON file to write; nothing when the person cancels.
  static std::function<std::optional<std::string>(QWidget* window)> SaveJson;
  // The printout export's save dialog (filter, folder and type remembered by the export module).
  static std::function<std::optional<rendering::TSaveDialogAnswer>(
      QWidget* window, const rendering::TSaveDialogRequest& request)>
      SavePrintout;
};

class TReadPeriodicalReportFrame : public TDeclaredQueryFrame {
 public:
  TReadPeriodicalReportFrame(const TPageSpec& spec, QWidget* parent);
  void Execute() override;

  QProgressBar* ProgressBar() const { return progress_; }
  QLabel* Image() const { return image_; }
  QPlainTextEdit* Json() const { return json_; }
  QMenu* PopupMenu() const { return menu_; }
  QPushButton* ButtonStop() const { return stop_; }
  // The picture shown (empty when none).
  const QImage& Picture() const { return picture_; }
  // "Skopiuj do schowka" and "Zapisz do pliku..." of the popup menu.
  void CopyToClipboard();
  void SaveToFile();
  // Esc or "Przerwij" while a readout runs.
  void Stop() { stopped_ = true; }
  bool Running() const { return running_; }

 private:
  void ShowControls();
  void ShowResult();

  QProgressBar* progress_;
  QScrollArea* scroll_;
  QLabel* image_;
  QPlainTextEdit* json_ = nullptr;
  QMenu* menu_;
  QPushButton* stop_;
  QImage picture_;
  ByteString png_;
  bool stopped_ = false;
  bool running_ = false;
};

}  // namespace kestra::frames
