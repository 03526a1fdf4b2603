/*
 * Builds and runs a data-entry window over one table, its layout and fields driven by a
 * TrackerKind. FormInit loads the table into a two-level tree of categories and records; choosing
 * a node goes through tvinfoClick and GetRecord into the edits, and SaveRecord gathers the edits
 * again, writes them and reloads the tree. Three values carry the state between these steps:
 * currentCategory_, currentRecord_ (-1 when no stored record is being edited) and pictureBytes_.
 * Every reload deletes the tree's nodes, so a node pointer must not be kept across one.
 */
#include "trackers/trackerform.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "base/cp1252.h"
#include "base/streams.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "platform/shell.h"
#include "trackers/catsel.h"
#include "trackers/imgview.h"
#include "trackers/picture.h"
#include "ui/keepabletext.h"
#include "ui/placement.h"
#include "ui/promptwindows.h"

namespace trackers {

using platform::FromQ;
using platform::ToQ;

namespace {

// Counted as QString counts, in UTF-16 units: a character outside the basic plane uses up two of
// the hundred.
constexpr int kNotesLength = 100;

// Small drawn glyphs for the speed buttons: two sheets (copy), an envelope
// (mail), an arrow out of a box (open the web site).
QIcon Glyph(char kind) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  // With antialiasing on, the half-pixel coordinates below put the thin pen on pixel centres,
  // which keeps the straight edges sharp.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1.2));
  p.setBrush(Qt::white);
  if (kind == 'c') {
    p.drawRect(QRectF(2.5, 1.5, 8, 10));
    p.drawRect(QRectF(5.5, 4.5, 8, 10));
  } else if (kind == 'm') {
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
    p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
  } else {
    p.drawRect(QRectF(1.5, 4.5, 10, 10));
    p.setPen(QPen(QColor(20, 90, 180), 1.8));
    p.drawLine(QPointF(6, 10), QPointF(14, 2));
    p.drawLine(QPointF(9, 2), QPointF(14, 2));
    p.drawLine(QPointF(14, 2), QPointF(14, 7));
  }
  return QIcon(pm);
}

// The width `edit` needs to show `text` whole: its frame and margins (what
// its size hint adds to the 17 x's it is made for), the text as shown, and
// the cursor.
int WidthToShow(const QLineEdit& edit, const QString& text) {
  const QFontMetrics fm = edit.fontMetrics();
  // With an x 6 pixels wide and a hint of 110, the frame and margins come to 110 - 6 * 17 = 8; a
  // text 90 wide then needs 8 + 90 + 2 = 100.
  const int chrome = edit.sizeHint().width() - fm.horizontalAdvance(QLatin1Char('x')) * 17;
  QString shown = text;
  // A masked edit draws the style's password character in place of each letter, and that character
  // may be wider or narrower, so it is the one measured.
  if (edit.echoMode() == QLineEdit::Password)
    shown.fill(QChar(edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit)));
  return chrome + fm.horizontalAdvance(shown) + 2;
}

}  // namespace

// ---------------------------------------------------------------- PictureBox

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) {
  setFixedSize(75, 75);
  setCursor(Qt::PointingHandCursor);
  setToolTip("Right-click for the picture menu");
}

// A null image is allowed and leaves the box plain white.
void PictureBox::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (picture_.isNull()) return;
  // The picture is fitted whole and centred, small ones enlarged too. One of 150 x 100 becomes 75
  // x 50 and is drawn from (0, 12), as (75 - 50) / 2 rounds down to 12.
  QSize fit = picture_.size().scaled(size(), Qt::KeepAspectRatio);
  QRect target(QPoint((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, picture_);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
  // The handlers are set after construction, by BuildPictureMenu, so each is tested before it is
  // called. The right click passes a screen position because that is what a popup menu takes.
  if (e->button() == Qt::LeftButton && onClick) onClick();
  if (e->button() == Qt::RightButton && onRightClick) onRightClick(e->globalPosition().toPoint());
}

// ---------------------------------------------------------------- the form

TTrackerForm::TTrackerForm(const TrackerKind& kind, dbase::Engine& engine, const std::string& tablePath,
                           QWidget* parent)
    : QDialog(parent, ui::kPromptWindowFlags), kind_(kind), table_(engine, kind, tablePath) {
  setObjectName(QString::fromStdString(kind.className));
  setWindowTitle(QString::fromStdString(kind.caption));
  setFixedSize(469, 534);
  BuildControls();
  pickPictureFile = [this] {
    QString dir = QCoreApplication::applicationDirPath();
    QString file = QFileDialog::getOpenFileName(
        this, "Select Image...", dir, "Pictures (*.jpg *.jpeg *.jpe *.png *.bmp *.gif *.tif *.tiff *.webp);;All files (*)");
    return platform::PathFromQ(file);
  };
  // Its design position: the screen's top left corner.
  ui::MoveFrameTo(*this, ui::WorkArea().topLeft());
  FormCreate();
}

TTrackerForm::~TTrackerForm() = default;

// The steps depend on each other: BuildHeading makes the picture box that BuildPictureMenu
// attaches its handlers to, and the tree column and button row make the buttons that WireButtons
// connects.
void TTrackerForm::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  bgpanel = new QFrame(this);
  bgpanel->setObjectName("bgpanel");
  bgpanel->setAutoFillBackground(true);
  outer->addWidget(bgpanel);

  auto* main = new QVBoxLayout(bgpanel);
  main->setContentsMargins(6, 6, 6, 6);
  main->setSpacing(4);
  main->addLayout(BuildHeading());
  BuildPictureMenu();
  auto* middle = new QHBoxLayout;
  middle->setSpacing(6);
  middle->addLayout(BuildTreeColumn(), 1);
  // The edits take what their typical values need; the tree the rest.
  middle->addLayout(BuildEditColumn(), 0);
  main->addLayout(middle, 1);
  main->addLayout(BuildButtonRow());
  WireButtons();
}

