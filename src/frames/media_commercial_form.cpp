// Copyright (c) 2026 Kestra workbench developers.
// "Edytor reklam".
#include "frames/media_commercial_form.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

#include "controller/kx400.h"
#include "frames/frame_base.h"
#include "frames/media_pages.h"
#include "frames/media_pictures.h"
#include "frames/media_playlist_form.h"
#include "frames/page_runner.h"

namespace kestra::frames {

namespace {

// The scene is the advert display enlarged kAdvertScale times, the same scale ScreenImage draws
// pictures at.
constexpr int kSceneWidth = controller::kAdvertWidth * kAdvertScale;
constexpr int kSceneHeight = controller::kAdvertHeight * kAdvertScale;
const char* const kTooLarge = "Maksymalne wymiary to 132x64";

// The process fields in the order of their edits.
struct TField {
  const char* caption;
  const char* name;
  // The member pointer lets one edit handler write any process field; kFields[i] belongs to
  // fields_[i].
  int documents::TAnimationProcess::*member;
};
const TField kFields[] = {
    {"Start:", "EditStart", &documents::TAnimationProcess::showTime},
    {"Stop:", "EditStop", &documents::TAnimationProcess::hideTime},
    {"Ilość Powtórzeń:", "EditRepeats", &documents::TAnimationProcess::repeats},
    {"Przerwa:", "EditPause", &documents::TAnimationProcess::pauseTime},
    {"Warstwa:", "EditZOrder", &documents::TAnimationProcess::zOrder},
    {"Ilość kroków:", "EditSteps", &documents::TAnimationProcess::stepCount},
    {"Atrybuty:", "EditAttrib", &documents::TAnimationProcess::attrib},
};

// A scene item the person drags: it reports its moves, and a start item lands on whole dots.
template <class Base>
class TMovable : public Base {
 public:
  // quiet points at the form's updating_ flag. While the flag is set, moves made by the code are
  // neither snapped nor reported.
  TMovable(bool snap, const bool* quiet, std::function<void(QGraphicsItem*)> moved)
      : snap_(snap), quiet_(quiet), moved_(std::move(moved)) {
    this->setFlag(QGraphicsItem::ItemIsMovable);
    this->setFlag(QGraphicsItem::ItemSendsGeometryChanges);
  }

 protected:
  QVariant itemChange(QGraphicsItem::GraphicsItemChange change, const QVariant& value) override {
    if (!*quiet_) {
      // Returning the snapped point replaces the proposed position, so a dragged start item only
      // rests on positions SnapToDot gives; end items move freely.
      if (change == QGraphicsItem::ItemPositionChange && snap_) {
        const QPointF p = value.toPointF();
        return QPointF(SnapToDot(qRound(p.x())), SnapToDot(qRound(p.y())));
      }
      if (change == QGraphicsItem::ItemPositionHasChanged)
        moved_(this);
    }
    return Base::itemChange(change, value);
  }

 private:
  bool snap_;
  const bool* quiet_;
  std::function<void(QGraphicsItem*)> moved_;
};

// Four times the picture's size, one bit a dot.
QPixmap ScreenImage(const controller::TMonoPicture& picture) {
  return QPixmap::fromImage(
      FromMono(picture).scaled(picture.width * kAdvertScale, picture.height * kAdvertScale));
}

// The end position's copy: every colour value ORed with A0A0A0, black turning light grey.
QPixmap HatchedImage(const controller::TMonoPicture& picture) {
  // Converting to RGB32 first makes every scan line an array of QRgb, which the OR loop relies on.
  QImage image = ScreenImage(picture).toImage().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      line[x] |= 0xA0A0A0u;
  }
  return QPixmap::fromImage(image);
}

// The list entry's picture: the object on a 132 × 64 display.
QIcon Thumbnail(const controller::TMonoPicture& picture) {
  // Unlike ScreenImage, the picture is drawn unscaled at the top left, on white with a grey frame.
  QPixmap thumb(controller::kAdvertWidth, controller::kAdvertHeight);
  thumb.fill(Qt::white);
  QPainter painter(&thumb);
  painter.drawImage(0, 0, FromMono(picture));
  painter.setPen(Qt::gray);
  painter.drawRect(0, 0, thumb.width() - 1, thumb.height() - 1);
  return QIcon(thumb);
}

}  // namespace

// After AddObject both items belong to the scene; Clear removes and deletes them.
struct TCommercialEditorForm::TEditorObject {
  TAdvertObject data;
  QGraphicsItem* start = nullptr;
  QGraphicsItem* end = nullptr;
};

