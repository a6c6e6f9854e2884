// Copyright (c) 2026 Kestra workbench developers.
// "Edytor reklam": pictures and texts on the 132 × 64 customer display, up to four movement
// processes each, a preview that plays them, the project folder, and sending the pictures and
// processes to the printer.
#pragma once

#include <QWidget>

#include <filesystem>
#include <vector>

#include "frames/media_commercial_plan.h"

class QGraphicsItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTimer;

namespace kestra::controller {
class TKX400;
}

namespace kestra::frames {

class TPlayListForm;

class TCommercialEditorForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCommercialEditorForm(controller::TKX400* kx = nullptr, QWidget* parent = nullptr);
  ~TCommercialEditorForm() override;

  // Capacity: 20 picture items (two an object), 20 text labels (two an object), 40 objects.
  static constexpr int kMaxPictureObjects = 10;
  static constexpr int kMaxTextObjects = 10;

  // "Dodaj grafikę" with a chosen file; false (after the message) when nothing was added.
  bool AddPictureFile(const QString& path);
  // The second tool button with a typed text; an empty text adds nothing.
  bool AddText(const QString& text);
  // The object chosen in the list (0 …), and the process chosen in "Nr:" (1 … 4).
  void SelectObject(int index);
  void SelectProcess(int number);
  int CurrentObject() const;
  // The objects as the editor holds them (positions in editor units).
  std::vector<TAdvertObject> Objects() const;
  // Moves an object's start or end item as a drag does (the start item snaps to whole dots).
  void MoveItem(int index, bool end, QPointF position);
  QGraphicsItem* StartItem(int index) const;
  QGraphicsItem* EndItem(int index) const;

  // The project folder: pictures as "Picture<n>.BMP", processes as "Process<n>.xml". Texts
  // have no file of their own and are not kept. Loading reads what it can.
  bool SaveProject(const std::filesystem::path& folder);
  void LoadProject(const std::filesystem::path& folder);
  void Clear();

  // The preview: the processes played tick by tick on the editor's display.
  void StartPreview();
  void StopPreview();
  bool Previewing() const;
  void PreviewTick();
  int PreviewTime() const { return tick_; }

  // The third tool button: pictures and processes to the printer.
  void SendToPrinter();
  // "Usuń procesy z drukarki" and the fourth tool button.
  void RemoveProcessesFromPrinter();
  void SendFourthButtonCommand();
  TPlayListForm* PlayList();

 private:
  struct TEditorObject;
  void AddObject(TEditorObject object);
  void ShowProcess();
  void ItemMoved(QGraphicsItem* item);
  void FieldEdited(int field, const QString& text);
  void PlaceItemsAtProcess(int index);
  controller::TKX400& Controller();
  void Guarded(const std::function<void()>& action);
  void ChoosePicture();
  void ChooseText();
  void ChooseSaveFolder();
  void ChooseLoadFolder();

  controller::TKX400* kx_;
  std::vector<TEditorObject> objects_;
  QGraphicsScene* scene_;
  QGraphicsView* view_;
  QListWidget* list_;
  QSpinBox* clip_;
  QSpinBox* processNumber_;
  std::vector<QLineEdit*> fields_;
  QLabel* moveFrom_;
  QLabel* moveTo_;
  QTimer* previewTimer_;
  int tick_ = 0;
  bool updating_ = false;
  TPlayListForm* playList_ = nullptr;
};

}  // namespace kestra::frames