// Asked by the tree column, the find rows and the edit column alike, so that all three agree on
// one layout. Nine edits or more go beside their labels, eight or fewer under them.
bool TTrackerForm::EditsBesideLabels() const {
  // The people tracker's many edits sit beside their labels and take most
  // of the width; the others' few sit under theirs and share it with the tree.
  return kind_.edits.size() > 8;
}

QToolButton* TTrackerForm::SpeedButton(char glyph, const QString& hint) {
  auto* b = new QToolButton(bgpanel);
  b->setIcon(Glyph(glyph));
  b->setToolTip(hint);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// Title, the category under it, and the picture.
QLayout* TTrackerForm::BuildHeading() {
  auto* top = new QHBoxLayout;
  auto* heading = new QVBoxLayout;
  heading->setSpacing(2);
  lbltitle = new QLabel(bgpanel);
  lbltitle->setObjectName("lbltitle");
  // A QLabel guesses at rich text by default; a title with tags in it would be rendered instead of
  // shown as written.
  lbltitle->setTextFormat(Qt::PlainText);
  lbltitle->setWordWrap(true);
  QFont tf = lbltitle->font();
  tf.setBold(true);
  tf.setPointSizeF(tf.pointSizeF() * 1.25);
  lbltitle->setFont(tf);
  heading->addWidget(lbltitle, 1);
  // A kind has either this label or the category combo made in BuildTreeColumn, and not both. Code
  // that touches lblcat or cbcat therefore tests the pointer first.
  if (kind_.hasCategoryLabel) {
    auto* catRow = new QHBoxLayout;
    catRow->addWidget(new QLabel("Category:", bgpanel));
    lblcat = new QLabel(bgpanel);
    lblcat->setObjectName("lblcat");
    lblcat->setTextFormat(Qt::PlainText);
    QFont bf = lblcat->font();
    bf.setBold(true);
    lblcat->setFont(bf);
    // Room for the sample category is kept even while the label is empty; the 4 pixels are slack.
    lblcat->setMinimumWidth(QFontMetrics(bf).horizontalAdvance(kSampleCategory) + 4);
    catRow->addWidget(lblcat, 1);
    heading->addLayout(catRow);
  }
  top->addLayout(heading, 1);
  JvPanel1 = new QFrame(bgpanel);
  JvPanel1->setObjectName("JvPanel1");
  JvPanel1->setFrameShape(QFrame::Box);
  auto* pl = new QVBoxLayout(JvPanel1);
  pl->setContentsMargins(1, 1, 1, 1);
  img = new PictureBox(JvPanel1);
  img->setObjectName("img");
  pl->addWidget(img);
  top->addWidget(JvPanel1, 0, Qt::AlignTop | Qt::AlignRight);
  return top;
}

void TTrackerForm::BuildPictureMenu() {
  imgpopup = new QMenu(this);
  AddReplaceImage1 = imgpopup->addAction("Add/Replace Image", this, [this] { AddReplaceImage1Click(); });
  RemoveImage1 = imgpopup->addAction("Remove Image", this, [this] { RemoveImage1Click(); });
  imgpopup->addSeparator();
  // No handler is needed, since choosing any entry closes the menu.
  imgpopup->addAction("Close this Menu");
  img->onClick = [this] { imgClick(); };
  img->onRightClick = [this](QPoint at) {
    // The entries are enabled or greyed just before the menu opens, because the selection may have
    // changed since the last time.
    imgpopupPopup();
    imgpopup->popup(at);
  };
}

// (The notes tracker's category combo,) the tree, find, navigation.
QLayout* TTrackerForm::BuildTreeColumn() {
  auto* left = new QVBoxLayout;
  left->setSpacing(3);
  if (!kind_.hasCategoryLabel) {
    left->addWidget(new QLabel("Enter or Select the Category:", bgpanel));
    cbcat = new QComboBox(bgpanel);
    cbcat->setObjectName("cbcat");
    cbcat->setEditable(true);
    // Pressing Enter in the combo must not add to its list. Entries come from FormInit and from
    // UpdateCategoryOfRecord alone.
    cbcat->setInsertPolicy(QComboBox::NoInsert);
    cbcat->setMinimumContentsLength(static_cast<int>(std::string(kSampleCategory).size()));
    // The width follows the sample's length, so one long category in the list cannot widen the
    // column.
    cbcat->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // This signal fires for changes made by code as well as by typing. Every place that sets the
    // combo's text or refills it therefore blocks signals, or currentCategory_ would be
    // overwritten.
    connect(cbcat, &QComboBox::editTextChanged, this, [this] { cbcatChange(); });
    left->addWidget(cbcat);
  }
  tvinfo = new QTreeWidget(bgpanel);
  tvinfo->setObjectName("tvinfo");
  tvinfo->setHeaderHidden(true);
  tvinfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvinfo->setSelectionBehavior(QAbstractItemView::SelectRows);
  tvinfo->setAllColumnsShowFocus(true);
  tvinfo->setMinimumWidth(EditsBesideLabels() ? 100 : 150);
  // A node is never cut short: the column is as wide as the widest node and
  // the tree scrolls sideways to it; each node's hint holds its whole text.
  tvinfo->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tvinfo->header()->setStretchLastSection(false);
  tvinfo->setTextElideMode(Qt::ElideNone);
  tvinfo->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The signal comes from a mouse click and not from setCurrentItem, so methods that move the
  // selection themselves call tvinfoClick afterwards.
  connect(tvinfo, &QTreeWidget::itemClicked, this, [this] { tvinfoClick(); });
  left->addWidget(tvinfo, 1);
  BuildFindAndNavigation(*left);
  return left;
}

void TTrackerForm::BuildFindAndNavigation(QVBoxLayout& column) {
  edfind = new QLineEdit(bgpanel);
  edfind->setObjectName("edfind");
  edfind->setMaxLength(100);
  btnfind = new QPushButton("Find", bgpanel);
  btnfindnext = new QPushButton("Next", bgpanel);
  btnfirst = new QPushButton("First", bgpanel);
  btnprev = new QPushButton("Back", bgpanel);
  btnnext = new QPushButton("Next", bgpanel);
  btnlast = new QPushButton("Last", bgpanel);
  // A button as narrow as its word allows, so that the rows fit the column.
  for (QPushButton* b : {btnfind, btnfindnext, btnfirst, btnprev, btnnext, btnlast}) {
    // The word's own width in the button's font plus 16 pixels for the border; without a set
    // minimum the style may ask for more than the column has.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 16);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  // Room for a word or two to look for.
  edfind->setMinimumWidth(edfind->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('x'))));
  auto* buttons = new QGridLayout;
  buttons->setSpacing(3);
  if (EditsBesideLabels()) {
    // The narrow column: the find edit on its own row, the buttons in pairs.
    column.addWidget(edfind);
    buttons->addWidget(btnfind, 0, 0);
    buttons->addWidget(btnfindnext, 0, 1);
    buttons->addWidget(btnfirst, 1, 0);
    buttons->addWidget(btnprev, 1, 1);
    buttons->addWidget(btnnext, 2, 0);
    buttons->addWidget(btnlast, 2, 1);
  } else {
    auto* findRow = new QHBoxLayout;
    findRow->setSpacing(3);
    findRow->addWidget(edfind, 1);
    for (QPushButton* b : {btnfind, btnfindnext}) {
      // Fixed here so that spare width in the row goes to the find edit and not to the two
      // buttons.
      b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
      b->setFixedWidth(b->minimumWidth() + 8);
      findRow->addWidget(b);
    }
    column.addLayout(findRow);
    int at = 0;
    for (QPushButton* b : {btnfirst, btnprev, btnnext, btnlast}) buttons->addWidget(b, 0, at++);
  }
  column.addLayout(buttons);
}