TCommercialEditorForm::TCommercialEditorForm(controller::TKX400* kx, QWidget* parent)
    : QWidget(parent, Qt::Window), kx_(kx) {
  setObjectName("CommercialEditorForm");
  setWindowTitle("Edytor reklam");
  auto* layout = new QVBoxLayout(this);
  auto* tools = new QToolBar(this);
  tools->setObjectName("Tools");
  layout->addWidget(tools);
  auto tool = [this, tools](const char* name, const QString& text, auto action) {
    QAction* a = tools->addAction(text);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, action);
    return a;
  };
  tool("ActionAddPicture", "Dodaj grafikę", [this] { ChoosePicture(); });
  tool("ActionAddText", "Dodaj tekst", [this] { ChooseText(); });
  tool("ActionSend", "Wyślij do drukarki", [this] { Guarded([this] { SendToPrinter(); }); });
  // The fourth button has no caption of its own: it sends the graphic command as it stands.
  tool("ActionFourth", "2^f", [this] { Guarded([this] { SendFourthButtonCommand(); }); });
  tools->addSeparator();
  tool("ActionRemoveProcesses", "Usuń procesy z drukarki",
       [this] { Guarded([this] { RemoveProcessesFromPrinter(); }); });
  // The button toggles: while the preview timer is running, it stops the preview.
  tool("ActionPreview", "Odtwórz", [this] { Previewing() ? StopPreview() : StartPreview(); });
  tool("ActionSave", "Zapisz projekt", [this] { ChooseSaveFolder(); });
  tool("ActionLoad", "Wczytaj projekt", [this] { ChooseLoadFolder(); });
  tool("ActionPlayList", "Lista odtwarzania", [this] {
    PlayList()->show();
    PlayList()->raise();
  });

  auto* body = new QHBoxLayout;
  layout->addLayout(body);
  list_ = new QListWidget(this);
  list_->setObjectName("ObjectList");
  list_->setIconSize(QSize(controller::kAdvertWidth, controller::kAdvertHeight));
  list_->setMaximumWidth(220);
  body->addWidget(list_);
  scene_ = new QGraphicsScene(0, 0, kSceneWidth, kSceneHeight, this);
  scene_->setBackgroundBrush(Qt::white);
  view_ = new QGraphicsView(scene_, this);
  view_->setObjectName("Display");
  view_->setFixedSize(kSceneWidth + 4, kSceneHeight + 4);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body->addWidget(view_);

  auto* form = new QFormLayout;
  body->addLayout(form);
  clip_ = new QSpinBox(this);
  clip_->setObjectName("ClipNumber");
  clip_->setRange(0, 9999);
  form->addRow("Numer klipu:", clip_);
  processNumber_ = new QSpinBox(this);
  processNumber_->setObjectName("ProcessNumber");
  // The process number is 1-based; every lookup into processes uses value() - 1.
  processNumber_->setRange(1, documents::kProcessesPerObject);
  form->addRow("Nr:", processNumber_);
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(kFields[i].name);
    // textEdited is emitted only for typing, not for setText, so ShowProcess filling the edits
    // does not write values back.
    connect(edit, &QLineEdit::textEdited, this,
            [this, i](const QString& text) { FieldEdited(static_cast<int>(i), text); });
    fields_.push_back(edit);
    form->addRow(kFields[i].caption, edit);
  }
  moveFrom_ = new QLabel(this);
  moveFrom_->setObjectName("MoveFrom");
  form->addRow("Ruch od:", moveFrom_);
  moveTo_ = new QLabel(this);
  moveTo_->setObjectName("MoveTo");
  form->addRow("Ruch do:", moveTo_);

  previewTimer_ = new QTimer(this);
  previewTimer_->setObjectName("PreviewTimer");
  previewTimer_->setInterval(kAdvertTickMs);
  connect(previewTimer_, &QTimer::timeout, this, [this] { PreviewTick(); });
  // The row becomes -1 when the list is emptied; that case is ignored.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) {
      PlaceItemsAtProcess(row);
      ShowProcess();
    }
  });
  connect(processNumber_, &QSpinBox::valueChanged, this, [this] {
    if (CurrentObject() >= 0)
      PlaceItemsAtProcess(CurrentObject());
    ShowProcess();
  });
  // With no object yet, this empties and disables the process edits.
  ShowProcess();
}

TCommercialEditorForm::~TCommercialEditorForm() = default;

void TCommercialEditorForm::Guarded(const std::function<void()>& action) {
  RunGuarded(this, action);
}

controller::TKX400& TCommercialEditorForm::Controller() {
  if (!kx_)
    throw protocol::ECommunicationObjectNotAssigned("Obiekt komunikacyjny nie został przypisany.");
  return *kx_;
}

