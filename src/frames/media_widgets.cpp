// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of: the customer display pages: animations, adverts, play lists and the
// graphic display.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include "controller/kx400.h"
#include "frames/declared_frame.h"
#include "frames/media_pages.h"
#include "frames/media_pictures.h"
#include "frames/page_declaration.h"

namespace kestra::frames {

namespace {

// A "..." button beside a file name edit.
void AddBrowseButton(TDeclaredPage& page, const QString& filter,
                     const std::function<void(const QString&)>& chosen = {}) {
  // Does nothing on a page without a "FileName" line edit.
  auto* edit = qobject_cast<QLineEdit*>(page.Control("FileName"));
  if (!edit)
    return;
  auto* row = new QWidget(edit->parentWidget());
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* browse = new QPushButton("...", row);
  browse->setObjectName("ButtonBrowse");
  browse->setMaximumWidth(32);
  // The edit is the context object, so the connection ends when the edit is destroyed; a cancelled
  // dialog (empty path) leaves the text alone and does not call `chosen`.
  QObject::connect(browse, &QPushButton::clicked, edit, [edit, filter, chosen] {
    const QString path = QFileDialog::getOpenFileName(edit->window(), "Plik", edit->text(), filter);
    if (path.isEmpty())
      return;
    edit->setText(path);
    if (chosen)
      chosen(path);
  });
  // The edit moves into a row together with the button, and that row takes the edit's old place in
  // the form's field column.
  int at = -1;
  QFormLayout::ItemRole role;
  page.Form()->getWidgetPosition(edit, &at, &role);
  page.Form()->removeWidget(edit);
  layout->addWidget(edit);
  layout->addWidget(browse);
  page.Form()->setWidget(at, QFormLayout::FieldRole, row);
}

// "Programowanie animacji": the upload's two texts and its progress bar, the chosen file shown
// as the picture it is, and the operations of a listed animation on its row.
class TAnimationFrame : public TDeclaredSendFrame {
 public:
  TAnimationFrame(const TPageSpec& spec, QWidget* parent) : TDeclaredSendFrame(spec, parent) {
    stage_ = new QLabel(Body());
    stage_->setObjectName("ProgressText");
    progress_ = new QProgressBar(Body());
    progress_->setObjectName("ProgressBar");
    progress_->setValue(0);
    Form()->addRow(stage_);
    Form()->addRow(progress_);
    preview_ = new QLabel(Body());
    preview_->setObjectName("AnimationPreview");
    preview_->setMinimumHeight(64);
    Form()->addRow("Podgląd", preview_);
    AddBrowseButton(*this, "Animacje (*.gif *.bmp *.png *.jpg);;Wszystkie pliki (*)",
                    [this](const QString& path) { ShowFile(path); });
    // A path typed by hand is previewed too, once editing ends.
    if (auto* edit = qobject_cast<QLineEdit*>(Control("FileName")))
      connect(edit, &QLineEdit::editingFinished, this, [this, edit] { ShowFile(edit->text()); });

    auto* grid = qobject_cast<QTableWidget*>(Control("AnimationList"));
    auto* rowButtons = new QWidget(Body());
    auto* layout = new QHBoxLayout(rowButtons);
    layout->setContentsMargins(0, 0, 0, 0);
    const struct {
      const char* name;
      const char* text;
      TAnimationOperation op;
    } buttons[] = {{"ButtonRowCrc", "Pobierz CRC", TAnimationOperation::ListedCrc},
                   {"ButtonRowActivate", "Uaktywnij", TAnimationOperation::ActivateListed},
                   {"ButtonRowDelete", "Usuń", TAnimationOperation::DeleteListed}};
    for (const auto& b : buttons) {
      auto* button = new QPushButton(QString::fromUtf8(b.text), rowButtons);
      button->setObjectName(b.name);
      const TAnimationOperation op = b.op;
      connect(button, &QPushButton::clicked, this, [this, op] { RunOnListedRow(op); });
      layout->addWidget(button);
    }
    layout->addStretch();
    // Right under the list.
    int gridRow = Form()->rowCount();
    QFormLayout::ItemRole role;
    if (grid)
      Form()->getWidgetPosition(grid, &gridRow, &role);
    Form()->insertRow(gridRow + 1, rowButtons);
    if (grid) {
      grid->setSelectionBehavior(QAbstractItemView::SelectRows);
      grid->setSelectionMode(QAbstractItemView::SingleSelection);
      // The first argument is the new current row; a row whose first cell has a name copies it
      // into "ListName", which the row operations act on, while empty rows leave it unchanged.
      connect(grid, &QTableWidget::currentCellChanged, this, [this, grid](int row) {
        const QTableWidgetItem* item = row >= 0 ? grid->item(row, 0) : nullptr;
        if (item && !item->text().isEmpty())
          SetValues({{"ListName", item->text().toStdString()}});
      });
    }
  }

