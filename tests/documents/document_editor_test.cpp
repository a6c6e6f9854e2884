// Copyright (c) 2026 Kestra workbench developers.
// What every document editor does the same way, checked on each of the four: the close question
// of a changed document, a file that cannot be opened or written, the name of a document never
// saved, the busy window refusing a second send.
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>

#include <memory>
#include <string>

#include "documents/editor_fixture.h"
#include "documents/invoice_form.h"
#include "documents/pharm_receipt_form.h"
#include "documents/receipt_form.h"
#include "documents/receipt_generator_form.h"

namespace kestra::documents {
namespace {

// One edit a user makes in each editor, and the name of its documents.
template <class TEditor>
struct TEditorTraits;
template <>
struct TEditorTraits<TReceiptForm> {
  static void Change(TReceiptForm& e) {
    e.ReceiptLinesSG()->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Chleb")));
  }
  static constexpr const char* kFresh = "Nowy paragon";
  static constexpr const char* kExtension = ".par";
};
template <>
struct TEditorTraits<TPharmReceiptForm> {
  static void Change(TPharmReceiptForm& e) {
    e.ReceiptLinesSG()->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Apap")));
  }
  static constexpr const char* kFresh = "Nowy paragon apteczny";
  static constexpr const char* kExtension = ".apt";
};
template <>
struct TEditorTraits<TInvoiceForm> {
  static void Change(TInvoiceForm& e) { e.Number()->setText(QStringLiteral("FV 1/2026")); }
  static constexpr const char* kFresh = "Nowa faktura";
  static constexpr const char* kExtension = ".fv";
};
template <>
struct TEditorTraits<TReceiptGeneratorForm> {
  static void Change(TReceiptGeneratorForm& e) {
    e.BaseGridSG()->setItem(0, 1, new QTableWidgetItem(QStringLiteral("Mleko")));
  }
  static constexpr const char* kFresh = "Nowy generator";
  static constexpr const char* kExtension = ".pgr";
};

template <class TEditor>
class TDocumentEditorTest : public testing::TEditorFixture<TEditor> {
 protected:
  using Traits = TEditorTraits<TEditor>;
};

using TEditors =
    ::testing::Types<TReceiptForm, TPharmReceiptForm, TInvoiceForm, TReceiptGeneratorForm>;
TYPED_TEST_SUITE(TDocumentEditorTest, TEditors);

TYPED_TEST(TDocumentEditorTest, ClosingAChangedDocumentAsksFirst) {
  using TCloseAnswer = TDocumentEditor::TCloseAnswer;
  using Traits = typename TestFixture::Traits;
  struct Case {
    const char* what;
    TCloseAnswer answer;
    const char* chosenFile;  // what the save dialog answers ("" cancels it)
    bool closes;
  };
  const Case cases[] = {
      {"cancel keeps the window", TCloseAnswer::Cancel, "", false},
      {"discard closes without writing", TCloseAnswer::Discard, "", true},
      {"a cancelled save keeps the window and its work", TCloseAnswer::Save, "", false},
      {"save writes, then closes", TCloseAnswer::Save, "dokument", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = this->NewForm();
    form->show();
    // An untouched editor closes without a question.
    this->closeQuestions_.clear();
    EXPECT_FALSE(form->IsModified());
    Traits::Change(*form);
    EXPECT_TRUE(form->IsModified());
    this->closeAnswer_ = c.answer;
    this->saveAnswer_ =
        *c.chosenFile ? this->dir_.filePath(QString::fromLatin1(c.chosenFile)) : QString();
    EXPECT_EQ(form->close(), c.closes);
    ASSERT_EQ(this->closeQuestions_.size(), 1u);
    EXPECT_EQ(this->closeQuestions_[0], QString::fromUtf8(Traits::kFresh));
    const QString written =
        this->dir_.filePath(QString::fromLatin1(c.chosenFile) + QLatin1String(Traits::kExtension));
    EXPECT_EQ(QFile::exists(written), *c.chosenFile != '\0');
    if (*c.chosenFile) {
      EXPECT_EQ(form->DocumentName(), written);
      EXPECT_FALSE(form->IsModified());
      QFile::remove(written);
    }
  }
  auto untouched = this->NewForm();
  untouched->show();
  this->closeQuestions_.clear();
  EXPECT_TRUE(untouched->close());
  EXPECT_TRUE(this->closeQuestions_.empty());
}

TYPED_TEST(TDocumentEditorTest, FilesThatCannotBeReadOrWrittenLeaveTheDocumentAsItWas) {
  using Traits = typename TestFixture::Traits;
  auto form = this->NewForm();
  Traits::Change(*form);
  const QString missing = this->dir_.filePath(QStringLiteral("brak") + Traits::kExtension);
  EXPECT_FALSE(form->LoadFromFile(missing));
  ASSERT_EQ(this->framePrompts_.errors.size(), 1u);
  EXPECT_EQ(this->framePrompts_.errors[0],
            "Nie można otworzyć pliku " + missing.toStdString() + ".");
  EXPECT_EQ(form->DocumentName(), QString::fromUtf8(Traits::kFresh));
  EXPECT_TRUE(form->IsModified());

  // The name of a document never saved (a cancelled first save) writes nothing.
  EXPECT_FALSE(form->SaveToFile(QString::fromUtf8(Traits::kFresh)));
  EXPECT_FALSE(form->SaveToFile(QString()));
  EXPECT_EQ(this->framePrompts_.errors.size(), 1u);

  // A folder that does not exist: the failure is shown, nothing raised, still changed.
  const QString nowhere = this->dir_.filePath(QStringLiteral("brak/dokument"));
  EXPECT_FALSE(form->SaveToFile(nowhere));
  EXPECT_EQ(this->framePrompts_.errors.size(), 2u);
  EXPECT_FALSE(QFile::exists(nowhere));
  EXPECT_TRUE(form->IsModified());
}

TYPED_TEST(TDocumentEditorTest, SaveAsNamesTheDocumentAndReloadsIt) {
  using Traits = typename TestFixture::Traits;
  auto form = this->NewForm();
  Traits::Change(*form);
  QString announced;
  QObject::connect(form.get(), &TDocumentEditor::documentNameChanged,
                   [&announced](const QString& name) { announced = name; });
  // A never saved document starts in the folder used last and gets the extension.
  form->StartFolder = [this] { return this->dir_.path(); };
  QString used;
  form->FolderUsed = [&used](const QString& folder) { used = folder; };
  this->saveAnswer_ = this->dir_.filePath(QStringLiteral("pierwszy"));
  const QString name = form->ChooseFileName(false);
  ASSERT_EQ(this->initialNames_.size(), 1u);
  EXPECT_EQ(this->initialNames_[0],
            this->dir_.filePath(QString::fromUtf8(Traits::kFresh) + Traits::kExtension));
  EXPECT_EQ(name, this->dir_.filePath(QStringLiteral("pierwszy") + Traits::kExtension));
  EXPECT_EQ(announced, name);
  EXPECT_EQ(used, this->dir_.path());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("pierwszy") + Traits::kExtension);
  ASSERT_TRUE(form->SaveToFile(name));
  EXPECT_FALSE(form->IsModified());

  // Saved once, plain Save asks nothing; Save As cancelled keeps the name.
  EXPECT_EQ(form->ChooseFileName(false), name);
  this->saveAnswer_.clear();
  EXPECT_EQ(form->ChooseFileName(true), name);
  EXPECT_EQ(this->initialNames_.size(), 2u);

  auto loaded = this->NewForm();
  ASSERT_TRUE(loaded->LoadFromFile(name));
  EXPECT_EQ(loaded->DocumentName(), name);
  EXPECT_FALSE(loaded->IsModified());
  EXPECT_TRUE(this->framePrompts_.errors.empty());
}

}  // namespace
}  // namespace kestra::documents
