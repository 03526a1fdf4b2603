/*
 * Runs the spreadsheet window: a grid, a cell bar, sheet tabs and a tool bar over one workbook. An
 * editing command takes its range from Selection(), lets editor_ make the change, and calls
 * Refresh() to bring spans, grid and cell bar into line; where row or column sizes may have
 * changed, ApplyLayout() runs first. While the code itself changes widgets, Guard holds editing_
 * up, and the handlers that test it then ignore the signals. Sheets read from a file or a member
 * end in AfterLoad(), which shows them from the first cell.
 */
#include "sheet/window/xlsunit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "base/cp1252.h"
#include "base/filenames.h"
#include "base/streams.h"
#include "platform/dialogs.h"
#include "sheet/window/FeatureModify.h"
#include "sheet/window/formatcells.h"
#include "sheet/window/sheetmodel.h"
#include "sheet/window/sheetprint.h"
#include "sheet/window/toolrows.h"
#include "sheet/window/xlscol.h"
#include "sheet/parts.h"
#include "sheet/xlsfile.h"
#include "ui/placement.h"
#include "ui/waitcursor.h"

namespace sheetwindow {

using namespace sheet;

namespace {

// Sizes offered in the list; the box is editable, and cbxsizeChange takes other whole numbers too.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Column widths in 1/256 of a character, row heights in twips, as pixels.
int ColumnPixels(int width) { return int(std::nearbyint(width / 256.0 * 7 + 5)); }
// Fifteen twips make a pixel at 96 dots an inch, so 255 twips give 17 pixels. The floor of 2 keeps
// a row of height 0 from vanishing.
int RowPixels(int twips) { return std::max(2, int(std::nearbyint(twips / 15.0))); }

// Raises a flag for the length of a scope and then puts back the value it found, not false. Guards
// can therefore nest, as when tbnewClick calls FillTabs: the inner one ending does not lower the
// outer one's flag.
struct Guard {
  bool& flag;
  bool old;
  explicit Guard(bool& f) : flag(f), old(f) { flag = true; }
  ~Guard() { flag = old; }
};

// The picture of border preset `item`: a 24 x 14 box with its edges drawn.
QIcon BorderIcon(int item) {
  QPixmap pm(24, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const BorderPreset& b = BorderPresetAt(item);
  // A dotted grey box with a middle cross goes down first, so edges the preset leaves alone still
  // show where they would be.
  p.setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
  p.drawRect(2, 1, 19, 11);
  p.drawLine(12, 1, 12, 12);
  p.drawLine(2, 6, 21, 6);
  auto edge = [&](PresetEdge e, QPointF a, QPointF z, bool vertical) {
    if (e == PresetEdge::Keep || e == PresetEdge::Default) return;
    DrawEdge(p, e == PresetEdge::Thin ? Edge::Thin : e == PresetEdge::Thick ? Edge::Thick : Edge::Double, a, z, vertical);
  };
  edge(b.left, {2, 1}, {2, 12}, true);
  edge(b.top, {2, 1}, {21, 1}, false);
  edge(b.right, {21, 1}, {21, 12}, true);
  edge(b.bottom, {2, 12}, {21, 12}, false);
  // The inner edge is drawn twice, once for the upright and once for the level line of the cross.
  edge(b.inner, {12, 1}, {12, 12}, true);
  edge(b.inner, {2, 6}, {21, 6}, false);
  return QIcon(pm);
}

}  // namespace

Txlsform::Txlsform(const ui::WindowContext& context, QWidget* parent) : QDialog(parent), context_(context) {
  setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
  resize(900, 600);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildToolBar();
  layout->addWidget(ToolBar1);

  auto* pnCell = new QWidget(this);
  pnCell->setObjectName("pnCell");
  auto* cellBar = new QHBoxLayout(pnCell);
  cellBar->setContentsMargins(4, 2, 4, 2);
  pnCellRect = new QLabel("A1", pnCell);
  pnCellRect->setMinimumWidth(90);
  pnCellRect->setFrameShape(QFrame::StyledPanel);
  cellBar->addWidget(pnCellRect);
  cellBar->addWidget(new QLabel("Cell text = ", pnCell));
  edtCellEdit = new QLineEdit(pnCell);
  cellBar->addWidget(edtCellEdit, 1);
  layout->addWidget(pnCell);

  sbook = new SheetView(editor_, this);
  // Fonts and section sizes before the model: with 65,536 rows in place,
  // each of these would resize every section and measure the headers again.
  sbook->setFont(QFont("Arial", 10));
  sbook->horizontalHeader()->setFont(QFont("Arial"));
  sbook->verticalHeader()->setFont(QFont("Arial"));
  sbook->verticalHeader()->setFixedWidth(48);
  sbook->verticalHeader()->setDefaultSectionSize(RowPixels(255));
  sbook->horizontalHeader()->setDefaultSectionSize(64);
  model_ = new SheetModel(editor_, this);
  sbook->setModel(model_);
  sbook->setItemDelegate(new BorderDelegate(editor_, sbook));
  // The event filter installed below opens the menu itself, for the mouse and for the keyboard.
  sbook->setContextMenuPolicy(Qt::NoContextMenu);
  sbook->installEventFilter(this);
  // Both are watched because mouse events reach the viewport while key presses reach the view.
  sbook->viewport()->installEventFilter(this);
  layout->addWidget(sbook, 1);
  sheetTabs = new QTabBar(this);
  sheetTabs->setShape(QTabBar::RoundedSouth);
  sheetTabs->setExpanding(false);
  sheetTabs->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(sheetTabs, &QTabBar::customContextMenuRequested, this,
          [this](QPoint at) { sbookSheetPopupMenu(sheetTabs->mapToGlobal(at)); });
  layout->addWidget(sheetTabs);
  connect(sheetTabs, &QTabBar::currentChanged, this, [this](int index) {
    // Filling the tabs by code also sends currentChanged; editing_ keeps that from switching the
    // active sheet.
    if (editing_ || index < 0 || size_t(index) >= wb_.sheets.size() || index == editor_.active) return;
    editor_.active = index;
    ApplyLayout();
    Refresh();
    Select(Range{0, 0, 0, 0});
  });
  // Widths and heights the reader drags are kept with the sheet (and saved).
  connect(sbook->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int px) {
    // The inverse of ColumnPixels: 75 pixels are (75 - 5) / 7 * 256 = 2560. Below 5 pixels the
    // result would be negative, so it stops at 0. Sizes set by ApplyLayout come with editing_ up
    // and are not written back.
    if (!editing_) editor_.Active().colWidths[col] = std::max(0, int(std::nearbyint((px - 5) / 7.0 * 256)));
  });
  connect(sbook->verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int px) {
    if (editing_) return;
    editor_.Active().rowHeights[row] = px * 15;
    editor_.Active().rowHeightsUnmarked.erase(row);
  });
  // Needs the tool bar and the grid in place: it hangs a menu on ToolButton16 and adds the
  // shortcut actions to sbook.
  BuildMenus();

