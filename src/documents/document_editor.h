// Copyright (c) 2026 Kestra workbench developers.
// TDocumentEditor: what every document editor window does the same way around its file and its
// send (naming, opening, saving, the close question, Esc and the send frame).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/command_builders.h"
#include "documents/receipt_model.h"

class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace kestra::controller {
class TKX400;
}

namespace kestra::documents {

// The send loop the document editors share. A link failure is shown and ends
// the send; a printer error on a line asks `breakQuestion` through `ask` (true
// ends the send, false goes on with the next step), on any other step it is
// shown and ends the send. `stopRequested` is read before every command (Esc
// sets it while the loop lets the window paint between commands); `refused`
// is set when the printer refused anything. True when every step went out.
struct TSendLoopState {
  bool stopRequested = false;
  bool refused = false;
};
bool RunSendSteps(controller::TKX400& kx, const std::vector<TSendStep>& plan, QWidget* window,
                  const char* breakQuestion,
                  const std::function<bool(QWidget*, const std::string&)>& ask,
                  TSendLoopState& state);

// "Plik ... wczytano z uwagami:" with one line per warning; the text is empty without warnings.
std::string LoadWarningsText(const QString& fileName, const std::vector<std::string>& warnings);

// A document window of the main window: receipt, pharmacy receipt, invoice or generator. The
// main window calls the public part; each editor supplies how its document is read, written,
// compared and sent.
class TDocumentEditor : public QWidget {
  Q_OBJECT

 public:
  using TSaveFileHook = std::function<QString(QWidget* window, const QString& initialName)>;

  ~TDocumentEditor() override;

  // --- What the main window calls -------------------------------------------
  // Fills the window from a file and names the document after it. A file that
  // cannot be read is reported and leaves the window as it was (false); what
  // the file held that could not be used is shown afterwards. Refused while a
  // send runs.
  bool LoadFromFile(const QString& fileName);
  // The save dialog when asked for Save As or when the document was never
  // saved; returns the document's name (unchanged when cancelled).
  QString ChooseFileName(bool saveAs);
  // Writes the file atomically. Never raises: a failure is shown and gives
  // false (the old file stays as it was). The name of a document never saved
  // (a cancelled first save) writes nothing and gives false.
  bool SaveToFile(const QString& fileName);
  // Sends the document; every failure is shown here, nothing propagates.
  virtual void SendDocument() = 0;
  // "Kontrola bazy danych".
  virtual void CheckDatabase() = 0;
  // "Anuluj paragon": cancels a transaction left open in the printer.
  virtual void CancelOpenTransaction();
  QString DocumentName() const { return name_; }
  // Whether the window holds what was last loaded or saved (a new editor: its
  // empty form); a changed document asks before its window closes.
  virtual bool IsModified() const = 0;
  // A send (or a generator run) is in progress.
  bool Sending() const { return busy_; }

  // --- Hooks tests replace ---------------------------------------------------
  // "Drukarka zgłosiła błąd! Czy przerwać transmisję?" with OK (true) and No.
  static std::function<bool(QWidget* window, const std::string& text)> AskBreakTransfer;
  // Closing a changed document: save it, drop the changes, or keep the window.
  enum class TCloseAnswer { Save, Discard, Cancel };
  static std::function<TCloseAnswer(QWidget* window, const QString& documentTitle)> AskSaveChanges;

  // The folder the save dialog starts in for a document not saved yet, and
  // where to report the folder a document was saved to (the main window
  // remembers it); unset: the current folder and nothing reported.
  std::function<QString()> StartFolder;
  std::function<void(const QString& folder)> FolderUsed;

 signals:
  void documentNameChanged(const QString& name);
  // One line for the main window's status bar: how a send ended.
  void statusMessage(const QString& text);

 protected:
  // What tells one kind of document from another around its file.
  struct TDocumentKind {
    const char* freshName;  // the name of a document never saved ("Nowy paragon", ...)
    std::string_view extension;
    const TSaveFileHook* chooseSaveFile;  // the editor class's save dialog (tests replace it)
  };
  TDocumentEditor(controller::TKX400& kx, const TDocumentKind& kind, QWidget* parent);