  void Execute() override {
    controller::TKX400& kx = RequireController();
    kx.RequirePort();
    // Progress callbacks update the two widgets during the upload; events are handled without user
    // input, so the text repaints but clicks cannot start another run in the middle.
    TPageRunner runner(kx, Observer(OnProgress));
    TAnimationProgress progress;
    progress.stage = [this](const std::string& text) {
      stage_->setText(QString::fromStdString(text));
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    progress.sent = [this](std::size_t sent, std::size_t total) {
      // A total of 0 is raised to 1, because a bar whose maximum is 0 shows a busy indicator; the
      // value is capped at the total.
      progress_->setMaximum(static_cast<int>(std::max<std::size_t>(total, 1)));
      progress_->setValue(static_cast<int>(std::min(sent, total)));
    };
    // The returned list, CRC or active name are written back into the page's controls.
    SetValues(RunAnimationOperation(runner, kx, Values(), progress));
  }

  // A row button: the row's animation becomes the listed one, and its operation runs.
  void RunOnListedRow(TAnimationOperation op) {
    // ActionType holds the operation's position in the enum as text: ActivateListed is "6",
    // ListedCrc "7", DeleteListed "8".
    SetValues({{"ActionType", std::to_string(static_cast<int>(op))}});
    RunGuarded(this, [this] { Execute(); });
  }

 private:
  // Animations are picture files the platform can show, a GIF moving.
  void ShowFile(const QString& path) {
    // The label lets go of the old movie before it is deleted, so it never keeps a pointer to a
    // freed movie.
    preview_->setMovie(nullptr);
    delete movie_;
    movie_ = nullptr;
    preview_->clear();
    if (path.isEmpty())
      return;
    auto* movie = new QMovie(path, {}, preview_);
    // Only a file with more than one frame stays a movie; a single frame or an unreadable file
    // falls through to QImage.
    if (movie->isValid() && movie->frameCount() > 1) {
      movie_ = movie;
      preview_->setMovie(movie_);
      movie_->start();
      return;
    }
    delete movie;
    QImage image(path);
    if (!image.isNull())
      preview_->setPixmap(QPixmap::fromImage(image.scaled(
          image.size().boundedTo(QSize(264, 128)), Qt::KeepAspectRatio, Qt::FastTransformation)));
  }

  QLabel* stage_;
  QProgressBar* progress_;
  QLabel* preview_;
  QMovie* movie_ = nullptr;
};

}  // namespace

void AddMediaPageWidgets(TPageWidgetTable& table) {
  // The graphic display page's pictures come through Qt's image decoders.
  SetMonoPictureLoader(
      [](const std::string& path) { return LoadMonoPicture(QString::fromStdString(path)); });
  // The animation page gets a frame class of its own; the graphic display page only gets the
  // browse button added to its declared controls.
  table[kAnimationPage].create = [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* {
    return new TAnimationFrame(spec, parent);
  };
  table[kGraphicDisplayPage].customize = [](TDeclaredPage& page) {
    AddBrowseButton(page, "Bitmapy czarno-białe (*.bmp)");
  };
}

}  // namespace kestra::frames
