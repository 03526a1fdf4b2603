/*
 * Turns toolbar clicks into calls on zip_ and mirrors the archive's entries in a tree. New and
 * Open first ask for a file, then for level and password, and drop the current archive only after
 * the last question is answered. Adding and deleting require an open archive and then rebuild the
 * list through DisplayZip. The calls that change or read the archive return a message, empty when
 * there is nothing to report. Tree items carry indexes into rows_, so the tree and rows_ are
 * cleared and filled together.
 */
#include "zipftp/zipwidget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "base/filenames.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/placement.h"
#include "ui/promptwindows.h"
#include "ui/waitcursor.h"
#include "zipftp/zipprop.h"

namespace zipftp {
namespace {

QToolButton* ToolButton(QWidget* parent, QStyle::StandardPixmap picture, const QString& text, const QString& hint,
                        int x) {
  auto* b = new QToolButton(parent);
  b->setIcon(parent->style()->standardIcon(picture));
  b->setIconSize(QSize(32, 32));
  b->setText(text);
  b->setToolTip(hint);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  // Buttons are 84 wide and the callers step x by 86, which leaves a 2-pixel gap: 6, 92, 178, 264,
  // 350. Close sits at 744 - 90 = 654 and ends at 738, 6 pixels from the right edge.
  b->setGeometry(x, 4, 84, 58);
  return b;
}

// A file dialog that starts in the executable's folder and leaves the
// current folder alone.
void Prepare(QFileDialog& d, const char* name) {
  d.setObjectName(name);
  d.setDirectory(QCoreApplication::applicationDirPath());
  d.setOption(QFileDialog::DontUseNativeDialog);
}

// Gives an empty string when nothing is selected, which the callers treat like Cancel.
QString Chosen(QFileDialog& d) {
  QStringList files = d.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}

}  // namespace

Tzipwidgetfrm::Tzipwidgetfrm(QWidget* parent) : QDialog(parent) {
  setObjectName("zipwidgetfrm");
  setWindowFlags(ui::kPromptWindowFlags);
  setFixedSize(744, 524);
  btnnew = ToolButton(this, QStyle::SP_FileIcon, "New", "Start a new archive", 6);
  btnopen = ToolButton(this, QStyle::SP_DialogOpenButton, "Open", "Open an existing archive", 92);
  btnaddfolder = ToolButton(this, QStyle::SP_DirIcon, "Add Folder", "Add folder to the current archive", 178);
  btnaddfiles = ToolButton(this, QStyle::SP_FileDialogNewFolder, "Add Files", "Add files to the current archive", 264);
  btnaddfiles->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  btndelete = ToolButton(this, QStyle::SP_TrashIcon, "Delete", "Delete the selected files from the current archive", 350);
  btnclose = ToolButton(this, QStyle::SP_DialogCloseButton, "Close", "Close", 744 - 90);
  connect(btnnew, &QToolButton::clicked, this, &Tzipwidgetfrm::btnnewClick);
  connect(btnopen, &QToolButton::clicked, this, &Tzipwidgetfrm::btnopenClick);
  connect(btnaddfolder, &QToolButton::clicked, this, &Tzipwidgetfrm::btnaddfolderClick);
  connect(btnaddfiles, &QToolButton::clicked, this, &Tzipwidgetfrm::btnaddfilesClick);
  connect(btndelete, &QToolButton::clicked, this, &Tzipwidgetfrm::btndeleteClick);
  connect(btnclose, &QToolButton::clicked, this, &Tzipwidgetfrm::btncloseClick);

  lvzip = new QTreeWidget(this);
  lvzip->setGeometry(0, 66, 744, 434);
  lvzip->setRootIsDecorated(false);
  lvzip->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvzip->setSortingEnabled(false);
  lvzip->setHeaderLabels({"Name", "Modified", "Size", "Ratio", "Packed", "Path"});
  // The widths add up to 722 of the list's 744 pixels. The order must match the header labels and
  // the column numbers that DisplayZip fills.
  const int widths[] = {190, 155, 90, 45, 90, 152};
  for (int c = 0; c < 6; ++c) lvzip->setColumnWidth(c, widths[c]);
  for (int c : {2, 3, 4}) lvzip->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setGeometry(0, 502, 744, 22);
}

// pos only takes effect in showEvent, so this has to run before the window is shown; without it
// the code stays -1.
void Tzipwidgetfrm::FormInit(const std::string& caption, int pos) {
  setWindowTitle(platform::ToQ(caption));
  pos_ = pos;
}

void Tzipwidgetfrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Widget);
}

void Tzipwidgetfrm::closeEvent(QCloseEvent* event) {
  CloseArchive();
  QDialog::closeEvent(event);
}

