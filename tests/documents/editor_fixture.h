// Copyright (c) 2026 Kestra workbench developers.
// A document editor against the in-process printer emulator: its save dialog answers what the
// test says, a printer error's question is recorded and answered, the packets sent are recorded.
#pragma once

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/document_editor.h"
#include "frames/frames_fixture.h"

namespace kestra::testing {

template <class TEditor>
class TEditorFixture : public TPrinterFixture {
 protected:
  // The base SetUp runs first, since kx_ is used below. The static hooks are saved before they are
  // replaced, so TearDown can put them back.
  void SetUp() override {
    TPrinterFixture::SetUp();
    savedChoose_ = TEditor::ChooseSaveFile;
    savedAsk_ = documents::TDocumentEditor::AskBreakTransfer;
    savedClose_ = documents::TDocumentEditor::AskSaveChanges;
    // These hooks are static and shared by every editor of the type, yet they capture this. An
    // empty saveAnswer_ stands for a cancelled dialog, and each initial name offered is kept in
    // order.
    TEditor::ChooseSaveFile = [this](QWidget*, const QString& initial) {
      initialNames_.push_back(initial);
      return saveAnswer_;
    };
    documents::TDocumentEditor::AskBreakTransfer = [this](QWidget*, const std::string& text) {
      questions_.push_back(text);
      return breakAnswer_;
    };
    documents::TDocumentEditor::AskSaveChanges = [this](QWidget*, const QString& title) {
      closeQuestions_.push_back(title);
      return closeAnswer_;
    };
    kx_->SentPacketDisplay = [this](const std::string& packet) {
      sent_.push_back(packet);
      if (onSent_) {
        onSent_(packet);
      }
    };
    // An invalid temporary folder fails the test here, after the hooks are already in place, so
    // TearDown still restores them.
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    // The hooks are restored before the base TearDown, so none outlives the fixture whose members
    // it captures.
    TEditor::ChooseSaveFile = savedChoose_;
    documents::TDocumentEditor::AskBreakTransfer = savedAsk_;
    documents::TDocumentEditor::AskSaveChanges = savedClose_;
    TPrinterFixture::TearDown();
  }

  // Each form is built on the fixture's controller kx_ and sized before any test shows it.
  std::unique_ptr<TEditor> NewForm(int width = 900, int height = 700) {
    auto form = std::make_unique<TEditor>(*kx_);
    form->resize(width, height);
    return form;
  }

  // The receipts the emulator printed, as text.
  std::vector<std::string> Printed() {
    std::vector<std::string> out;
    // Only the receipts on the emulator's roll are kept, each as plain text.
    for (const auto& doc : emu_->Roll()) {
      if (doc.kind == emulator::TDocumentKind::Receipt) {
        out.push_back(doc.PlainText());
      }
    }
    return out;
  }
  bool TransactionOpen() {
    // The open state is read inside WithModel, which hands the emulator's printer model to the
    // lambda.
    return emu_->WithModel([](emulator::TPrinterModel& m) { return m.Transaction().open; });
  }
  bool WasSent(const std::string& part) const {
    for (const std::string& p : sent_) {
      if (p.find(part) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  QTemporaryDir dir_;
  QString saveAnswer_;
  // By default the question after a printer error is answered true and the close question Cancel.
  bool breakAnswer_ = true;
  documents::TDocumentEditor::TCloseAnswer closeAnswer_ =
      documents::TDocumentEditor::TCloseAnswer::Cancel;
  std::vector<QString> initialNames_;
  std::vector<std::string> questions_;
  std::vector<QString> closeQuestions_;
  std::vector<std::string> sent_;
  // When set, it is called with each packet right after that packet is recorded in sent_.
  std::function<void(const std::string&)> onSent_;

 private:
  documents::TDocumentEditor::TSaveFileHook savedChoose_;
  std::function<bool(QWidget*, const std::string&)> savedAsk_;
  std::function<documents::TDocumentEditor::TCloseAnswer(QWidget*, const QString&)> savedClose_;
};

}  // namespace kestra::testing