  // Connected after setModel, which gives the view a new selection model; a connection made
  // earlier would be to the wrong object.
  connect(sbook->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { sbookSetSelection(); });
  connect(sbook->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { sbookSetSelection(); });
  // A cell typed into in the grid changes under an unchanged selection:
  // the cell bar shows what the cell holds now.
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] {
    if (!editing_) sbookSetSelection();
  });
  // textEdited is sent for the reader's typing but not for setText, so filling the bar from a cell
  // does not mark it as changed.
  connect(edtCellEdit, &QLineEdit::textEdited, this, [this] {
    cellEditDirty_ = true;
    edtCellEditChange();
  });
  connect(edtCellEdit, &QLineEdit::editingFinished, this, [this] { edtCellEditExit(); });
  FormCreate();
  // Making the first cell current sends currentChanged, which fills the cell bar for the first
  // time.
  sbook->setCurrentIndex(model_->index(0, 0));
}

Txlsform::~Txlsform() = default;

void Txlsform::BuildToolBar() {
  // Groups of tools that wrap onto a second row in a narrow window: every
  // command stays a click away at the window's usual sizes.
  ToolBar1 = new ToolRows(this);
  ToolBar1->setObjectName("ToolBar1");
  // Each call appends to the group open at that moment, so the order of the calls is the order on
  // screen.
  auto button = [this](const QString& text, const QString& hint, bool checkable = false) {
    auto* b = new QToolButton(ToolBar1);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    ToolBar1->Add(b);
    return b;
  };
  tbreload = button("&New", "New Spread Sheet");
  tbopen = button("Open", "Open Spread Sheet");
  tbsave = button("Save", "Save Spead Sheet");
  tbprint = button("Print", "Print");
  ToolBar1->NewGroup();
  tbcut = button("Cut", "Cut");
  tbcopy = button("Copy", "Copy");
  tbpaste = button("Paste", "Paste");
  ToolBar1->NewGroup();
  cbxfont = new QComboBox(ToolBar1);
  cbxfont->setEditable(true);
  cbxfont->setFixedWidth(130);
  cbxfont->setToolTip("Font");
  ToolBar1->Add(cbxfont);
  cbxsize = new QComboBox(ToolBar1);
  // Must come before any use of lineEdit(), which is null while a combo box is not editable.
  cbxsize->setEditable(true);
  cbxsize->setToolTip("Size");
  for (int s : kSizes) cbxsize->addItem(QString::number(s));
  // Only digits get through.
  cbxsize->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), cbxsize));
  ToolBar1->Add(cbxsize);
  tbcolor = button("Colour", "Font Colour");
  ToolBar1->NewGroup();
  tbleftalign = button("Left", "Align Left", true);
  tbcenteralign = button("Centre", "Center", true);
  tbrightalign = button("Right", "Align Right", true);
  ToolBar1->NewGroup();
  tbbold = button("B", "Bold", true);
  tbitalic = button("I", "Italic", true);
  tbunderline = button("U", "Underline", true);
  tbstrikeout = button("S", "StrikeOut", true);
  // The four style buttons wear the style they set; each font is copied, changed and given back so
  // that the rest of it stays as it was.
  QFont f = tbbold->font();
  f.setBold(true);
  tbbold->setFont(f);
  f = tbitalic->font();
  f.setItalic(true);
  tbitalic->setFont(f);
  f = tbunderline->font();
  f.setUnderline(true);
  tbunderline->setFont(f);
  f = tbstrikeout->font();
  f.setStrikeOut(true);
  tbstrikeout->setFont(f);
  ToolBar1->NewGroup();
  tbmerge = button("Merge", "Merge Cells");
  tbsplit = button("Split", "Split Cells");
  ToolButton16 = button(QString::fromUtf8("\u03A3"), "Sum");
  ToolButton17 = button("A-Z", "Sort Ascending");
  ToolButton18 = button("Z-A", "Sort Descending");
  tbborderstyle = button("Borders", "Borders");
  ToolBar1->NewGroup();
  ToolButton20 = button("Undo", "Undo");
  ToolButton21 = button("Redo", "Redo");

  connect(tbreload, &QToolButton::clicked, this, [this] { tbreloadClick(); });
  connect(tbopen, &QToolButton::clicked, this, [this] { tbopenClick(); });
  connect(tbsave, &QToolButton::clicked, this, [this] { tbsaveClick(); });
  connect(tbprint, &QToolButton::clicked, this, [this] { tbprintClick(); });
  connect(tbcut, &QToolButton::clicked, this, [this] { tbcutClick(); });
  connect(tbcopy, &QToolButton::clicked, this, [this] { tbcopyClick(); });
  connect(tbpaste, &QToolButton::clicked, this, [this] { tbpasteClick(); });
  // textActivated reports the reader's choice and not setCurrentText, so ReflectCell can show a
  // cell's font without formatting the selection.
  connect(cbxfont, &QComboBox::textActivated, this, [this] { cbxfontChange(); });
  connect(cbxsize, &QComboBox::textActivated, this, [this] { cbxsizeChange(); });
  // Enter in either combo gives the focus to the book.
  connect(cbxfont->lineEdit(), &QLineEdit::returnPressed, this, [this] { sbook->setFocus(); });
  connect(cbxsize->lineEdit(), &QLineEdit::returnPressed, this, [this] { sbook->setFocus(); });
  connect(tbcolor, &QToolButton::clicked, this, [this] { tbcolorClick(); });
  connect(tbleftalign, &QToolButton::clicked, this, [this] { tbleftalignClick(); });
  connect(tbcenteralign, &QToolButton::clicked, this, [this] { tbcenteralignClick(); });
  connect(tbrightalign, &QToolButton::clicked, this, [this] { tbrightalignClick(); });
  connect(tbbold, &QToolButton::clicked, this, [this] { tbboldClick(); });
  connect(tbitalic, &QToolButton::clicked, this, [this] { tbitalicClick(); });
  connect(tbunderline, &QToolButton::clicked, this, [this] { tbunderlineClick(); });
  connect(tbstrikeout, &QToolButton::clicked, this, [this] { tbstrikeoutClick(); });
  connect(tbmerge, &QToolButton::clicked, this, [this] { tbmergeClick(); });
  connect(tbsplit, &QToolButton::clicked, this, [this] { tbsplitClick(); });
  connect(ToolButton16, &QToolButton::clicked, this, [this] { Sum1Click(0); });
  connect(ToolButton17, &QToolButton::clicked, this, [this] { ToolButton17Click(); });
  connect(ToolButton18, &QToolButton::clicked, this, [this] { ToolButton18Click(); });
  connect(tbborderstyle, &QToolButton::clicked, this, [this] { tbborderstyleClick(); });
  connect(ToolButton20, &QToolButton::clicked, this, [this] { ToolButton20Click(); });
  connect(ToolButton21, &QToolButton::clicked, this, [this] { ToolButton21Click(); });
}