void TCommercialEditorForm::ChoosePicture() {
  const QString path = QFileDialog::getOpenFileName(
      this, "Dodaj grafikę", {}, "Obrazy (*.bmp *.png *.gif *.jpg *.jpeg);;Wszystkie pliki (*)");
  if (!path.isEmpty())
    AddPictureFile(path);
}

void TCommercialEditorForm::ChooseText() {
  bool ok = false;
  const QString text =
      QInputDialog::getText(this, "Dodaj tekst", "Tekst:", QLineEdit::Normal, {}, &ok);
  if (ok)
    AddText(text);
}

void TCommercialEditorForm::ChooseSaveFolder() {
  const QString folder =
      QFileDialog::getExistingDirectory(this, "Wybierz katalog do zapisania projektu");
  if (!folder.isEmpty())
    SaveProject(folder.toStdString());
}

void TCommercialEditorForm::ChooseLoadFolder() {
  const QString folder = QFileDialog::getExistingDirectory(this, "Wybierz katalog projektu");
  if (!folder.isEmpty())
    LoadProject(folder.toStdString());
}

bool TCommercialEditorForm::AddPictureFile(const QString& path) {
  // Pictures and all objects are counted against separate limits. The result is true only when the
  // object was actually added.
  bool added = false;
  Guarded([&] {
    const int pictures = static_cast<int>(std::count_if(
        objects_.begin(), objects_.end(), [](const TEditorObject& o) { return o.data.picture; }));
    if (pictures >= kMaxPictureObjects || static_cast<int>(objects_.size()) >= kAdvertObjects)
      throw EMediaError("Nie można dodać więcej grafik.");
    TEditorObject object;
    object.data.picture =
        LoadMonoPicture(path, controller::kAdvertWidth, controller::kAdvertHeight, kTooLarge);
    AddObject(std::move(object));
    added = true;
  });
  return added;
}

bool TCommercialEditorForm::AddText(const QString& text) {
  // Empty text returns false before any limit check.
  if (text.isEmpty())
    return false;
  bool added = false;
  Guarded([&] {
    const int texts = static_cast<int>(std::count_if(
        objects_.begin(), objects_.end(), [](const TEditorObject& o) { return !o.data.picture; }));
    if (texts >= kMaxTextObjects || static_cast<int>(objects_.size()) >= kAdvertObjects)
      throw EMediaError("Nie można dodać więcej tekstów.");
    TEditorObject object;
    object.data.text = text.toStdString();
    AddObject(std::move(object));
    added = true;
  });
  return added;
}

void TCommercialEditorForm::AddObject(TEditorObject object) {
  auto moved = [this](QGraphicsItem* item) { ItemMoved(item); };
  // Start items snap to dots and end items do not; both share updating_ and report to ItemMoved.
  if (object.data.picture) {
    auto* start = new TMovable<QGraphicsPixmapItem>(true, &updating_, moved);
    start->setPixmap(ScreenImage(*object.data.picture));
    auto* end = new TMovable<QGraphicsPixmapItem>(false, &updating_, moved);
    end->setPixmap(HatchedImage(*object.data.picture));
    object.start = start;
    object.end = end;
  } else {
    const QString text = QString::fromStdString(object.data.text);
    auto* start = new TMovable<QGraphicsSimpleTextItem>(true, &updating_, moved);
    auto* end = new TMovable<QGraphicsSimpleTextItem>(false, &updating_, moved);
    for (auto* label : {start, end}) {
      label->setText(text);
      label->setFont(QFont("Courier New", 8));
    }
    end->setBrush(Qt::gray);
    object.start = start;
    object.end = end;
  }
  // The end copy lies under the start image.
  object.end->setZValue(-1);
  scene_->addItem(object.end);
  scene_->addItem(object.start);
  auto* entry = new QListWidgetItem(list_);
  if (object.data.picture)
    entry->setIcon(Thumbnail(*object.data.picture));
  else
    entry->setText(QString::fromStdString(object.data.text));
  // The object is stored before its row is selected, because selecting emits currentRowChanged,
  // whose handler reads objects_ at that row; this keeps list rows and objects_ in step.
  objects_.push_back(std::move(object));
  const int index = static_cast<int>(objects_.size()) - 1;
  PlaceItemsAtProcess(index);
  list_->setCurrentRow(index);
}

// The list row is the object index throughout, since AddObject and Clear change both together.
int TCommercialEditorForm::CurrentObject() const {
  return list_->currentRow();
}

void TCommercialEditorForm::SelectObject(int index) {
  list_->setCurrentRow(index);
}