// The edits with their copy and extra buttons, then the notes.
QLayout* TTrackerForm::BuildEditColumn() {
  const bool beside = EditsBesideLabels();
  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(beside ? 1 : 2);
  grid->setHorizontalSpacing(3);
  int row = 0;
  for (const EditDef& e : kind_.edits) {
    auto* label = new QLabel(QString::fromStdString(e.label), bgpanel);
    if (beside) {
      grid->addWidget(label, row, 0);
      grid->addLayout(BuildEditCell(e), row, 1);
    } else {
      // Each edit takes two grid rows, its label above its cell: the third one, row 2, has its
      // label in grid row 4 and its edit in grid row 5.
      grid->addWidget(label, row * 2, 0);
      grid->addLayout(BuildEditCell(e), row * 2 + 1, 0);
    }
    ++row;
  }
  right->addLayout(grid);
  right->addWidget(new QLabel("Notes:", bgpanel));
  BuildNotesMemo();
  right->addWidget(memonotes, 1);
  return right;
}

// Makes one edit and records it in edits_ under its control name. That name is the key by which
// loading, saving, copying and the required-field check find the edit, so it must be unique within
// a kind.
QLayout* TTrackerForm::BuildEditCell(const EditDef& e) {
  auto* edit = new QLineEdit(bgpanel);
  edit->setObjectName(QString::fromStdString(e.control));
  edit->setMaxLength(e.maxLength);
  edit->setReadOnly(e.readOnly);
  if (e.masked) edit->setEchoMode(QLineEdit::Password);
  // Measured after the echo mode is set, because WidthToShow sizes a masked edit by its password
  // characters.
  edit->setMinimumWidth(WidthToShow(*edit, QString::fromStdString(e.sample)));
  edits_[e.control] = edit;
  auto* cell = new QHBoxLayout;
  cell->setSpacing(1);
  cell->addWidget(edit, 1);
  // An edit may have several copy buttons or none. Each button carries the tag of its definition,
  // and CopyFieldToClipboard finds the edit again from that tag.
  for (const CopyDef& c : kind_.copies) {
    if (c.edit != e.control) continue;
    QToolButton* b = SpeedButton('c', QString::fromStdString(c.hint));
    b->setProperty("tag", c.tag);
    connect(b, &QToolButton::clicked, this, [this, tag = c.tag] { CopyFieldToClipboard(tag); });
    copyButtons.push_back(b);
    cell->addWidget(b);
  }
  // A kind whose emailEdit matches none of its controls gets no mail button; the web button below
  // works the same way.
  if (e.control == kind_.emailEdit) {
    mailButton = SpeedButton('m', "Send an Email to the Email Address with your default email client");
    mailButton->setObjectName("SpeedButton3");
    connect(mailButton, &QToolButton::clicked, this, [this] { SendMail(); });
    cell->addWidget(mailButton);
  }
  if (e.control == kind_.webEdit) {
    siteButton = SpeedButton('o', "Open the Web Site in your default browser");
    siteButton->setObjectName("SpeedButton5");
    connect(siteButton, &QToolButton::clicked, this, [this] { OpenWebSite(); });
    cell->addWidget(siteButton);
  }
  return cell;
}