  // The save dialog of a kind of document.
  static TSaveFileHook SaveFileDialog(const char* title, std::string_view extension,
                                      const char* filter);

  // Fills the window from the file: nothing when it cannot be opened (the
  // window must then stay as it was), else what the file held that could not
  // be used.
  virtual std::optional<std::vector<std::string>> ReadDocument(const QString& fileName) = 0;
  // Writes the window's document; raises on failure.
  virtual void WriteDocument(const QString& fileName) = 0;
  // Takes what the window shows now as the saved state.
  virtual void MarkSaved() = 0;
  // The options the document's commands are built with.
  virtual controller::TDocumentOptions DocumentOptions() const;
  // Ends a send in progress before its next command (Esc, closing the window).
  virtual void RequestStop();

  // The frame of a send: the window busy, `locked` disabled, Esc (anywhere in
  // the application) stopping it, amounts with "." and `work` run; then
  // everything back, `statusText(completed)` for the status bar and, with the
  // controller's print-time measurement on, "Czas: 1.23 s" after a completed
  // send. Returns whether `work` completed.
  bool RunSend(std::initializer_list<QWidget*> locked, const std::function<bool()>& work,
               const std::function<QString(bool completed)>& statusText);
  // The send loop over `plan` with this window's state.
  bool RunPlan(const std::vector<TSendStep>& plan, const char* breakQuestion);
  // Marks the window busy for a run that is not a send (the generator's).
  void SetBusy(bool busy) { busy_ = busy; }

  void SetDocumentName(const QString& name);
  void ShowError(const std::string& text);
  void ShowMessage(const std::string& text);

  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  controller::TKX400& kx_;
  TSendLoopState loop_;

 private:
  TDocumentKind kind_;
  QString name_;
  bool busy_ = false;
};

// An editor whose document is a value: changed is "differs from what was last saved".
template <class TDocument>
class TDocumentEditorOf : public TDocumentEditor {
 public:
  bool IsModified() const override { return Snapshot() != saved_; }

 protected:
  using TDocumentEditor::TDocumentEditor;
  // The document as the window shows it.
  virtual TDocument Snapshot() const = 0;
  void MarkSaved() override { saved_ = Snapshot(); }

 private:
  TDocument saved_{};
};

// --- Widgets the editors build alike ---------------------------------------------

// The row above a receipt's lines: its type, "Wstaw linię", "Usuń linię", "Podlicz" and the
// total, in that order (the order of the focus chain).
struct TReceiptTopRow {
  QComboBox* receiptType;
  QPushButton* insertButton;
  QPushButton* deleteButton;
  QPushButton* calculateButton;
  QLabel* totalLabel;  // "0.00 zł" in large bold type
  QHBoxLayout* layout;
};
TReceiptTopRow MakeReceiptTopRow(QWidget* editor);
// "Anuluj paragon" in the editor's and the lines grid's pop-up menus.
QAction* AddCancelReceiptAction(TDocumentEditor* editor, QTableWidget* lines);
// The footer lines' box with its caption "Linie dodatkowe :".
QVBoxLayout* FooterBox(QWidget* editor, QPlainTextEdit* footer);

QComboBox* NamedCombo(QWidget* parent, const char* name, std::initializer_list<const char*> items);
QLineEdit* NamedEdit(QWidget* parent, const char* name, const char* text = "");
QCheckBox* NamedCheck(QWidget* parent, const char* name, const char* caption);
// A label that gives the focus to `buddy`.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent);

// Sets a grid cell without making items for empty texts (the lines grids have
// hundreds of rows, most of them empty); frames::CellText reads one.
void SetGridCell(QTableWidget* grid, int row, int column, const QString& text);
// "Wstaw linię" / "Usuń linię": the rows from `row` on move down one (the last
// row's cells drop out) and `row` empties, or the rows after `row` move up one
// and the last row empties; columns 0 … columns - 1.
void InsertGridRow(QTableWidget* grid, int row, int columns);
void DeleteGridRow(QTableWidget* grid, int row, int columns);

}  // namespace kestra::documents