void TCommercialEditorForm::SelectProcess(int number) {
  processNumber_->setValue(number);
}

std::vector<TAdvertObject> TCommercialEditorForm::Objects() const {
  std::vector<TAdvertObject> out;
  for (const auto& o : objects_)
    out.push_back(o.data);
  return out;
}

QGraphicsItem* TCommercialEditorForm::StartItem(int index) const {
  return objects_.at(static_cast<std::size_t>(index)).start;
}

QGraphicsItem* TCommercialEditorForm::EndItem(int index) const {
  return objects_.at(static_cast<std::size_t>(index)).end;
}

// This leaves updating_ alone, so the move is handled as a drag: a start item snaps, and ItemMoved
// records the new positions.
void TCommercialEditorForm::MoveItem(int index, bool end, QPointF position) {
  (end ? EndItem(index) : StartItem(index))->setPos(position);
}

void TCommercialEditorForm::PlaceItemsAtProcess(int index) {
  if (index < 0 || index >= static_cast<int>(objects_.size()))
    return;
  TEditorObject& o = objects_[static_cast<std::size_t>(index)];
  const auto& p = o.data.animation.processes[static_cast<std::size_t>(processNumber_->value() - 1)];
  // std::exchange keeps the previous flag, so a call made while the flag is already set leaves it
  // set afterwards.
  const bool was = std::exchange(updating_, true);
  o.start->setPos(p.startPosX, p.startPosY);
  o.end->setPos(p.endPosX, p.endPosY);
  updating_ = was;
}

// Both items' positions are written, whichever one moved, into the process on the spin box.
// processCount grows to cover that process, for example from 1 to 3 when process 3 is edited.
void TCommercialEditorForm::ItemMoved(QGraphicsItem* item) {
  const auto it = std::find_if(objects_.begin(), objects_.end(), [item](const TEditorObject& o) {
    return o.start == item || o.end == item;
  });
  if (it == objects_.end())
    return;
  const int index = static_cast<int>(it - objects_.begin());
  // The positions first: choosing the object puts its items where its process says.
  const int k = processNumber_->value();
  auto& p = it->data.animation.processes[static_cast<std::size_t>(k - 1)];
  p.startPosX = qRound(it->start->pos().x());
  p.startPosY = qRound(it->start->pos().y());
  p.endPosX = qRound(it->end->pos().x());
  p.endPosY = qRound(it->end->pos().y());
  it->data.animation.processCount = std::max(it->data.animation.processCount, k);
  if (CurrentObject() != index)
    list_->setCurrentRow(index);
  ShowProcess();
}

void TCommercialEditorForm::FieldEdited(int field, const QString& text) {
  const int index = CurrentObject();
  if (updating_ || index < 0)
    return;
  const int k = processNumber_->value();
  auto& animation = objects_[static_cast<std::size_t>(index)].data.animation;
  // AdvertFieldNumber turns the text into the value; processCount grows to include this process,
  // as it does for drags.
  animation.processes[static_cast<std::size_t>(k - 1)].*kFields[field].member =
      AdvertFieldNumber(text.toStdString());
  animation.processCount = std::max(animation.processCount, k);
}

void TCommercialEditorForm::ShowProcess() {
  const int index = CurrentObject();
  const bool any = index >= 0 && index < static_cast<int>(objects_.size());
  // With no object, a default-constructed process is used only to build empty texts, and the edits
  // are disabled.
  documents::TAnimationProcess p;
  if (any)
    p = objects_[static_cast<std::size_t>(index)]
            .data.animation.processes[static_cast<std::size_t>(processNumber_->value() - 1)];
  // The flag is set while the edits are filled, so FieldEdited ignores anything raised meanwhile;
  // afterwards it returns to its earlier value.
  const bool was = updating_;
  updating_ = true;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->setEnabled(any);
    fields_[i]->setText(any ? QString::number(p.*kFields[i].member) : QString());
  }
  updating_ = was;
  moveFrom_->setText(any ? QString::fromStdString(AdvertPositionText(p.startPosX, p.startPosY))
                         : QString());
  moveTo_->setText(any ? QString::fromStdString(AdvertPositionText(p.endPosX, p.endPosY))
                       : QString());
}

// Only picture objects are written, each with its animation and picture bytes; text objects are
// not saved. On failure an error is shown and false is returned.
bool TCommercialEditorForm::SaveProject(const std::filesystem::path& folder) {
  std::vector<documents::TAnimationObject> files;
  for (const auto& o : objects_) {
    if (!o.data.picture)
      continue;
    documents::TAnimationObject object = o.data.animation;
    object.pictureBytes = MonoBitmapBytes(*o.data.picture);
    files.push_back(std::move(object));
  }
  if (documents::WriteAnimationProject(folder, files))
    return true;
  TFramePrompts::ShowError(this, "Nie można zapisać projektu w katalogu " + folder.string() + ".");
  return false;
}