void TTrackerForm::BuildNotesMemo() {
  memonotes = new QPlainTextEdit(bgpanel);
  memonotes->setObjectName("memonotes");
  // Typing stops at 100 characters, as the memo's edit allowed; a longer
  // memo read from the table is shown and kept whole.
  connect(memonotes, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = memonotes->toPlainText();
    // The text must be over the limit and longer than before to be turned back, so a long stored
    // memo can still be shortened. From 150 characters, deleting to 149 is accepted, but typing
    // one more returns to 149. A paste of 40 onto 80 is refused whole, not cut to fit.
    if (text.size() > kNotesLength && text.size() > notesShown_.size() && !loadingNotes_) {
      // Putting the old text back would raise textChanged again and run this handler inside
      // itself.
      QSignalBlocker block(memonotes);
      memonotes->setPlainText(notesShown_);
      memonotes->moveCursor(QTextCursor::End);
      return;
    }
    notesShown_ = text;
  });
}

QLayout* TTrackerForm::BuildButtonRow() {
  auto* bottom = new QHBoxLayout;
  btnadd = new QPushButton("Add New", bgpanel);
  btnsave = new QPushButton("Save", bgpanel);
  btndelete = new QPushButton("Delete", bgpanel);
  for (QPushButton* b : {btnadd, btnsave, btndelete}) bottom->addWidget(b);
  // The button exists only for kinds with hasUpdate; it moves the current record to the category
  // in the combo.
  if (kind_.hasUpdate) {
    updateButton = new QPushButton("Update", bgpanel);
    updateButton->setObjectName("SpeedButton2");
    bottom->addWidget(updateButton);
    connect(updateButton, &QPushButton::clicked, this, [this] { UpdateCategoryOfRecord(); });
  }
  bottom->addStretch(1);
  btnclose = new QPushButton(QString::fromStdString(kind_.closeCaption), bgpanel);
  bottom->addWidget(btnclose);
  return bottom;
}

void TTrackerForm::WireButtons() {
  for (QPushButton* b : {btnfirst, btnprev, btnnext, btnlast, btnadd, btnsave, btndelete, btnclose, btnfind,
                         btnfindnext}) {
    // Push buttons in a QDialog are auto-default, so Enter in an edit could otherwise click one of
    // these, Delete among them.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
  }
  connect(btnfirst, &QPushButton::clicked, this, [this] { btnfirstClick(); });
  connect(btnprev, &QPushButton::clicked, this, [this] { btnprevClick(); });
  connect(btnnext, &QPushButton::clicked, this, [this] { btnnextClick(); });
  connect(btnlast, &QPushButton::clicked, this, [this] { btnlastClick(); });
  connect(btnadd, &QPushButton::clicked, this, [this] { btnaddClick(); });
  connect(btnsave, &QPushButton::clicked, this, [this] { btnsaveClick(); });
  connect(btndelete, &QPushButton::clicked, this, [this] { btndeleteClick(); });
  connect(btnclose, &QPushButton::clicked, this, [this] { btncloseClick(); });
  connect(btnfind, &QPushButton::clicked, this, [this] { btnfindClick(); });
  connect(btnfindnext, &QPushButton::clicked, this, [this] { btnfindnextClick(); });
}

// Gives null for a name the kind does not have, where edits_.at would throw. SendMail and
// OpenWebSite use it because a kind need not have such an edit.
QLineEdit* TTrackerForm::Edit(const std::string& control) const {
  auto it = edits_.find(control);
  return it == edits_.end() ? nullptr : it->second;
}

// Puts the form in its empty state: no category, no stored record (-1) and no search under way
// (matchIndex_ -1, Next greyed).
void TTrackerForm::FormCreate() {
  ClearFields();
  categories_.clear();
  currentCategory_.clear();
  currentRecord_ = -1;
  matchIndex_ = -1;
  btnfindnext->setEnabled(false);
  if (lblcat) lblcat->clear();
}

void TTrackerForm::FormInit(int pos, const std::string& colour, const std::string& title) {
  pos_ = pos;
  // A window already on screen gets no further show event from this call, so it is moved here;
  // otherwise showEvent places it.
  if (isVisible()) ui::PlaceByCode(*this, pos_, ui::PlacementRule::Widget);
  ui::ApplyTheme(*bgpanel, colour);
  // The kind's own title stands in only when the caller's is empty and the kind has one.
  lbltitle->setText(ToQ(title.empty() && !kind_.emptyTitle.empty() ? kind_.emptyTitle : title));
  LoadDatabase();
  if (cbcat) {
    // A combo selects the first item added to an empty list. Unblocked, that would make the first
    // category current; the index and text are reset below for the same reason.
    QSignalBlocker block(cbcat);
    cbcat->clear();
    for (const std::string& c : categories_) cbcat->addItem(ToQ(c));
    cbcat->setCurrentIndex(-1);
    cbcat->setEditText(QString());
  }
}

void TTrackerForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Widget);
}

// Empties what belongs to a record and leaves currentCategory_, currentRecord_ and lblcat to the
// caller. The find edit is emptied too, which is why a search keeps its own copy of the text.
void TTrackerForm::ClearFields() {
  for (auto& [name, edit] : edits_) edit->clear();
  memonotes->clear();
  edfind->clear();
  ShowPicture({});
  if (cbcat) {
    // Without the block, cbcatChange would empty currentCategory_ along with the combo.
    QSignalBlocker block(cbcat);
    cbcat->setEditText(QString());
  }
}