void Txlsform::BuildMenus() {
  pmSummary = new QMenu(this);
  const char* names[] = {"Sum", "Average", "Count", "Max", "Min"};
  // The place in `names` is the tag that Sum1Click passes to editor_.Summary unchanged, so the
  // names must stay in the order Summary counts them.
  for (int tag = 0; tag < 5; ++tag) connect(pmSummary->addAction(names[tag]), &QAction::triggered, this, [this, tag] { Sum1Click(tag); });
  ToolButton16->setMenu(pmSummary);
  // A click on the button itself sums; the arrow beside it opens the menu.
  ToolButton16->setPopupMode(QToolButton::MenuButtonPopup);

  pmBorders = new QMenu(this);
  for (int i = 0; i < kBorderPresets; ++i) {
    QAction* a = pmBorders->addAction(BorderIcon(i), QString());
    a->setToolTip(QString("Borders %1").arg(i));
    // The same number picks the icon here and the preset in N11Click.
    connect(a, &QAction::triggered, this, [this, i] { N11Click(i); });
  }

  pmSheetPopup = new QMenu(this);
  auto add = [this](const QString& text, QKeySequence keys, std::function<void()> run) {
    QAction* a = pmSheetPopup->addAction(text);
    if (!keys.isEmpty()) {
      a->setShortcut(keys);
      // With this context and the action added to the grid, the keys work while the grid or a
      // child of it has the focus. In the cell bar, Ctrl+C and its neighbours stay with the line
      // edit.
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      sbook->addAction(a);
    }
    connect(a, &QAction::triggered, this, std::move(run));
    return a;
  };
  add("Cu&t", QKeySequence("Ctrl+X"), [this] { tbcutClick(); });
  add("&Copy", QKeySequence("Ctrl+C"), [this] { tbcopyClick(); });
  add("&Paste", QKeySequence("Ctrl+V"), [this] { tbpasteClick(); });
  pmSheetPopup->addSeparator();
  add("Merge cells", {}, [this] { tbmergeClick(); });
  add("Split cells", {}, [this] { tbsplitClick(); });
  pmSheetPopup->addSeparator();
  // One handler serves both entries: tag 0 deletes, tag 1 inserts.
  add("Delete...", {}, [this] { pmiDeleteClick(0); });
  add("Insert...", {}, [this] { pmiDeleteClick(1); });
  pmSheetPopup->addSeparator();
  add("Format Cells...", {}, [this] { pmiFormatCellsClick(); });
}

