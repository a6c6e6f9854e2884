// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of: the printer graphic pages: program, delete, show, hide, read back and
// checksum graphics, the graphic header and the list of programmed numbers. Pages 24 and 101 keep a
// picture: the source fitted to the chosen type and the graphic made of it, shown before and after.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include "frames/declared_frame.h"
#include "frames/graphics_device_detector.h"
#include "frames/graphics_page_tools.h"
#include "graphics/picture_codec_qt.h"
#include "graphics/picture_file.h"
#include "graphics/picture_view.h"

namespace kestra::frames {

namespace {

using namespace graphics_pages;

const char* const kPictureFilter =
    "Obrazy (*.bmp *.jpg *.jpeg *.gif *.png);;Bitmapy (*.bmp);;JPEG (*.jpg *.jpeg);;GIF "
    "(*.gif);;PNG (*.png)";

// Page 24 (and, without tone adjustment, page 101): the device type with its detection, the picture
// before and the graphic after, the graphic kept between operations.
class TGraphicPage : public TDeclaredSendFrame {
 public:
  TGraphicPage(const TPageSpec& spec, QWidget* parent, bool printoutPage)
      : TDeclaredSendFrame(spec, parent), printoutPage_(printoutPage) {
    auto* load = new QPushButton(QStringLiteral("Wczytaj obraz..."), this);
    load->setObjectName(QStringLiteral("LoadPictureButton"));
    auto* save = new QPushButton(QStringLiteral("Zapisz do pliku..."), this);
    save->setObjectName(QStringLiteral("SaveGraphicButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addStretch();
    Form()->addRow(buttons);

    before_ = new graphics::TPictureView(this);
    before_->setObjectName(QStringLiteral("SourcePicture"));
    after_ = new graphics::TPictureView(this);
    after_->setObjectName(QStringLiteral("GraphicPicture"));
    size_ = new QLabel(this);
    size_->setObjectName(QStringLiteral("GraphicSize"));
    Form()->addRow(QStringLiteral("Obraz"), Scrolled(before_));
    Form()->addRow(QStringLiteral("Grafika"), Scrolled(after_));
    Form()->addRow(QString(), size_);

    if (auto* types = qobject_cast<QComboBox*>(Control("DeviceType"))) {
      detector_ = new TDeviceDetectorFrame(types, Form(), this);
      QObject::connect(detector_->ButtonDetect(), &QPushButton::clicked, this,
                       [this] { RunGuarded(this, [this] { Detect(); }); });
    }
    QObject::connect(load, &QPushButton::clicked, this, [this] {
      const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Wczytaj obraz"),
                                                        QString(), kPictureFilter);
      if (!file.isEmpty())
        RunGuarded(this, [this, file] { LoadPictureFile(file.toStdString()); });
    });
    QObject::connect(save, &QPushButton::clicked, this, [this] {
      QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Zapisz grafikę"), QString(),
                                                  QStringLiteral("PNG (*.png)"));
      if (file.isEmpty())
        return;
      // A name without an extension gets the dialog's default.
      if (graphics::PictureFormatOf(file.toStdString()).empty() &&
          QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".png");
      RunGuarded(this, [this, file] { SaveGraphic(file.toStdString()); });
    });
    // Enter in the file name reads the file, as choosing it in the dialog does.
    if (auto* name = qobject_cast<QLineEdit*>(Control("FileName")))
      QObject::connect(name, &QLineEdit::returnPressed, this, [this, name] {
        RunGuarded(this, [this, name] { LoadPictureFile(name->text().toStdString()); });
      });
    if (auto* type = qobject_cast<QComboBox*>(Control("DeviceType")))
      QObject::connect(type, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(); });
    for (const char* name : {"Algorithm"})
      if (auto* c = qobject_cast<QComboBox*>(Control(name)))
        QObject::connect(c, &QComboBox::currentIndexChanged, this, [this] { Render(); });
    for (const char* name : {"Contrast", "Brightness"})
      if (auto* e = qobject_cast<QLineEdit*>(Control(name)))
        QObject::connect(e, &QLineEdit::textChanged, this, [this] { Render(); });
    if (auto* negative = qobject_cast<QCheckBox*>(Control("Negative")))
      QObject::connect(negative, &QCheckBox::toggled, this, [this] { Render(); });
    TypeChanged();
  }

  // The picture file read into the page: fitted, reset tone, shown before and after. A file that
  // cannot be read leaves the page as it was and says why.
  void LoadPictureFile(const std::string& file) {
    graphics::TPicture picture;
    std::string error;
    if (!graphics::LoadPicture(picture, file, &error))
      throw graphics::EGraphicError(error);
    const auto type = SelectedType(Values());
    if (printoutPage_) {
      source_ = picture.image;
      graphic_ = PrintoutGraphicFromPicture(picture, type, false);
      sourceMonochrome_ = picture.monochrome;
    } else {
      source_ = graphics::FitAndResample(picture.image, type.width, type.height);
      SetText("Contrast", "0");
      SetText("Brightness", "255");
      if (auto* negative = qobject_cast<QCheckBox*>(Control("Negative")))
        negative->setChecked(false);
    }
    SetText("FileName", file);
    Render();
  }
  void SaveGraphic(const std::string& file) {
    std::string error;
    if (graphic_.Empty() || !graphics::SavePicture(graphics::ToRgb(graphic_), file, &error))
      throw graphics::EGraphicError(
          graphic_.Empty() ? "Przed operacjami z grafiką należy wcześniej wczytać ją z pliku."
                           : error);
  }
  const graphics::TMonoImage& Graphic() const { return graphic_; }