void TTrackerForm::ShowPicture(const std::string& jpeg) {
  // The stored bytes are kept beside the decoded image, so a save writes them back as they were
  // read and the picture is not encoded again.
  pictureBytes_ = jpeg;
  img->SetPicture(jpeg.empty() ? QImage() : DecodePictureBytes(jpeg));
}

// Rebuilds categories_ and the tree from the table. Clearing the tree also drops the current node,
// so a caller that wants the selection back has to restore it.
void TTrackerForm::LoadDatabase() {
  categories_.clear();
  tvinfo->clear();
  // A table that does not exist yet is shown as an empty tree.
  if (!table_.Exists()) return;
  std::vector<TreeCategory> tree = table_.Load();
  for (const TreeCategory& c : tree) {
    categories_.push_back(c.text);
    auto* root = new QTreeWidgetItem(tvinfo, QStringList(ToQ(c.text)));
    // A category carries 0 and a record its record number; RecNoOf reads this back, and a number
    // above 0 marks a usable record.
    root->setData(0, Qt::UserRole, 0);
    root->setToolTip(0, platform::PlainToolTip(root->text(0)));
    for (const TreeRecord& r : c.records) {
      auto* node = new QTreeWidgetItem(root, QStringList(ToQ(r.text)));
      node->setData(0, Qt::UserRole, r.recNo);
      node->setToolTip(0, platform::PlainToolTip(node->text(0)));
    }
  }
  tvinfo->expandAll();
}

QTreeWidgetItem* TTrackerForm::FindCategoryInTree(const std::string& text) {
  for (int i = 0; i < tvinfo->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = tvinfo->topLevelItem(i);
    if (base::SameText(FromQ(root->text(0)), text)) return root;
  }
  return nullptr;
}

// Lists the nodes from top to bottom, each category followed by its records. Category A with a1
// and a2, then B with b1, gives A, a1, a2, B, b1 at 0 to 4. Navigation, searching and the
// selection after a save all count in these positions.
std::vector<QTreeWidgetItem*> TTrackerForm::TreeNodes() const {
  std::vector<QTreeWidgetItem*> out;
  for (int i = 0; i < tvinfo->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = tvinfo->topLevelItem(i);
    out.push_back(root);
    for (int j = 0; j < root->childCount(); ++j) out.push_back(root->child(j));
  }
  return out;
}

int32_t TTrackerForm::RecNoOf(const QTreeWidgetItem* node) {
  return node ? node->data(0, Qt::UserRole).toInt() : 0;
}

// A null node gives -1, as the list holds no null, so callers may pass currentItem() unchecked.
int TTrackerForm::IndexOfNode(const QTreeWidgetItem* node) const {
  std::vector<QTreeWidgetItem*> nodes = TreeNodes();
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i] == node) return int(i);
  return -1;
}

// Moves the selection only. The fields still show the earlier record until tvinfoClick is called.
void TTrackerForm::SelectNode(QTreeWidgetItem* node) {
  tvinfo->setCurrentItem(node);
  if (node) node->setSelected(true);
}

bool TTrackerForm::SelectedIsRecord() const {
  QTreeWidgetItem* node = tvinfo->currentItem();
  return node && node->parent() && RecNoOf(node) > 0;
}

void TTrackerForm::SetCategoryShown(const std::string& category) {
  if (lblcat) lblcat->setText(ToQ(category));
  if (cbcat) {
    // Blocked so that showing a category does not write it back into currentCategory_ through
    // cbcatChange.
    QSignalBlocker block(cbcat);
    cbcat->setEditText(ToQ(category));
  }
}

// Loads the form from the tree's current node. The state is reset first, so with no node nothing
// stays current. On a category node currentRecord_ remains -1 and the fields stay empty, so a save
// from there adds a record to that category.
void TTrackerForm::tvinfoClick() {
  ClearFields();
  currentRecord_ = -1;
  currentCategory_.clear();
  QTreeWidgetItem* node = tvinfo->currentItem();
  if (!node) return;
  if (node->parent()) {
    currentRecord_ = RecNoOf(node);
    currentCategory_ = FromQ(node->parent()->text(0));
    // GetRecord empties the fields, the notes tracker's combo among them:
    // the category is shown after it.
    GetRecord(currentRecord_);
    SetCategoryShown(currentCategory_);
  } else {
    currentCategory_ = FromQ(node->text(0));
    SetCategoryShown(currentCategory_);
  }
}

void TTrackerForm::GetRecord(int32_t n) {
  ClearFields();
  TrackerRecord r;
  if (!table_.Get(n, r)) return;
  // Each of these controls was put into edits_ by BuildEditCell, so the lookup finds an edit and
  // does not insert a null one.
  for (const EditDef& e : kind_.edits) edits_[e.control]->setText(ToQ(r.fields[e.field]));
  QStringList lines;
  for (const std::string& l : r.notes) lines << ToQ(l);
  // Lifts the typing limit while the memo is filled; otherwise a stored memo of more than 100
  // characters would be turned back at once.
  loadingNotes_ = true;
  memonotes->setPlainText(lines.join('\n'));
  loadingNotes_ = false;
  if (!r.picture.empty()) ShowPicture(r.picture);
}

