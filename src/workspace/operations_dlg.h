// Copyright (c) 2026 Kestra workbench developers.
// TOperationsDlg: the tree of printer operations and the page of each one.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "sequences/sequence.h"

class QLabel;
class QListWidget;
class QLineEdit;
class QScrollArea;
class QStatusBar;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestra::controller {
class TKX400;
}
namespace kestra::frames {
class TBasicFrame;
class TPrinterSettingsFrame;
struct TPageSpec;
}  // namespace kestra::frames

namespace kestra::workspace {

// "Operacje sterujące drukarki fiskalnej": operation tree on the left, the
// chosen operation's page on the right. Created once; closing only hides it,
// so the pages keep their inputs until the program ends.
class TOperationsDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TOperationsDlg(kestra::controller::TKX400& kx, QWidget* parent = nullptr);
  ~TOperationsDlg() override;

  kestra::controller::TKX400& Controller() const { return kx_; }

  // The page of operation `number`, or none when it is not built.
  kestra::frames::TBasicFrame* PageBySheetNumber(int number) const;
  // The sheet (tab page) of operation `number`, or none.
  QWidget* SheetByNumber(int number) const;
  // The number of the shown operation; -1 when a group is selected.
  int ActiveSheetNumber() const;
  // Selects the first tree item of operation `number`; false when it is not in the tree.
  bool SelectOperation(int number);
  // The selected tree item's text (the operation's name); empty when none.
  QString SelectedOperationName() const;

  // Finds the next tree item containing the search text, wrapping once.
  void SearchButtonClick();

  // Opens the options dialog on its communication tab; set by the main window
  // (the button stays disabled until then).
  void SetConfigureHandler(std::function<void()> handler);

  // Passes every page through the workbench's translator as it is made
  // (pages are made on first use, so a later page is translated then).
  void SetPageTranslator(std::function<void(QWidget*)> translate);

  QTreeWidget* Tree() const { return tree_; }

  // Whether the tree also offers the pages kept out of it (pharmacy, ticket variants, VRAD,
  // Kosowo, SDF-3, ...): the setting kShowHiddenPagesKey (off by default) or the start option
  // "--all-pages" (SetShowHiddenPagesOption). Read when a dialog is made.
  static constexpr const char* kShowHiddenPagesKey = "OptionsDlg/ShowHiddenPages";
  static void SetShowHiddenPagesOption(bool on);
  static bool ShowsHiddenPages();
  QLineEdit* Search() const { return search_; }
  QToolButton* SearchButton() const { return searchButton_; }
  QLabel* TimePanel() const { return timePanel_; }
  QLabel* Label0() const { return label0_; }
  QStackedWidget* PageControl() const { return pageControl_; }
  // How the last "Wyślij" of a page ended, and whether the printer was asked.
  QStatusBar* StatusBar() const { return statusBar_; }
  QToolButton* Button(const char* objectName) const;

  // --- The recorder ---------------------------------------------------------
  const kestra::sequences::TSequences& Recorded() const { return recorded_; }
  void SetRecorded(const kestra::sequences::TSequences& operations);
  bool Recording() const { return recording_; }
  bool Playing() const { return playing_; }
  void RecordBTClick();
  void StopBTClick();
  // PlayBT once; RepeatBT asks how many times.
  void PlayBTClick(bool repeat);
  // The recorded list in "Zarejestrowane operacje"; true when accepted.
  bool ShowOperationsBTClick(bool okOnly = false);
  void LoadOperationsBTClick();
  void SaveOperationsBTClick();
  // The edit window of one recorded operation: its page, filled from the
  // snapshot, builds the command without sending it. True on OK.
  bool EditOperation(kestra::sequences::TSequence& operation);
  // "Wybór wstawianej operacji": a new operation of the chosen page (name,
  // number, snapshot); nothing when cancelled.
  std::optional<kestra::sequences::TSequence> PickOperation();

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void CreatePages();
  QScrollArea* MakeSheet(int number) const;
  kestra::frames::TBasicFrame* MakePage(int number) const;
  void LinkPages(int number) const;
  void PrepareTree();
  void BindDisplays();
  void ShowLastPackets() const;
  void TreeChange(QTreeWidgetItem* item);
  // Sheet 74 shown before its page has the printer's values: they are read first.
  void ReadPrinterSettings(kestra::frames::TPrinterSettingsFrame& page);
  void SendFromPage(kestra::frames::TBasicFrame* page, int number) const;
  void ShowErrorHandlingType() const;
  // Records the packet the controller shows (in notation).
  void Capture(const std::string& shown);
  void SetRecorderButtons(bool idle);

  kestra::controller::TKX400& kx_;
  QTreeWidget* tree_ = nullptr;
  QLineEdit* search_ = nullptr;
  QToolButton* searchButton_ = nullptr;
  QToolButton* configureButton_ = nullptr;
  QLabel* timePanel_ = nullptr;
  QLabel* label0_ = nullptr;
  QStackedWidget* pageControl_ = nullptr;
  QWidget* noSheet_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QLabel* errorTypePanel_ = nullptr;
  // Packets the controller has sent (counted by its display hook).
  unsigned long long sentPackets_ = 0;
  mutable std::map<int, QScrollArea*> sheets_;
  std::map<int, const kestra::frames::TPageSpec*> specs_;
  // Made on first use; see CreatePages.
  mutable std::map<int, kestra::frames::TBasicFrame*> pages_;
  std::function<void()> configure_;
  std::function<void(QWidget*)> translate_;
  mutable bool receiptPagesLinked_ = false;
  std::optional<QString> lastSent_;
  std::optional<QString> lastReceived_;
  bool playing_ = false;
  bool recording_ = false;
  kestra::sequences::TSequences recorded_;
  QElapsedTimer tick_;
  qint64 lastTick_ = 0;
};

// "Typy dokumentów": which kind of document a file is opened as.
class TDocTypesDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TDocTypesDlg(QWidget* parent = nullptr);
  // 1 receipt, 2 pharmacy receipt, 3 invoice; 0 when cancelled.
  int Result() const { return result_; }
  QListWidget* TypesLB() const { return typesLB_; }
  // Only the types whose editor exists can be chosen (1 receipt, 2 pharmacy
  // receipt, 3 invoice); the others stay listed, greyed out.
  void SetAvailableTypes(const std::vector<int>& types);
  void Choose();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QListWidget* typesLB_;
  int result_ = 0;
};

}  // namespace kestra::workspace