void Txlsform::FormCreate() {
  // Filling the boxes is no choice of the reader's.
  Guard g(editing_);
  cbxfont->clear();
  cbxfont->addItems(QFontDatabase::families());
  cbxfont->setCurrentText("Arial");
  cbxsize->setCurrentText("10");
  // The file choosers and the preview run through function members, so a caller can put others in
  // their place and use the commands without these dialogs.
  chooseOpenFile = [this](const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(this, caption, folder, filter);
  };
  chooseSaveFile = [this](const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getSaveFileName(this, caption, folder, filter);
  };
  runPreview = [](QDialog& preview) { platform::CurrentDialogs().RunModal(preview); };
}

void Txlsform::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Placed on each showing; Forminit places the window itself when it is already visible, since no
  // show event follows then.
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Widget);
}

// ---- sheets in and out ----------------------------------------------------

void Txlsform::Forminit(const std::string& path, const std::string& title, int positionCode, const std::string& options) {
  // Nine tenths of the work area: 1920 x 1040 gives 1728 x 936.
  QRect work = ui::WorkArea();
  resize(int(std::nearbyint(work.width() * 0.9)), int(std::nearbyint(work.height() * 0.9)));
  pos_ = positionCode;
  if (isVisible()) ui::PlaceByCode(*this, pos_, ui::PlacementRule::Widget);
  // The title arrives in code page 1252 and is converted for Qt.
  setWindowTitle("SpreadSheet Widget: " + QString::fromStdU16String(base::Cp1252ToUtf16(title)));
  newSheet_ = path.empty();
  // Opening the path that is already current does not load it again, so the sheet stays as the
  // reader left it. A new path is loaded by its extension in either case of letters; extensions
  // other than .xls and .csv load nothing.
  if (!path.empty() && path != currentFile_) {
    currentFile_ = path;
    std::string ext = base::LowerCase(base::ExtractFileExt(path));
    if (ext == ".xls") LoadSheet(path, Kind::Xls, true);
    else if (ext == ".csv") LoadSheet(path, Kind::Csv, true);
  }
  // Empty options leave the flags of the earlier call in force. Opening another file depends on
  // the save flag, as saving does.
  if (!options.empty()) {
    flags_ = ParseXlsOptions(options);
    tbprint->setEnabled(flags_.print);
    tbsave->setEnabled(flags_.save);
    tbopen->setEnabled(flags_.save);
    editor_.protectedSheet = !flags_.edit;
  }
  // With no path there is nothing to reload, and clearing currentFile_ makes Save ask for a name.
  if (newSheet_) {
    tbreload->setEnabled(false);
    currentFile_.clear();
    tbnewClick();
  }
}

void Txlsform::ShowProblem(const std::string& message) {
  // The text is decoded as UTF-8, which is why member names are converted from code page 1252
  // before they are put into a message.
  platform::ErrorBox(QString::fromStdString(message));
}