// The reverse of GetRecord. The category comes from currentCategory_ and the picture from
// pictureBytes_, since neither is held in an edit.
TrackerRecord TTrackerForm::RecordFromFields() const {
  TrackerRecord r;
  r.category = currentCategory_;
  for (const EditDef& e : kind_.edits) r.fields[e.field] = FromQ(edits_.at(e.control)->text());
  r.notes = base::SplitLines(FromQ(memonotes->toPlainText()));
  r.picture = pictureBytes_;
  return r;
}

void TTrackerForm::btnsaveClick() {
  // There is nothing to file the record under, so the click is ignored without a message.
  if (currentCategory_.empty()) return;
  // Stops at the first empty required edit, so one message appears however many are missing. Only
  // a completely empty edit counts; spaces pass.
  for (const std::string& control : kind_.required) {
    if (edits_.at(control)->text().isEmpty()) {
      platform::InfoBox(QString::fromStdString(kind_.requiredMessage));
      return;
    }
  }
  SaveRecord(currentRecord_);
}

bool TTrackerForm::TableHolds(const QStringList& typed) const {
  return ui::Keepable(typed, ui::KeptIn::OemTable, "The table of the " + windowTitle());
}

// Collects everything a save would write as text. A masked edit gives its real text here, not its
// password characters.
QStringList TTrackerForm::TypedTexts() const {
  QStringList typed;
  for (const auto& [name, edit] : edits_) typed << edit->text();
  typed << memonotes->toPlainText();
  if (cbcat) typed << cbcat->currentText();
  return typed;
}

void TTrackerForm::SaveRecord(int32_t n) {
  // A character the table cannot hold, a refused lock or an engine error
  // leaves the reader's edits in the window and the tree as it was.
  if (!TableHolds(TypedTexts())) return;
  if (table_.Save(n, RecordFromFields()) != SaveOutcome::Saved) return;
  if (n == -1) {
    // The reload leaves no node selected after an add, so the tree is not searched for the new
    // record.
    LoadDatabase();
    return;
  }
  // The position is noted before the reload because the nodes themselves are about to be deleted.
  // The same position is then selected without tvinfoClick, so the fields are not read again; if
  // the tree has become shorter than that, nothing is selected.
  int index = IndexOfNode(tvinfo->currentItem());
  LoadDatabase();
  std::vector<QTreeWidgetItem*> nodes = TreeNodes();
  if (index >= 0 && index < int(nodes.size())) SelectNode(nodes[size_t(index)]);
}

bool TTrackerForm::Confirm(const QString& text) {
  QMessageBox box(QMessageBox::Question, "Confirm", text, QMessageBox::Yes | QMessageBox::No, this);
  box.setTextFormat(Qt::PlainText);
  // Only Yes goes ahead; closing the box or pressing Escape counts as No.
  return platform::CurrentDialogs().RunModal(box) == QMessageBox::Yes;
}

void TTrackerForm::btndeleteClick() {
  QTreeWidgetItem* node = tvinfo->currentItem();
  if (!node) return;
  // The level of the current node decides what goes: a record has a parent, a category has none.
  if (node->parent()) {
    if (Confirm("Are you sure you want to delete the selected item?")) DeleteRecord(RecNoOf(node));
  } else if (Confirm("Are you sure you want to delete the whole category including all items?")) {
    DeleteCategory();
  }
}

void TTrackerForm::DeleteRecord(int32_t n) {
  table_.DeleteRecord(n);
  ClearFields();
  // The pack renumbers the records after it: a later save must not replace
  // whichever record now carries the old number.
  currentRecord_ = -1;
  LoadDatabase();
}

// Must be called with a category node current: its text is passed to the table as the category to
// delete.
void TTrackerForm::DeleteCategory() {
  QTreeWidgetItem* node = tvinfo->currentItem();
  if (!node) return;
  table_.DeleteCategory(FromQ(node->text(0)));
  ClearFields();
  currentRecord_ = -1;
  LoadDatabase();
  // With no category current, a save is refused until one is chosen again.
  currentCategory_.clear();
  SetCategoryShown({});
}

bool TTrackerForm::IsRecordMatch(int32_t n, const std::string& text) { return table_.IsRecordMatch(n, text); }

// Categories are passed over, so this lands on the first record even when it is not under the
// first category. An empty tree changes nothing.
void TTrackerForm::btnfirstClick() {
  for (QTreeWidgetItem* node : TreeNodes())
    if (node->parent()) {
      SelectNode(node);
      tvinfoClick();
      return;
    }
}

// The same walk from the bottom, so a category without records at the end is passed over.
void TTrackerForm::btnlastClick() {
  std::vector<QTreeWidgetItem*> nodes = TreeNodes();
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    if ((*it)->parent()) {
      SelectNode(*it);
      tvinfoClick();
      return;
    }
}

void TTrackerForm::btnnextClick() {
  int from = IndexOfNode(tvinfo->currentItem());
  if (from < 0) return;
  std::vector<QTreeWidgetItem*> nodes = TreeNodes();
  // Starts after the current node, which may be a category. With A, a1, a2, B, b1 and a2 current
  // at 2, B at 3 is skipped and b1 at 4 is chosen. On the last record nothing happens, as there is
  // no wrap to the top.
  for (size_t i = size_t(from) + 1; i < nodes.size(); ++i)
    if (nodes[i]->parent()) {
      SelectNode(nodes[i]);
      tvinfoClick();
      return;
    }
}

