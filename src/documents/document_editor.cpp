// Copyright (c) 2026 Kestra workbench developers.
// The document editors' shared part: the file, the close question, Esc and the send frame.
#include "documents/document_editor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controller/controller_errors.h"
#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "frames/frame_base.h"
#include "frames/frame_tools.h"

namespace kestra::documents {

namespace {

// Seconds with two decimals and the desktop's separator.
std::string Seconds(qint64 ms) {
  // Rounds to the nearest hundredth: 1234 ms gives (1234 + 5) / 10 = 123 hundredths, shown as 1,
  // the separator and 23.
  const qint64 hundredths = (ms + 5) / 10;
  const std::string cents = std::to_string(hundredths % 100);
  // The cents are padded to two digits: 1005 ms gives 101 hundredths, so cents is "1" and the text
  // reads 1, the separator, then 01.
  return std::to_string(hundredths / 100) + controller::DecimalSeparator::LocaleSeparator() +
         (cents.size() < 2 ? "0" : "") + cents;
}

}  // namespace

// Only a click on OK gives true; any other way out of the box, No included, gives false. OK is the
// default button, so Enter ends the transfer.
std::function<bool(QWidget*, const std::string&)> TDocumentEditor::AskBreakTransfer =
    [](QWidget* window, const std::string& text) {
      return QMessageBox::question(window, QApplication::applicationDisplayName(),
                                   QString::fromStdString(text), QMessageBox::Ok | QMessageBox::No,
                                   QMessageBox::Ok) == QMessageBox::Ok;
    };

// Returns Save only for the Zapisz button and Discard only for Nie zapisuj; every other way the
// box is closed gives Cancel.
std::function<TDocumentEditor::TCloseAnswer(QWidget*, const QString&)>
    TDocumentEditor::AskSaveChanges = [](QWidget* window, const QString& documentTitle) {
      QMessageBox box(
          QMessageBox::Question, QApplication::applicationDisplayName(),
          QStringLiteral("Dokument „%1” został zmieniony. Czy zapisać zmiany?").arg(documentTitle),
          QMessageBox::NoButton, window);
      QPushButton* save = box.addButton(QStringLiteral("Zapisz"), QMessageBox::AcceptRole);
      QPushButton* discard =
          box.addButton(QStringLiteral("Nie zapisuj"), QMessageBox::DestructiveRole);
      QPushButton* cancel = box.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
      box.setDefaultButton(save);
      // Esc is tied to the cancel button, so pressing it leaves the document and its window as
      // they are.
      box.setEscapeButton(cancel);
      box.exec();
      if (box.clickedButton() == save) {
        return TCloseAnswer::Save;
      }
      return box.clickedButton() == discard ? TCloseAnswer::Discard : TCloseAnswer::Cancel;
    };

// The hook captures title and filter as raw pointers, so both must stay valid for as long as the
// hook is used; extension is copied into a QString here and need not outlive the call.
TDocumentEditor::TSaveFileHook TDocumentEditor::SaveFileDialog(const char* title,
                                                               std::string_view extension,
                                                               const char* filter) {
  const QString suffix =
      QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
  return [title, suffix, filter](QWidget* window, const QString& initialName) {
    QFileDialog dialog(window, QString::fromUtf8(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt appends this suffix when the user types a name without one.
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilters({QString::fromUtf8(filter), QStringLiteral("Wszystkie pliki (*.*)")});
    dialog.selectFile(initialName);
    // Gives an empty text when the dialog is cancelled; the callers take empty as no choice.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front()
               : QString();
  };
}

TDocumentEditor::TDocumentEditor(controller::TKX400& kx, const TDocumentKind& kind, QWidget* parent)
    : QWidget(parent), kx_(kx), kind_(kind) {
  // A new editor carries its kind's fresh name, which ChooseFileName and SaveToFile read as a
  // document never saved.
  SetDocumentName(QString::fromUtf8(kind_.freshName));
}

TDocumentEditor::~TDocumentEditor() {
  // RunSend installs this object as an application event filter; removing it here leaves no filter
  // pointing at a destroyed editor.
  qApp->removeEventFilter(this);
}

// --- Files ---------------------------------------------------------------------------------

void TDocumentEditor::SetDocumentName(const QString& name) {
  name_ = name;
  // The fresh name is shown as it is; a file name is stored as an absolute path but only its last
  // part is shown, so /data/sale.txt is titled sale.txt while the signal carries the full path.
  setWindowTitle(name == QString::fromUtf8(kind_.freshName) ? name : QFileInfo(name).fileName());
  emit documentNameChanged(name_);
}

bool TDocumentEditor::LoadFromFile(const QString& fileName) {
  // While a send runs the file is not read at all and false is returned.
  if (busy_) {
    return false;
  }
  const std::optional<std::vector<std::string>> warnings = ReadDocument(fileName);
  if (!warnings) {
    ShowError("Nie można otworzyć pliku " + fileName.toStdString() + ".");
    return false;
  }
  SetDocumentName(QFileInfo(fileName).absoluteFilePath());
  // Taking the freshly read form as the saved state makes IsModified false right after a load.
  MarkSaved();
  // Warnings come after the rename and MarkSaved, so the window already shows the file's name when
  // they appear.
  if (const std::string text = LoadWarningsText(fileName, *warnings); !text.empty()) {
    ShowMessage(text);
  }
  return true;
}

QString TDocumentEditor::ChooseFileName(bool saveAs) {
  const QString freshName = QString::fromUtf8(kind_.freshName);
  const bool fresh = name_ == freshName;
  // A document saved before keeps its name without a dialog unless Save As is asked for.
  if (!saveAs && !fresh) {
    return name_;
  }
  const QString extension =
      QString::fromLatin1(kind_.extension.data(), static_cast<qsizetype>(kind_.extension.size()));
  // A document never saved starts in the folder used last, not wherever the
  // program was started from.
  QString initial = name_;
  // The start path joins the folder, the fresh name and the extension; without a StartFolder hook
  // the fresh name alone is offered.
  if (fresh && StartFolder) {
    initial = QDir(StartFolder()).filePath(name_ + QLatin1Char('.') + extension);
  }
  QString chosen = (*kind_.chooseSaveFile)(this, initial);
  if (chosen.isEmpty()) {
    // A cancelled dialog leaves the name as it was; for a never-saved document that is the fresh
    // name, which SaveToFile refuses.
    return name_;
  }
  // Only a name with no suffix gets the kind's extension: receipt gets a dot and the extension
  // added, while my.draft keeps draft as its suffix.
  if (QFileInfo(chosen).suffix().isEmpty()) {
    chosen += QLatin1Char('.') + extension;
  }
  if (FolderUsed) {
    FolderUsed(QFileInfo(chosen).absolutePath());
  }
  // The document takes the new name here, before anything is written.
  SetDocumentName(QFileInfo(chosen).absoluteFilePath());
  return name_;
}

bool TDocumentEditor::SaveToFile(const QString& fileName) {
  if (fileName.isEmpty() || fileName == QString::fromUtf8(kind_.freshName)) {
    return false;  // the first save was cancelled: there is nowhere to write
  }
  try {
    WriteDocument(fileName);
    // MarkSaved runs only when writing under the current name, so writing a copy under another
    // name leaves the modified state as it was.
    if (fileName == name_) {
      MarkSaved();
    }
    return true;
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
}

std::string LoadWarningsText(const QString& fileName, const std::vector<std::string>& warnings) {
  // No warnings give an empty text, which LoadFromFile takes as nothing to show.
  if (warnings.empty()) {
    return {};
  }
  std::string text = "Plik " + fileName.toStdString() + " wczytano z uwagami:";
  for (const std::string& w : warnings) {
    // Each warning gets its own CRLF-separated line: warnings A and B give the header, then A,
    // then B.
    text += "\r\n" + w;
  }
  return text;
}

void TDocumentEditor::ShowError(const std::string& text) {
  // Messages use the top-level window as parent rather than this editor widget.
  frames::TFramePrompts::ShowError(window(), text);
}

void TDocumentEditor::ShowMessage(const std::string& text) {
  frames::TFramePrompts::ShowMessage(window(), text);
}

// --- Closing and Esc -----------------------------------------------------------------------

void TDocumentEditor::RequestStop() {
  // The controller breaks a read that is waiting, and the loop ends before the next command.
  loop_.stopRequested = true;
  kx_.SetEscPressed(true);
}

bool TDocumentEditor::eventFilter(QObject* watched, QEvent* event) {
  // The filter is installed on the whole application during a send, so Esc pressed in any window
  // stops it; outside a send Esc passes through untouched.
  if (busy_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    RequestStop();
    // Returning true consumes the key, so no widget also acts on this Esc.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TDocumentEditor::closeEvent(QCloseEvent* event) {
  // The busy check comes before the save question, so no dialog opens while a send is still on the
  // stack.
  if (busy_) {
    // The send is still on the stack: stop it first.
    RequestStop();
    event->ignore();
    return;
  }
  if (IsModified()) {
    // The title passed is the shown one, the file name without its folder.
    switch (AskSaveChanges(window(), windowTitle())) {
      case TCloseAnswer::Save:
        // ChooseFileName(false) opens the dialog only for a never-saved document; a saved one is
        // written under its own name.
        if (!SaveToFile(ChooseFileName(false))) {
          event->ignore();  // a cancelled or failed save keeps the window and its work
          return;
        }
        break;
      case TCloseAnswer::Discard:
        break;
      case TCloseAnswer::Cancel:
        event->ignore();
        return;
    }
  }
  // Reaching the base handler lets the close go ahead.
  QWidget::closeEvent(event);
}

// --- Printer -------------------------------------------------------------------------------

controller::TDocumentOptions TDocumentEditor::DocumentOptions() const {
  // By default a document's commands use the controller's own options; an editor may override
  // this.
  return kx_.Options();
}

void TDocumentEditor::CancelOpenTransaction() {
  // While a send runs the cancel command is not sent at all.
  if (busy_) {
    return;
  }
  frames::RunGuarded(this, [this] {
    // The port check comes before any I/O, so nothing is cleared or sent when it fails.
    kx_.RequirePort();
    // Answers left over from a broken send must not be read as this one's.
    kx_.ClearInput();
    // The cancel command is built from the same options the editor's documents use.
    kx_.Send(controller::CancelTransaction(DocumentOptions()));
  });
}

bool TDocumentEditor::RunSend(std::initializer_list<QWidget*> locked,
                              const std::function<bool()>& work,
                              const std::function<QString(bool completed)>& statusText) {
  // busy_ goes up first, so from here on LoadFromFile and CancelOpenTransaction refuse and
  // closeEvent only stops the send.
  busy_ = true;
  // Resetting loop_ drops a stop request or refusal left over from the previous send.
  loop_ = {};
  // Clears any Esc flag left from an earlier stop before work begins.
  kx_.SetEscPressed(false);
  for (QWidget* w : locked) {
    w->setEnabled(false);
  }
  qApp->installEventFilter(this);
  // restore undoes the setup and serves both the normal end and the exceptional one, so the window
  // is not left locked when work throws.
  const auto restore = [&] {
    qApp->removeEventFilter(this);
    kx_.SetEscPressed(false);
    for (QWidget* w : locked) {
      w->setEnabled(true);
    }
    busy_ = false;
  };
  QElapsedTimer timer;
  // The timer starts just before work; it is read after restore and the status signal.
  timer.start();
  bool completed = false;
  try {
    // The decimal-point scope covers work only and ends when the try block is left, normally or by
    // an exception.
    controller::ScopedDecimalPoint point;
    completed = work();
  } catch (...) {
    restore();  // an editor stuck as sending could never send or close again
    throw;
  }
  restore();
  // statusText is told whether work completed and is called after the widgets are enabled again.
  emit statusMessage(statusText(completed));
  // Options are read again after the send, and the time is shown only for a completed send.
  if (completed && kx_.Options().measurePrintTime) {
    ShowMessage("Czas: " + Seconds(timer.elapsed()) + " s");
  }
  return completed;
}

bool TDocumentEditor::RunPlan(const std::vector<TSendStep>& plan, const char* breakQuestion) {
  // Passing loop_ lets RequestStop's flag reach the loop and leaves refused in loop_ for the
  // caller to read.
  return RunSendSteps(kx_, plan, window(), breakQuestion, AskBreakTransfer, loop_);
}

bool RunSendSteps(controller::TKX400& kx, const std::vector<TSendStep>& plan, QWidget* window,
                  const char* breakQuestion,
                  const std::function<bool(QWidget*, const std::string&)>& ask,
                  TSendLoopState& state) {
  // Errors that protocol::AlreadyShown flags are not shown again; every other one is shown over
  // window.
  const auto show = [window](const std::exception& e) {
    if (!protocol::AlreadyShown(e)) {
      frames::TFramePrompts::ShowError(window, e.what());
    }
  };
  for (const TSendStep& step : plan) {
    // The flag is checked before each step; Esc can only set it during processEvents after a step,
    // and a stop set after the last step is not seen, as the loop then ends with true.
    if (state.stopRequested) {
      frames::TFramePrompts::ShowError(window, controller::messages::kUserBreak);
      return false;
    }
    try {
      // ClearInput steps send nothing; every other kind sends step.command.
      if (step.kind == TSendStep::Kind::ClearInput) {
        kx.ClearInput();
      } else {
        kx.Send(step.command);
      }
      if (step.checkStatus) {
        kx.CheckStatus();
      }
    } catch (const controller::EKX400CommError& e) {
      show(e);
      return false;
    } catch (const controller::EKX400Error& e) {
      // refused is set before the question, so it stays true even when the user goes on.
      state.refused = true;
      // Only a Line step may be skipped; a refusal on any other kind ends the send.
      if (step.kind != TSendStep::Kind::Line) {
        show(e);
        return false;
      }
      // A refused line: the user may skip it and go on with the next one.
      if (ask(window, breakQuestion)) {
        return false;
      }
    } catch (const std::exception& e) {
      show(e);
      return false;
    }
    // Painting and Esc between commands.
    QCoreApplication::processEvents();
  }
  // True when the loop reached the end of plan, lines the user chose to skip included.
  return true;
}

// --- Widgets ---------------------------------------------------------------------------------

QComboBox* NamedCombo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
  // The parent takes ownership; the object name is read as Latin-1 and the items as UTF-8.
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  for (const char* i : items) {
    c->addItem(QString::fromUtf8(i));
  }
  return c;
}

QLineEdit* NamedEdit(QWidget* parent, const char* name, const char* text) {
  // The text is read as UTF-8 and the object name as Latin-1; the parent owns the edit.
  auto* e = new QLineEdit(QString::fromUtf8(text), parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

QCheckBox* NamedCheck(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QCheckBox(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // The buddy takes the focus when the label's mnemonic is used.
  label->setBuddy(buddy);
  return label;
}

TReceiptTopRow MakeReceiptTopRow(QWidget* editor) {
  // Value-initialised, so every pointer starts null.
  TReceiptTopRow row{};
  row.receiptType = new QComboBox(editor);
  row.receiptType->setObjectName(QStringLiteral("ReceiptTypeCO"));
  row.insertButton = new QPushButton(QStringLiteral("Wstaw linię"), editor);
  row.insertButton->setObjectName(QStringLiteral("InsertLineBt"));
  row.deleteButton = new QPushButton(QStringLiteral("Usuń linię"), editor);
  row.deleteButton->setObjectName(QStringLiteral("DeleteLineBt"));
  row.calculateButton = new QPushButton(QStringLiteral("Podlicz"), editor);
  row.calculateButton->setObjectName(QStringLiteral("CalculateBt"));
  row.totalLabel = new QLabel(editor);
  row.totalLabel->setObjectName(QStringLiteral("TotalLB"));
  // The total is bold at 1.4 times the inherited size: a 10 pt font becomes 14 pt.
  QFont big = row.totalLabel->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  row.totalLabel->setFont(big);
  // The total starts at zero with the desktop's separator and the currency suffix.
  row.totalLabel->setText(QString::fromStdString(
      FormatAmount(0, 2, controller::DecimalSeparator::LocaleSeparator()) + " zł"));
  // The layout has no parent; it must be added to a parent layout, which then owns it.
  row.layout = new QHBoxLayout;
  row.layout->addWidget(row.receiptType);
  row.layout->addWidget(row.insertButton);
  row.layout->addWidget(row.deleteButton);
  row.layout->addWidget(row.calculateButton);
  // The stretch pushes the total to the right edge.
  row.layout->addStretch(1);
  row.layout->addWidget(row.totalLabel);
  return row;
}

QAction* AddCancelReceiptAction(TDocumentEditor* editor, QTableWidget* lines) {
  // The action is owned by the editor.
  auto* action = new QAction(QStringLiteral("Anuluj paragon"), editor);
  action->setObjectName(QStringLiteral("CancelReceiptAction"));
  editor->addAction(action);
  lines->addAction(action);
  // With ActionsContextMenu each widget's pop-up menu lists its actions, so the same item appears
  // on the editor and on the grid.
  editor->setContextMenuPolicy(Qt::ActionsContextMenu);
  lines->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Using the editor as context drops the connection when the editor is destroyed.
  QObject::connect(action, &QAction::triggered, editor,
                   [editor] { editor->CancelOpenTransaction(); });
  return action;
}

QVBoxLayout* FooterBox(QWidget* editor, QPlainTextEdit* footer) {
  auto* box = new QVBoxLayout;
  box->addWidget(Caption(QStringLiteral("Linie dodatkowe :"), footer, editor));
  // Stretch 1 gives the footer the box's spare height.
  box->addWidget(footer, 1);
  return box;
}

void SetGridCell(QTableWidget* grid, int row, int column, const QString& text) {
  // An existing item is always updated, even to an empty text; a missing one is created only for a
  // non-empty text, so clearing an empty cell allocates nothing.
  if (QTableWidgetItem* item = grid->item(row, column)) {
    item->setText(text);
  } else if (!text.isEmpty()) {
    grid->setItem(row, column, new QTableWidgetItem(text));
  }
}

void InsertGridRow(QTableWidget* grid, int row, int columns) {
  // Rows are copied from the bottom up so each source row is read before it is overwritten: with 5
  // rows and row 1, row 4 takes row 3, then 3 takes 2, then 2 takes 1, and row 1 is cleared. The
  // row count never changes.
  for (int r = grid->rowCount() - 1; r > row; --r) {
    for (int c = 0; c < columns; ++c) {
      SetGridCell(grid, r, c, frames::CellText(grid, r - 1, c));
    }
  }
  for (int c = 0; c < columns; ++c) {
    SetGridCell(grid, row, c, QString());
  }
}

void DeleteGridRow(QTableWidget* grid, int row, int columns) {
  // With no rows last is -1, the copy loop does not run and the clearing calls find no items.
  const int last = grid->rowCount() - 1;
  // Rows are copied top-down: with 5 rows and row 1, rows 1 to 3 take rows 2 to 4 and row 4 is
  // cleared.
  for (int r = row; r < last; ++r) {
    for (int c = 0; c < columns; ++c) {
      SetGridCell(grid, r, c, frames::CellText(grid, r + 1, c));
    }
  }
  for (int c = 0; c < columns; ++c) {
    SetGridCell(grid, last, c, QString());
  }
}

}  // namespace kestra::documents