bool Txlsform::LoadSheet(const std::string& path, Kind kind, bool memberAllowed) {
  // Starts from an empty sheet, so the former one is gone even when the new file cannot be found
  // or read. The result is true only once the sheet has been read and shown.
  tbnewClick();
  std::string bytes;
  bool fromMember = false;
  {
    ui::WaitCursor wait;
    if (base::FileExists(path)) {
      // A sheet of some megabytes: its memory made ready at once.
      if (!base::ReadWholeFile(path, bytes, [](char* at, size_t size) { sheet::PrepareMemory(at, size, 8); })) {
        ShowProblem("The file " + path + " could not be read.");
        return false;
      }
    } else if (memberAllowed) {
      // With no such file on disk, the bare file name is looked up as a member through the
      // window's context. tbopenClick forbids this, as its path comes from a file dialog.
      base::MemoryStream member;
      std::string name = base::ExtractFileName(path);
      if (!context_.GetFromZipAsStream(name, member)) {
        ShowProblem("File not found: " + base::Cp1252ToUtf8(name));
        return false;
      }
      bytes = member.TakeBytes();
      fromMember = true;
    } else {
      ShowProblem("File not found: " + path);
      return false;
    }
    FileResult r = kind == Kind::Xls ? ReadXls(bytes, wb_) : ReadCsv(bytes, wb_);
    if (!r.ok) {
      ShowProblem(r.message);
      return false;
    }
    AfterLoad();
    // A message with a good result is a notice about the load, shown once the sheet is in the
    // window.
    if (!r.message.empty()) platform::InfoBox(QString::fromStdString(r.message));
  }
  // A CSV sheet or a member takes its protection from the edit flag. An .xls from disk is left as
  // the load set it, unless the caller decides, as tbopenClick does.
  if (kind == Kind::Csv || fromMember) editor_.protectedSheet = !flags_.edit;
  return true;
}

void Txlsform::AfterLoad() {
  // Comes first, because the steps after it read the editor's active sheet.
  editor_.Reset();
  FillTabs();
  ApplyLayout();
  Refresh();
  Select(Range{0, 0, 0, 0});
}

void Txlsform::FillTabs() {
  // Removing and adding tabs sends currentChanged several times; unguarded, that would change the
  // active sheet halfway through.
  Guard g(editing_);
  while (sheetTabs->count() > 0) sheetTabs->removeTab(0);
  for (const auto& sh : wb_.sheets) sheetTabs->addTab(QString::fromStdString(sh.name));
  sheetTabs->setCurrentIndex(editor_.active);
  // A workbook of one sheet shows no tabs.
  sheetTabs->setVisible(wb_.sheets.size() > 1);
}

void Txlsform::ApplyLayout() {
  // Without the guard each resize would be written back to the sheet, rounded to pixels: a width
  // of 2500 shows as 73 pixels, which converts back to 2487.
  Guard g(editing_);
  const Sheet& s = editor_.Active();
  // Only what changes: each resize lays the header out again.
  for (int c = 0; c < kMaxCols; ++c) {
    auto it = s.colWidths.find(c);
    int px = it == s.colWidths.end() ? 64 : ColumnPixels(it->second);
    if (sbook->columnWidth(c) != px) sbook->setColumnWidth(c, px);
  }
  // Rows sized for the sheet shown before return to the default first. Keeping their numbers in
  // sizedRows_ avoids a pass over all 65,536 rows.
  for (int r : sizedRows_) sbook->setRowHeight(r, RowPixels(255));
  sizedRows_.clear();
  for (const auto& [row, twips] : s.rowHeights) {
    sbook->setRowHeight(row, RowPixels(twips));
    sizedRows_.push_back(row);
  }
}

void Txlsform::Refresh() {
  Guard g(editing_);
  sheetTabs->setCurrentIndex(editor_.active);
  // Spans are rebuilt from the sheet's merges each time, so a split or an undone merge leaves none
  // behind.
  sbook->clearSpans();
  for (const auto& m : editor_.Active().merges) sbook->setSpan(m.top, m.left, m.Rows(), m.Cols());
  model_->Changed();
  // The cell bar and the buttons follow the top left cell, whose text or style may just have
  // changed.
  Range sel = Selection();
  ReflectCell(sel.top, sel.left);
}

void Txlsform::tbnewClick() {
  {
    Guard g(editing_);
    editor_.New();
    FillTabs();
    ApplyLayout();
    sbook->clearSpans();
    model_->Changed();
  }
  Select(Range{0, 0, 0, 0});
  // Select sends no signal when the first cell was already selected, so the bar is filled
  // directly.
  ReflectCell(0, 0);
  pnCellRect->setText("A1");
  {
    Guard g(editing_);
    edtCellEdit->clear();
  }
  // Cleared before the focus moves: leaving the cell bar sends editingFinished, and a flag still
  // up would write the old text into the new sheet.
  cellEditDirty_ = false;
  sbook->setFocus();
}

