// Txlsform: the spreadsheet window. The road of a click: a tool bar button
// or menu item runs its handler (given names below), which turns the
// selection and the widget state into one call on the SheetEditor it holds;
// the editor changes the cell model, records an undo step and recalculates;
// the handler then asks the grid model to repaint.
//
// Forminit (from "SPREADSHEET=" / "NEWSPREADSHEET=") sizes and places the
// window, loads the sheet when the path names another file than the current
// one (the data folder's copy first, else the archive member read into
// memory), and sets the print, edit and save flags from the options. The
// window is kept for the run: its sheet, current file and flags carry over.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "sheet/editor.h"
#include "sheet/xlsoptions.h"
#include "ui/windowcontext.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QPrinter;
class QTableView;
class QToolButton;

namespace sheetwindow {

class SheetModel;
class ToolRows;

class Txlsform : public QDialog {
  Q_OBJECT
 public:
  Txlsform(const ui::WindowContext& context, QWidget* parent = nullptr);
  ~Txlsform() override;

  void FormCreate();
  void Forminit(const std::string& path, const std::string& title, int positionCode, const std::string& options);
  void FormClose() { hide(); }

  void tbnewClick();
  void tbreloadClick();
  void tbopenClick();
  void tbsaveClick();
  void tbprintClick();
  void tbcutClick();
  void tbcopyClick();
  void tbpasteClick();
  void cbxfontChange();
  void cbxsizeChange();
  void tbcolorClick();
  void tbleftalignClick() { Align(sheet::HAlign::Left); }
  void tbcenteralignClick() { Align(sheet::HAlign::Center); }
  void tbrightalignClick() { Align(sheet::HAlign::Right); }
  void tbboldClick();
  void tbitalicClick();
  void tbunderlineClick();
  void tbstrikeoutClick();
  void tbmergeClick();
  void tbsplitClick();
  void Sum1Click(int tag);
  void ToolButton17Click() { Sort(true); }
  void ToolButton18Click() { Sort(false); }
  void tbborderstyleClick();
  void N11Click(int item);
  void ToolButton20Click();
  void ToolButton21Click();
  void pmiDeleteClick(int tag);   // 0 "Delete...", 1 "Insert..."
  void pmiFormatCellsClick();
  void edtCellEditChange();
  void edtCellEditExit();
  void sbookSetSelection();
  void sbookContextPopup(QPoint screenPoint);
  // The book's own sheet-menu request (a right click on a sheet tab).
  void sbookSheetPopupMenu(QPoint screenPoint) { sbookContextPopup(screenPoint); }
  void sbookClick() {}

  // The tool bar, cell bar, book and menus under their given names.
  ToolRows* ToolBar1;
  QToolButton *tbreload, *tbopen, *tbsave, *tbprint, *tbcut, *tbcopy, *tbpaste, *tbcolor;
  QToolButton *tbleftalign, *tbcenteralign, *tbrightalign, *tbbold, *tbitalic, *tbunderline, *tbstrikeout;
  QToolButton *tbmerge, *tbsplit, *ToolButton16, *ToolButton17, *ToolButton18, *tbborderstyle;
  QToolButton *ToolButton20, *ToolButton21;
  QComboBox *cbxfont, *cbxsize;
  QMenu *pmSummary, *pmBorders, *pmSheetPopup;
  QLabel* pnCellRect;
  QLineEdit* edtCellEdit;
  QTableView* sbook;
  QTabBar* sheetTabs;   // one tab per sheet of the book

  sheet::Workbook& Book() { return wb_; }
  sheet::SheetEditor& Editor() { return editor_; }
  const std::string& CurrentFile() const { return currentFile_; }
  bool NewSheet() const { return newSheet_; }
  sheet::XlsOptions Flags() const { return flags_; }
  sheet::Range Selection() const;
  void Select(const sheet::Range& r);

  // Seams for the file dialogs and the print preview; tests replace them.
  // Each file chooser gets a caption, a start folder and a filter and
  // returns the chosen path or "".
  std::function<QString(const QString&, const QString&, const QString&)> chooseOpenFile, chooseSaveFile;
  // Runs the preview; the default shows it through the modal seam.
  std::function<void(QDialog& preview)> runPreview;
  // The pages a print job paints (for the preview and for PDF).
  int PaintPages(QPrinter& printer);

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  enum class Kind { Xls, Csv };
  void BuildToolBar();
  void BuildMenus();
  bool LoadSheet(const std::string& path, Kind kind, bool memberAllowed);
  void AfterLoad();
  void Refresh();
  void ApplyLayout();
  void ReflectCell(int row, int col);
  void Align(sheet::HAlign a);
  void FontStyle(QToolButton* b, bool sheet::Font::*flag);
  void Sort(bool ascending);
  void ShowProblem(const std::string& message);
  void FillTabs();

  ui::WindowContext context_;
  sheet::Workbook wb_;
  sheet::SheetEditor editor_{wb_};
  SheetModel* model_ = nullptr;
  std::string currentFile_;
  sheet::XlsOptions flags_;
  bool newSheet_ = false;
  bool editing_ = false;         // set while the window itself updates the grid
  bool cellEditDirty_ = false;   // the cell edit was typed into since it was filled
  int pos_ = -1;
  std::vector<int> sizedRows_;
};

}  // namespace sheetwindow