void TTrackerForm::btnprevClick() {
  int from = IndexOfNode(tvinfo->currentItem());
  if (from < 0) return;
  std::vector<QTreeWidgetItem*> nodes = TreeNodes();
  // A signed index, because the loop ends by going below 0, which size_t cannot do.
  for (int i = from - 1; i >= 0; --i)
    if (nodes[size_t(i)]->parent()) {
      SelectNode(nodes[size_t(i)]);
      tvinfoClick();
      return;
    }
}

void TTrackerForm::btnfindClick() {
  if (edfind->text().isEmpty()) return;
  // Copied before the search, since tvinfoClick empties the find edit when a match is shown.
  const std::string text = FromQ(edfind->text());
  // The earlier search is given up first, so a search without a match leaves Next greyed.
  matchIndex_ = -1;
  btnfindnext->setEnabled(false);
  // The table holds no character it cannot keep, so no record holds such a
  // text; its "?" stand-ins must not match a record's own question marks.
  if (!ui::Unkeepable(edfind->text(), ui::KeptIn::OemTable).isEmpty()) return;
  std::vector<QTreeWidgetItem*> nodes = TreeNodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    QTreeWidgetItem* node = nodes[i];
    if (!node->parent() || RecNoOf(node) <= 0) continue;
    if (!IsRecordMatch(RecNoOf(node), text)) continue;
    searchText_ = text;
    matchIndex_ = int(i);
    SelectNode(node);
    tvinfoClick();
    // Next stays enabled while any node follows, whether or not it matches: a hit at 2 of 5 nodes
    // leaves it on, a hit at 4 turns it off.
    btnfindnext->setEnabled(i + 1 != nodes.size());
    return;
  }
}

void TTrackerForm::btnfindnextClick() {
  if (matchIndex_ < 0 || !tvinfo->currentItem()) return;
  std::vector<QTreeWidgetItem*> nodes = TreeNodes();
  // The search goes on from the current node, not from the last match, so choosing another node
  // moves the starting point. matchIndex_ only tells whether a search is under way.
  int from = IndexOfNode(tvinfo->currentItem());
  for (size_t i = size_t(from) + 1; i < nodes.size(); ++i) {
    QTreeWidgetItem* node = nodes[i];
    if (!node->parent() || RecNoOf(node) <= 0) continue;
    if (!IsRecordMatch(RecNoOf(node), searchText_)) continue;
    SelectNode(node);
    tvinfoClick();
    matchIndex_ = int(i);
    btnfindnext->setEnabled(i + 1 != nodes.size());
    return;
  }
  // No match was left, so the search ends here. The last match stays selected, and Find has to be
  // pressed to start again.
  btnfindnext->setEnabled(false);
  matchIndex_ = -1;
}

void TTrackerForm::btncloseClick() { close(); }

void TTrackerForm::CopyFieldToClipboard(int tag) {
  for (const CopyDef& c : kind_.copies) {
    if (c.tag != tag) continue;
    QLineEdit* edit = edits_.at(c.edit);
    // An empty edit leaves the clipboard as it was.
    if (edit->text().isEmpty()) return;
    // The clipboard takes the text itself: a masked edit copies nothing.
    edit->selectAll();
    QApplication::clipboard()->setText(edit->text());
    edit->deselect();
    return;
  }
}

void TTrackerForm::imgpopupPopup() {
  // A picture belongs to a stored record, so both entries are greyed on a category node or with
  // nothing selected.
  const bool on = !currentCategory_.empty() && SelectedIsRecord();
  AddReplaceImage1->setEnabled(on);
  RemoveImage1->setEnabled(on);
}

void TTrackerForm::AddReplaceImage1Click() {
  if (currentCategory_.empty()) return;
  // An empty path means that no file was chosen. A file that cannot be read, or that
  // PictureForStorage returns nothing for, likewise leaves the present picture alone.
  std::string file = pickPictureFile ? pickPictureFile() : std::string();
  if (file.empty()) return;
  std::string bytes;
  if (!base::ReadWholeFile(file, bytes)) return;
  std::string stored = PictureForStorage(bytes);
  if (stored.empty()) return;
  // The new picture is held in the form only and reaches the table with the next Save, whereas
  // removing one is saved at once.
  ShowPicture(stored);
}

void TTrackerForm::RemoveImage1Click() {
  if (currentCategory_.empty() || !SelectedIsRecord()) return;
  ShowPicture({});
  // SaveRecord writes the whole form, so other edits made since the record was loaded are saved
  // along with the removal.
  SaveRecord(currentRecord_);
}

void TTrackerForm::imgClick() {
  if (currentCategory_.empty()) {
    // Only kinds that add through the combo explain the missing category; for the others the click
    // does nothing.
    if (kind_.addMode == AddMode::Combo) platform::InfoBox("Please enter or select a category first.");
    return;
  }
  if (!SelectedIsRecord() || pictureBytes_.empty()) return;
  QString caption;
  // The caption joins the named edits with single spaces: "Blue" and "Kettle" give "Blue Kettle".
  // An empty edit still adds its space.
  for (size_t i = 0; i < kind_.pictureCaption.size(); ++i) {
    if (i) caption += ' ';
    caption += edits_.at(kind_.pictureCaption[i])->text();
  }
  Timgviewfrm view(this);
  // The viewer is given the picture frame's rectangle in screen coordinates, as the frame's own
  // are relative to its parent.
  view.Forminit(pictureBytes_, caption, QRect(JvPanel1->mapToGlobal(QPoint(0, 0)), JvPanel1->size()));
  platform::CurrentDialogs().RunModal(view);
}