void Txlsform::tbreloadClick() {
  // The book's own sheet again, dropping the reader's changes. The member is
  // read by the current file's extension: a ".csv" member is no workbook.
  if (currentFile_.empty()) return tbnewClick();
  // Only the file name counts here: the sheet comes from the member of that name, not from disk.
  std::string name = base::ExtractFileName(currentFile_);
  std::string ext = base::LowerCase(base::ExtractFileExt(name));
  // If the member is missing or cannot be read, the reader is left with this empty sheet.
  tbnewClick();
  base::MemoryStream member;
  if (!context_.GetFromZipAsStream(name, member)) {
    ShowProblem("File not found: " + base::Cp1252ToUtf8(name));
    return;
  }
  std::string bytes = member.TakeBytes();
  FileResult r = ext == ".csv" ? ReadCsv(bytes, wb_) : ReadXls(bytes, wb_);
  if (!r.ok) return ShowProblem(r.message);
  AfterLoad();
  editor_.protectedSheet = !flags_.edit;
}

void Txlsform::tbopenClick() {
  QString chosen = chooseOpenFile("Load Spreadsheet...", QCoreApplication::applicationDirPath(),
                                  "All supported formats (*.xls *.csv)");
  // An empty name means the dialog was cancelled.
  if (chosen.isEmpty()) return;
  std::string path = chosen.toStdString();
  std::string ext = base::LowerCase(base::ExtractFileExt(path));
  // A name typed with another extension is dropped without a message.
  if (ext != ".xls" && ext != ".csv") return;
  // A file that does not load does not become the current file: a Save
  // after it would write the empty sheet over the reader's file.
  if (LoadSheet(path, ext == ".xls" ? Kind::Xls : Kind::Csv, false)) currentFile_ = path;
  editor_.protectedSheet = !flags_.edit;
}

void Txlsform::tbsaveClick() {
  std::string target;
  if (!currentFile_.empty()) {
    // Saving writes the .xls format whatever was opened: "prices.csv" is saved as "prices.xls",
    // and that becomes the current file.
    target = base::ChangeFileExt(currentFile_, ".xls");
    currentFile_ = target;
  } else {
    QString chosen = chooseSaveFile("Save Spreadsheet As...", QCoreApplication::applicationDirPath(),
                                    "Excel Spreadsheets (*.xls)");
    // Cancelling writes nothing. The name chosen here does not go into currentFile_, so the next
    // Save of a new sheet asks again.
    if (chosen.isEmpty()) return;
    target = base::ChangeFileExt(chosen.toStdString(), ".xls");
  }
  FileResult r;
  {
    ui::WaitCursor wait;
    // The result outlives the block, so the wait cursor has ended before a message appears.
    r = SaveXls(wb_, target);
  }
  if (!r.ok) ShowProblem(r.message);
  // What the file format could not hold, in one message.
  else if (!r.message.empty()) platform::InfoBox(QString::fromStdString(r.message));
}

// Prints the active sheet, not the whole workbook.
int Txlsform::PaintPages(QPrinter& printer) { return PrintSheet(printer, wb_, editor_.active); }

void Txlsform::tbprintClick() {
  // Brings the window's own painting up to date before the preview is set up and takes over.
  repaint();
  QCoreApplication::processEvents();
  QPrinter printer(QPrinter::HighResolution);
  SetUpPrinter(printer);
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle(kReportCaption);
  // The preview asks for the pages whenever it needs them and hands over its printer, so they are
  // painted anew after a change of paper or orientation.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PaintPages(*p); });
  runPreview(preview);
}

// ---- selection and the cell bar -------------------------------------------

Range Txlsform::Selection() const {
  // The ranges, not the cells: a whole sheet is sixteen million of them.
  const QItemSelection picked = sbook->selectionModel()->selection();
  // With nothing selected the current cell counts, and without one the first cell, so callers
  // always get a range.
  if (picked.isEmpty()) {
    QModelIndex c = sbook->currentIndex();
    return c.isValid() ? Range{c.row(), c.column(), c.row(), c.column()} : Range{0, 0, 0, 0};
  }
  // Starts inside out so that the first range sets all four sides. The result is the box around
  // everything picked: B2:C3 together with E5 gives B2:E5, and commands also act on the cells in
  // between.
  Range r{kMaxRows, kMaxCols, -1, -1};
  for (const QItemSelectionRange& p : picked) {
    r.top = std::min(r.top, p.top());
    r.left = std::min(r.left, p.left());
    r.bottom = std::max(r.bottom, p.bottom());
    r.right = std::max(r.right, p.right());
  }
  return r;
}

void Txlsform::Select(const Range& r) {
  QItemSelection s(model_->index(r.top, r.left), model_->index(r.bottom, r.right));
  // NoUpdate moves the current cell without touching the selection; the next line then replaces
  // the selection in one step.
  sbook->selectionModel()->setCurrentIndex(model_->index(r.top, r.left), QItemSelectionModel::NoUpdate);
  sbook->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
}