// Empties rows_ along with the tree, because the items' stored indexes mean nothing without it.
// path_ and the status bar are left to the callers.
void Tzipwidgetfrm::CloseArchive() {
  zip_.Close();
  rows_.clear();
  lvzip->clear();
}

// Writes level and password only when it returns true; after a cancel they are untouched, and
// callers must not read them.
bool Tzipwidgetfrm::AskProperties(int& level, std::string& password) {
  Tzippropfrm prop(this);
  platform::CurrentDialogs().RunModal(prop);
  if (!prop.OK()) return false;
  level = prop.Level();
  password = prop.Password();
  return true;
}

void Tzipwidgetfrm::btnnewClick() {
  QFileDialog sd(this, "Create archive as...", QString(), "Zip archives (*.zip)");
  Prepare(sd, "sd");
  sd.setAcceptMode(QFileDialog::AcceptSave);
  // The question below is ours, about the name the archive really gets.
  sd.setOption(QFileDialog::DontConfirmOverwrite);
  if (platform::CurrentDialogs().RunModal(sd) != QDialog::Accepted || Chosen(sd).isEmpty()) return;
  // The extension is set before the existence check, so the overwrite question concerns the file
  // that will be written, not the name as typed.
  std::string path = base::ChangeFileExt(platform::PathFromQ(Chosen(sd)), ".zip");
  std::error_code ec;
  // With an error code the check doesn't throw; if it fails it gives false and no question is
  // asked.
  if (std::filesystem::exists(path, ec)) {
    QMessageBox ask(QMessageBox::Question, QCoreApplication::applicationName(),
                    "An archive with this name exist already!\nDo you want to overwrite the existing archive?",
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setTextFormat(Qt::PlainText);
    if (platform::CurrentDialogs().RunModal(ask) != QMessageBox::Yes) return;
  }
  int level;
  std::string password;
  if (!AskProperties(level, password)) return;
  // Every question has been answered by now. Closing any earlier would lose the open archive when
  // the reader cancels.
  CloseArchive();
  path_ = path;
  StatusBar1->showMessage("Current archive: " + platform::PathToQ(path_));
  CreateArchive(path_, level, password);
}

// Closes the current archive itself, so it can also be called directly. It doesn't set path_ or
// name the archive in the status bar; btnnewClick does both beforehand, and a failure here clears
// the bar again.
void Tzipwidgetfrm::CreateArchive(const std::string& path, int level, const std::string& password) {
  CloseArchive();
  std::string message = zip_.Create(path, level, password);
  if (message.empty()) return;
  StatusBar1->clearMessage();  // no archive is open to name
  platform::ErrorBox(platform::PathToQ(message));
}

void Tzipwidgetfrm::btnopenClick() {
  QFileDialog zod(this, "Open existing archive...", QString(), "Zip files (*.zip)");
  Prepare(zod, "zod");
  zod.setFileMode(QFileDialog::ExistingFile);
  if (platform::CurrentDialogs().RunModal(zod) != QDialog::Accepted || Chosen(zod).isEmpty()) return;
  std::string path = base::ChangeFileExt(platform::PathFromQ(Chosen(zod)), ".zip");
  std::error_code ec;
  // A folder, a missing file and a failed check all give false here and end in the same box, with
  // the current archive still open.
  if (!std::filesystem::is_regular_file(path, ec)) {
    platform::ErrorBox(platform::PathToQ("The file " + path + " does not exist!"));
    return;
  }
  int level;
  std::string password;
  if (!AskProperties(level, password)) return;
  CloseArchive();
  path_ = path;
  std::string message = zip_.Open(path, level, password);
  // Success is judged by IsOpen, not by the message: a damaged archive can be open and still have
  // something to report.
  if (!zip_.IsOpen()) {
    StatusBar1->clearMessage();
    platform::ErrorBox(platform::PathToQ(message));
    return;
  }
  // Named here too: the bar would otherwise go on naming an archive made
  // before with New.
  StatusBar1->showMessage("Current archive: " + platform::PathToQ(path_));
  DisplayZip();
  // A damaged archive is listed as far as it can be read; the box says
  // what is wrong with it, over the list.
  if (!message.empty()) platform::ErrorBox(platform::PathToQ(message));
}

bool Tzipwidgetfrm::ArchiveNeeded() {
  if (zip_.IsOpen()) return true;
  platform::InfoBox("You do not have currenty an archive open!");
  return false;
}

void Tzipwidgetfrm::btnaddfolderClick() {
  if (!ArchiveNeeded()) return;
  QFileDialog selfolder(this, "Select the folder to add");
  Prepare(selfolder, "selfolder");
  selfolder.setFileMode(QFileDialog::Directory);
  selfolder.setOption(QFileDialog::ShowDirsOnly);
  if (platform::CurrentDialogs().RunModal(selfolder) != QDialog::Accepted || Chosen(selfolder).isEmpty()) return;
  ui::WaitCursor wait;
  std::string message = zip_.AddFolder(platform::PathFromQ(Chosen(selfolder)));
  // The list is rebuilt whether or not a message came back, so it shows what the archive holds
  // now.
  DisplayZip();
  if (!message.empty()) {
    // The normal pointer has to be back before the modal box opens, or the reader would answer it
    // under a busy cursor.
    wait.Restore();
    platform::ErrorBox(platform::PathToQ(message));
  }
}

void Tzipwidgetfrm::btnaddfilesClick() {
  if (!ArchiveNeeded()) return;
  QFileDialog od(this, "Add file to archive...", QString(), "All files (*)");
  Prepare(od, "od");
  od.setFileMode(QFileDialog::ExistingFiles);
  if (platform::CurrentDialogs().RunModal(od) != QDialog::Accepted) return;
  std::vector<std::string> files;
  for (const QString& f : od.selectedFiles()) files.push_back(platform::PathFromQ(f));
  if (files.empty()) return;
  ui::WaitCursor wait;
  std::string message = zip_.AddFiles(files);
  DisplayZip();
  if (!message.empty()) {
    wait.Restore();
    platform::ErrorBox(platform::PathToQ(message));
  }
}

void Tzipwidgetfrm::btndeleteClick() {
  if (!ArchiveNeeded()) return;
  // Each row stands for its own entry, whatever other rows read like.
  std::vector<ZipRow> picked;
  // The index stored by DisplayZip leads back to the row, so two entries with the same visible
  // text stay distinct. The rows are copied into picked, and an index beyond rows_ is skipped.
  for (QTreeWidgetItem* item : lvzip->selectedItems()) {
    size_t row = item->data(0, Qt::UserRole).toULongLong();
    if (row < rows_.size()) picked.push_back(rows_[row]);
  }
  if (picked.empty()) {
    platform::InfoBox("No files selected!");
    return;
  }
  ui::WaitCursor wait;
  std::string message = zip_.Delete(picked);
  DisplayZip();
  if (!message.empty()) {
    wait.Restore();
    platform::ErrorBox(platform::PathToQ(message));
  }
}

// Unpacks the DOS bit fields: years since 1980 in the top 7 bits, then month and day; hours,
// minutes and seconds in steps of two. Date 23151 gives 45, 3, 15, so 15 March 2025; time 29637
// gives 14, 30, 5, so 14:30:10. A zero half or an impossible value, such as month 13 or a seconds
// field of 30 (60 seconds), gives "---".
QString Tzipwidgetfrm::ModifiedText(uint16_t dosDate, uint16_t dosTime) {
  if (dosDate == 0 || dosTime == 0) return "---";
  QDate date(1980 + (dosDate >> 9), (dosDate >> 5) & 15, dosDate & 31);
  QTime time((dosTime >> 11) & 31, (dosTime >> 5) & 63, (dosTime & 31) * 2);
  if (!date.isValid() || !time.isValid()) return "---";
  QLocale locale;
  // The long time without a time-zone name, as the Windows long time reads.
  QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove('t').trimmed();
  return locale.toString(date, QLocale::ShortFormat) + " " + locale.toString(time, timeFormat);
}

// Rebuilds everything from the archive, so the selection is lost and earlier indexes become void.
// With no archive open the list just stays empty.
void Tzipwidgetfrm::DisplayZip() {
  lvzip->clear();
  rows_.clear();
  if (!zip_.IsOpen()) return;
  std::string message = zip_.List(rows_);
  if (!message.empty()) {
    platform::ErrorBox(platform::PathToQ(message));
    return;
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    const ZipRow& r = rows_[i];
    auto* item = new QTreeWidgetItem(lvzip);
    item->setText(0, platform::PathToQ(ListName(r)));
    item->setText(1, ModifiedText(r.dosDate, r.dosTime));
    item->setText(2, QString::number(r.size));
    item->setText(3, QString::fromStdString(r.ratio));
    item->setText(4, QString::number(r.packed));
    item->setText(5, platform::PathToQ(r.path));
    for (int c : {2, 3, 4}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // Must be stored as an unsigned 64-bit number in column 0 under UserRole, where btndeleteClick
    // reads it. It holds only until rows_ is next filled.
    item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(i));
  }
}

}  // namespace zipftp