void TCommercialEditorForm::LoadProject(const std::filesystem::path& folder) {
  StopPreview();
  Clear();
  for (const auto& file : documents::ReadAnimationProject(folder)) {
    TEditorObject object;
    try {
      object.data.picture =
          LoadMonoPicture(QString::fromStdString(file.picturePath.string()),
                          controller::kAdvertWidth, controller::kAdvertHeight, kTooLarge);
    } catch (const EMediaError&) {
      // A picture that cannot be shown leaves out its object; the others still load.
      continue;
    }
    object.data.animation = file;
    object.data.animation.picturePath.clear();
    object.data.animation.processFileRead = false;
    AddObject(std::move(object));
  }
  // AddObject leaves the last object selected, so the first one is selected instead.
  if (!objects_.empty())
    list_->setCurrentRow(0);
}

void TCommercialEditorForm::Clear() {
  // The list is emptied first, and the handler ignores its row change to -1. ShowProcess at the
  // end disables the edits.
  list_->clear();
  for (auto& o : objects_) {
    scene_->removeItem(o.start);
    scene_->removeItem(o.end);
    delete o.start;
    delete o.end;
  }
  objects_.clear();
  ShowProcess();
}

void TCommercialEditorForm::StartPreview() {
  // The end copies stay hidden for the whole preview. The first tick is drawn at once, and the
  // timer then advances one tick every kAdvertTickMs.
  tick_ = 0;
  for (auto& o : objects_)
    o.end->setVisible(false);
  PreviewTick();
  previewTimer_->start();
}

void TCommercialEditorForm::StopPreview() {
  previewTimer_->stop();
  // Each object gets back both items, layer 0 for its start item, and the positions of the process
  // on the spin box.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    objects_[i].start->setVisible(true);
    objects_[i].end->setVisible(true);
    objects_[i].start->setZValue(0);
    PlaceItemsAtProcess(static_cast<int>(i));
  }
}

bool TCommercialEditorForm::Previewing() const {
  return previewTimer_->isActive();
}

void TCommercialEditorForm::PreviewTick() {
  // updating_ keeps these setPos calls from snapping or reaching ItemMoved. It is set back to
  // false afterwards, not to an earlier value.
  updating_ = true;
  for (auto& o : objects_) {
    const TAdvertPlace place = AdvertPlaceAt(o.data.animation, tick_);
    o.start->setVisible(place.visible);
    o.start->setPos(place.x, place.y);
    o.start->setZValue(place.zOrder);
  }
  updating_ = false;
  ++tick_;
}

void TCommercialEditorForm::SendToPrinter() {
  controller::TKX400& kx = Controller();
  // The plan is built before the port is touched, and input is cleared before the first command
  // goes out.
  const auto plan = AdvertSendPlan(Objects(), clip_->value());
  kx.RequirePort();
  kx.ClearInput();
  TPageRunner runner(kx);
  for (const auto& command : plan) {
    // A failed send ends the transfer without an error, except in dry run, where sending goes on.
    if (!kx.Send(command) && !kx.DryRun())
      return;  // Esc broke the transfer
    // After each command whose body contains "@AO", the status byte is read on the main channel;
    // if bit 0x04 is clear, EMediaError is raised.
    if (command.body.find("@AO") != std::string::npos &&
        (runner.QueryStatusByte('\x05', controller::TChannel::Main).status & 0x04) == 0)
      throw EMediaError("Błąd podczas programowania grafiki");
  }
  // The printer's verdict on the processes as well.
  runner.CheckPrinterStatus();
}

void TCommercialEditorForm::RemoveProcessesFromPrinter() {
  controller::TKX400& kx = Controller();
  kx.RequirePort();
  kx.Send(controller::RemoveAdvertProcesses());
  TPageRunner(kx).CheckPrinterStatus();
}

void TCommercialEditorForm::SendFourthButtonCommand() {
  controller::TKX400& kx = Controller();
  kx.RequirePort();
  kx.Send(controller::AdvertShowGraphic());
  TPageRunner(kx).CheckPrinterStatus();
}

TPlayListForm* TCommercialEditorForm::PlayList() {
  // The list form is created on first use, with this form as parent and the same controller
  // pointer, and is then reused.
  if (!playList_)
    playList_ = new TPlayListForm(kx_, this);
  return playList_;
}

}  // namespace kestra::frames