void TTrackerForm::btnaddClick() {
  // Here the category is typed and not chosen in a dialog: it starts empty, and cbcatChange fills
  // currentCategory_ as the reader types. Such a kind must have the combo, which is used below
  // without a test.
  if (kind_.addMode == AddMode::Combo) {
    currentCategory_.clear();
    currentRecord_ = -1;
    ClearFields();
    {
      QSignalBlocker block(cbcat);
      cbcat->setEditText(QString());
    }
    cbcat->setFocus();
    return;
  }
  Tcatselfrm chooser(this);
  if (kind_.addMode == AddMode::DateChooser)
    chooser.InitChoiceWithMode(categories_, this, "DATE");
  else
    chooser.InitCategoryChoice(categories_, this);
  platform::CurrentDialogs().RunModal(chooser);
  // Cancelling the chooser leaves the current record and its fields as they were.
  if (!chooser.Ok()) return;
  currentCategory_ = chooser.Text();
  // With -1 here the next save adds a record and does not replace the one that was shown.
  currentRecord_ = -1;
  SetCategoryShown(currentCategory_);
  ClearFields();
  // The chosen date is both the category and a field of the record. A DateChooser kind must
  // therefore have an edit named "eddate", or at() throws.
  if (kind_.addMode == AddMode::DateChooser) edits_.at("eddate")->setText(ToQ(currentCategory_));
  if (!kind_.firstEdit.empty()) edits_.at(kind_.firstEdit)->setFocus();
}

void TTrackerForm::cbcatChange() {
  // Runs for typing and for picks from the list, so a save uses what the combo shows at that
  // moment.
  if (cbcat) currentCategory_ = FromQ(cbcat->currentText());
}

void TTrackerForm::UpdateRecord(int32_t n, const std::string&, const std::string& newCategory) {
  // The tree is reloaded only after a successful write; otherwise it keeps the record under its
  // old category.
  if (table_.UpdateCategory(n, newCategory) == SaveOutcome::Saved) LoadDatabase();
}

void TTrackerForm::UpdateCategoryOfRecord() {
  if (!cbcat || !TableHolds({cbcat->currentText()})) return;
  const std::string text = FromQ(cbcat->currentText());
  // With no stored record current there is nothing to move, and the text is only added to the
  // list.
  if (currentRecord_ != -1) UpdateRecord(currentRecord_, currentCategory_, text);
  currentCategory_ = text;
  bool listed = false;
  for (int i = 0; i < cbcat->count(); ++i)
    if (base::SameText(FromQ(cbcat->itemText(i)), text)) listed = true;
  if (!listed) {
    // Adding to an empty list selects the new item and changes the text, which would call
    // cbcatChange; the text is then set again explicitly.
    QSignalBlocker block(cbcat);
    cbcat->addItem(ToQ(text));
    cbcat->setEditText(ToQ(text));
  }
}

void TTrackerForm::SendMail() {
  QLineEdit* e = Edit(kind_.emailEdit);
  if (!e || e->text().isEmpty()) return;
  if (!e->text().contains('@')) {
    platform::InfoBox("The email address is malformatted.");
    return;
  }
  platform::ShellOpen("mailto:" + e->text());
}

void TTrackerForm::OpenWebSite() {
  QLineEdit* e = Edit(kind_.webEdit);
  if (e && !e->text().isEmpty() && e->text().toLower().contains("http://")) {
    platform::ShellOpen(e->text());
    return;
  }
  platform::InfoBox("The website address is malformatted.\nIt should start with \"http://\"");
}

// ---------------------------------------------------------------- the five

Twpeoplefrm::Twpeoplefrm(dbase::Engine& engine, const std::string& tablePath, QWidget* parent)
    : TTrackerForm(trackers::Kind(TrackerId::People), engine, tablePath, parent) {}
Twnotesfrm::Twnotesfrm(dbase::Engine& engine, const std::string& tablePath, QWidget* parent)
    : TTrackerForm(trackers::Kind(TrackerId::Notes), engine, tablePath, parent) {}
Twthingfrm::Twthingfrm(dbase::Engine& engine, const std::string& tablePath, QWidget* parent)
    : TTrackerForm(trackers::Kind(TrackerId::Thing), engine, tablePath, parent) {}
Twwhenfrm::Twwhenfrm(dbase::Engine& engine, const std::string& tablePath, QWidget* parent)
    : TTrackerForm(trackers::Kind(TrackerId::When), engine, tablePath, parent) {}
Twwebfrm::Twwebfrm(dbase::Engine& engine, const std::string& tablePath, QWidget* parent)
    : TTrackerForm(trackers::Kind(TrackerId::Web), engine, tablePath, parent) {}

// The five classes differ only in the kind they hand to the base. The caller owns the window
// through the returned pointer; when a parent is given, Qt would delete it as a child as well, so
// the pointer has to be released or destroyed before the parent goes.
std::unique_ptr<TTrackerForm> MakeTracker(TrackerId id, dbase::Engine& engine, const std::string& tablePath,
                                          QWidget* parent) {
  switch (id) {
    case TrackerId::People: return std::make_unique<Twpeoplefrm>(engine, tablePath, parent);
    case TrackerId::Notes: return std::make_unique<Twnotesfrm>(engine, tablePath, parent);
    case TrackerId::Thing: return std::make_unique<Twthingfrm>(engine, tablePath, parent);
    case TrackerId::When: return std::make_unique<Twwhenfrm>(engine, tablePath, parent);
    case TrackerId::Web: return std::make_unique<Twwebfrm>(engine, tablePath, parent);
  }
  // Reached only with a value outside the enumeration.
  return nullptr;
}

}  // namespace trackers