void Txlsform::ReflectCell(int row, int col) {
  Guard g(editing_);
  edtCellEdit->setReadOnly(editor_.protectedSheet);
  const Cell* c = editor_.Active().Find(row, col);
  // A cell that was never stored has no style of its own and shows the workbook's first one.
  const CellStyle& s = c ? wb_.StyleOf(*c) : wb_.styles[0];
  HAlign a = SheetModel::Displayed(wb_, c);
  // Fill and Justify have no button, so they light the left one.
  tbleftalign->setChecked(a == HAlign::Left || a == HAlign::Fill || a == HAlign::Justify);
  tbcenteralign->setChecked(a == HAlign::Center);
  tbrightalign->setChecked(a == HAlign::Right);
  tbbold->setChecked(s.font.bold);
  tbitalic->setChecked(s.font.italic);
  tbunderline->setChecked(s.font.underline);
  tbstrikeout->setChecked(s.font.strike);
  edtCellEdit->setText(QString::fromStdString(wb_.InputText(editor_.active, row, col)));
  // The text now in the bar is the cell's own, so leaving the bar must not write it back.
  cellEditDirty_ = false;
  cbxfont->setCurrentText(QString::fromStdString(s.font.name));
  // Twenty twips make a point: 210 shows as 10.5.
  cbxsize->setCurrentText(FormatNumber(s.font.twips / 20.0).c_str());
}

void Txlsform::sbookSetSelection() {
  Range r = Selection();
  ReflectCell(r.top, r.left);
  pnCellRect->setText(QString::fromStdString(RangeName(r, wb_.refStyle)));
}

void Txlsform::edtCellEditChange() {
  if (editing_) return;
  Range r = Selection();
  // Runs on each keystroke and repaints only the grid. A full Refresh would call ReflectCell,
  // which replaces the line being typed.
  if (editor_.TypeText(r.top, r.left, edtCellEdit->text().toStdString())) {
    // Keeps the model's dataChanged from reaching sbookSetSelection, which would also replace the
    // line and drop the dirty flag.
    Guard g(editing_);
    model_->Changed();
  }
}

void Txlsform::edtCellEditExit() {
  // editingFinished comes on Enter and again when the focus leaves; the dirty flag lets only the
  // first of them store the text, and a visit without typing stores nothing.
  if (editing_ || !cellEditDirty_) return;
  // Lowered before setFocus below, which itself makes the bar lose the focus and brings this
  // handler round again.
  cellEditDirty_ = false;
  Range r = Selection();
  editor_.SetInput(r.top, r.left, edtCellEdit->text().toStdString());
  Refresh();
  sbook->setFocus();
  sbookSetSelection();
}