  void BuildPackets(TPackets& packets) override {
    TSendFrame::BuildPackets(packets);
    for (auto& p : TPageRunner::SendPackets(Spec(), RunValues(), RequireController().Options()))
      AddPacket(packets, p);
  }
  void Execute() override {
    controller::TKX400& kx = RequireController();
    kx.RequirePort();
    TPageRunner runner(kx, Observer(OnProgress));
    TValues out = Spec().send(runner, kx, RunValues());
    const auto read = out.find(kReadGraphic);
    if (read != out.end()) {
      // The graphic read becomes the kept source picture and is shown through the page's path.
      if (const auto image = graphics::DecodeGraphicText(read->second)) {
        source_ = graphics::ToRgb(*image);
        sourceMonochrome_ = true;
        Render();
      }
      out.erase(read);
    } else if (out.count("ReadGraphic") != 0) {
      // Nothing programmed under that number: the previous graphic stays.
      TFramePrompts::ShowMessage(this, out["ReadGraphic"]);
    }
    SetValues(out);
  }

 private:
  static QScrollArea* Scrolled(QWidget* view) {
    auto* area = new QScrollArea;
    area->setWidget(view);
    area->setWidgetResizable(true);
    area->setMinimumHeight(140);
    return area;
  }
  void SetText(const char* name, const std::string& text) {
    if (auto* e = qobject_cast<QLineEdit*>(Control(name))) {
      const QSignalBlocker block(e);
      e->setText(QString::fromStdString(text));
    }
  }
  // The values the declared flow runs with: the inputs and the graphic shown.
  TValues RunValues() const {
    TValues v = Values();
    if (!graphic_.Empty())
      v[kShownGraphic] = graphics::EncodeGraphicText(graphic_);
    return v;
  }
  void Render() {
    if (source_.Empty())
      return;
    const TValues v = Values();
    if (printoutPage_) {
      graphic_ = sourceMonochrome_
                     ? graphics::ThresholdMonochrome(source_)
                     : graphics::DitherToMonochrome(graphics::kDefaultDithering, source_);
      const auto type = SelectedType(v);
      graphic_ = graphics::Crop(graphic_, type.width, type.height);
    } else {
      graphic_ = graphics::RenderGraphic(source_, SelectedSettings(v));
    }
    Show();
  }
  void Show() {
    before_->SetPicture(graphics::ToQImage(source_));
    after_->SetPicture(graphics::ToQImage(graphic_));
    size_->setText(
        graphic_.Empty()
            ? QString()
            : QStringLiteral("%1 x %2 punktów").arg(graphic_.width).arg(graphic_.height));
  }
  // A new type: its limits drawn, a graphic larger than it cropped.
  void TypeChanged() {
    const auto type = SelectedType(Values());
    before_->SetLimits(type.width, type.height);
    after_->SetLimits(type.width, type.height);
    if (!graphic_.Empty()) {
      graphic_ = graphics::Crop(graphic_, type.width, type.height);
      Show();
    }
  }
  void Detect() {
    controller::TKX400& kx = RequireController();
    kx.RequirePort();
    TPageRunner runner(kx, Observer(OnProgress));
    detector_->Detect(runner);
  }

  bool printoutPage_;
  TDeviceDetectorFrame* detector_ = nullptr;
  graphics::TRgbImage source_;
  bool sourceMonochrome_ = false;
  graphics::TMonoImage graphic_;
  graphics::TPictureView* before_;
  graphics::TPictureView* after_;
  QLabel* size_;
};

// Page 83: a file button beside the bitmap's name.
void CustomizeHeaderPage(TDeclaredPage& page) {
  auto* edit = qobject_cast<QLineEdit*>(page.Control("FileName"));
  if (edit == nullptr)
    return;
  auto* browse = new QPushButton(QStringLiteral("Wybierz plik..."));
  browse->setObjectName(QStringLiteral("BrowseButton"));
  page.Form()->addRow(QString(), browse);
  QObject::connect(browse, &QPushButton::clicked, edit, [edit] {
    const QString file = QFileDialog::getOpenFileName(edit, QStringLiteral("Nagłówek graficzny"),
                                                      QString(), QStringLiteral("Bitmapy (*.bmp)"));
    if (!file.isEmpty())
      edit->setText(file);
  });
}

}  // namespace

void AddGraphicPageWidgets(TPageWidgetTable& table) {
  // The window reads and writes picture files through Qt's image I/O.
  graphics::InstallQtPictureCodec();
  table[kGraphicPage].create = [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* {
    return new TGraphicPage(spec, parent, false);
  };
  table[kPrintoutGraphicPage].create = [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* {
    return new TGraphicPage(spec, parent, true);
  };
  table[kGraphicHeaderPage].customize = CustomizeHeaderPage;
}

}  // namespace kestra::frames