bool Txlsform::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::ContextMenu && (o == sbook || o == sbook->viewport())) {
    auto* ce = static_cast<QContextMenuEvent*>(e);
    // From the keyboard the menu opens at the window's client origin.
    sbookContextPopup(ce->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(0, 0)) : ce->globalPos());
    return true;
  }
  // While a cell is being edited in the grid, Delete belongs to its editor and removes a
  // character, not the cells.
  if (e->type() == QEvent::KeyPress && o == sbook && !static_cast<SheetView*>(sbook)->Editing()) {
    auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->key() == Qt::Key_Delete) {
      if (editor_.Clear(Selection())) Refresh();
      // The key is used up even when nothing was cleared, so the view does not handle it as well.
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void Txlsform::sbookContextPopup(QPoint screenPoint) { pmSheetPopup->popup(screenPoint); }

// ---- editing --------------------------------------------------------------

void Txlsform::tbcutClick() {
  // The copy has to be taken first, while the cells still hold their contents.
  tbcopyClick();
  if (editor_.Clear(Selection())) Refresh();
}

void Txlsform::tbcopyClick() {
  QApplication::clipboard()->setText(QString::fromStdString(editor_.CopyText(Selection())));
}

void Txlsform::tbpasteClick() {
  Range r = Selection();
  // Only the top left corner of the selection is passed on; its size plays no part here.
  if (editor_.Paste(r.top, r.left, QApplication::clipboard()->text().toStdString())) Refresh();
}

void Txlsform::cbxfontChange() {
  std::string name = cbxfont->currentText().toStdString();
  // An emptied font box changes nothing.
  if (name.empty()) return;
  if (editor_.Format(Selection(), [&](CellStyle& s) { s.font.name = name; })) Refresh();
}

void Txlsform::cbxsizeChange() {
  bool ok = false;
  int size = cbxsize->currentText().trimmed().toInt(&ok);
  // Takes whole points from 1 to 409, stored in twips: 12 becomes 240. An empty box fails the
  // conversion and is ignored.
  if (!ok || size < 1 || size > 409) return;
  if (editor_.Format(Selection(), [&](CellStyle& s) { s.font.twips = size * 20; })) Refresh();
}

void Txlsform::tbcolorClick() {
  Txlscolfrm colours(wb_.palette, this);
  // Opens the palette just below the button, at its left edge.
  colours.FormInit(tbcolor->mapToGlobal(QPoint(0, tbcolor->height())));
  platform::CurrentDialogs().RunModal(colours);
  int chosen = colours.Chosen();
  // Covers both the Close button and a popup dismissed without a choice.
  if (chosen < 0) return;
  Range r = Selection();
  // Only the top left cell takes the colour.
  if (editor_.Format(Range{r.top, r.left, r.top, r.left}, [&](CellStyle& s) { s.font.colour = chosen; })) Refresh();
}

void Txlsform::Align(HAlign a) {
  if (!editor_.Format(Selection(), [&](CellStyle& s) { s.align = a; })) {
    // Refreshes even when nothing was formatted: the click has already toggled the button, and
    // ReflectCell sets all three back to what the cell shows.
    Refresh();
    return;
  }
  Refresh();
}

void Txlsform::FontStyle(QToolButton* b, bool Font::*flag) {
  // The click has already toggled the button, so this is the state wanted. The whole range gets
  // that one value instead of each cell being flipped: with a plain cell at the top left and a
  // bold one beside it, a click makes both bold.
  bool down = b->isChecked();
  editor_.Format(Selection(), [&](CellStyle& s) { s.font.*flag = down; });
  // Runs whatever Format returned, so that a button whose change was refused goes back up.
  Refresh();
}

void Txlsform::tbboldClick() { FontStyle(tbbold, &Font::bold); }
void Txlsform::tbitalicClick() { FontStyle(tbitalic, &Font::italic); }
void Txlsform::tbunderlineClick() { FontStyle(tbunderline, &Font::underline); }
void Txlsform::tbstrikeoutClick() { FontStyle(tbstrikeout, &Font::strike); }

void Txlsform::tbmergeClick() {
  // Refresh turns the changed list of merges into spans of the grid.
  if (editor_.Merge(Selection())) Refresh();
}

void Txlsform::tbsplitClick() {
  if (editor_.Split(Selection())) Refresh();
}

void Txlsform::Sum1Click(int tag) {
  // The tag follows the menu: 0 is the sum, 4 the minimum.
  if (editor_.Summary(Selection(), tag)) Refresh();
}

void Txlsform::Sort(bool ascending) {
  if (editor_.Sort(Selection(), ascending)) Refresh();
}

void Txlsform::tbborderstyleClick() {
  tbborderstyle->setDown(true);
  // exec returns when the menu closes, so the button looks pressed for as long as the menu is
  // open.
  pmBorders->exec(tbborderstyle->mapToGlobal(QPoint(0, tbborderstyle->height())));
  tbborderstyle->setDown(false);
}

void Txlsform::N11Click(int item) {
  if (editor_.Borders(Selection(), item)) Refresh();
}

void Txlsform::ToolButton20Click() {
  if (editor_.Undo()) {
    // A step taken back may have changed row or column sizes, which Refresh alone does not apply.
    ApplyLayout();
    Refresh();
  }
}

void Txlsform::ToolButton21Click() {
  if (editor_.Redo()) {
    ApplyLayout();
    Refresh();
  }
}

void Txlsform::pmiDeleteClick(int tag) {
  // The menu's command is ignored while a cell is being edited in the grid.
  if (static_cast<SheetView*>(sbook)->Editing()) return;
  TFeatureModifyForm form(tag == 1, this);
  // Its top left corner: half the sum of the window's top and height, half
  // the sum of its left and width.
  form.move((x() + width()) / 2, (y() + height()) / 2);
  if (platform::CurrentDialogs().RunModal(form) != QDialog::Accepted) return;
  Range r = Selection();
  // The form's Kind() says how to insert or delete; the range is the selection's enclosing box.
  bool ok = tag == 1 ? editor_.Insert(r, form.Kind()) : editor_.Delete(r, form.Kind());
  if (ok) {
    // Inserted or deleted rows and columns can shift the stored sizes, so these go to the grid
    // before the contents.
    ApplyLayout();
    Refresh();
  }
}

void Txlsform::pmiFormatCellsClick() {
  Range r = Selection();
  const Cell* c = editor_.Active().Find(r.top, r.left);
  // The dialog starts from the top left cell's style, which stands for the whole selection.
  CellStyle start = c ? wb_.StyleOf(*c) : wb_.styles[0];
  TFormatCells dialog(start, this);
  if (platform::CurrentDialogs().RunModal(dialog) != QDialog::Accepted) return;
  CellStyle chosen = dialog.Style();
  // Copies just the fields listed, so each cell keeps the rest of its style, its font colour for
  // one. The listed fields become the same across the range, even where the cells differed before.
  if (editor_.Format(r, [&](CellStyle& s) {
        s.font.name = chosen.font.name;
        s.font.twips = chosen.font.twips;
        s.font.bold = chosen.font.bold;
        s.font.italic = chosen.font.italic;
        s.font.underline = chosen.font.underline;
        s.font.strike = chosen.font.strike;
        s.align = chosen.align;
        s.format = chosen.format;
      }))
    Refresh();
}

}  // namespace sheetwindow
