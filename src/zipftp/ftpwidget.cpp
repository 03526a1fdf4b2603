/*
 * Runs the FTP upload window: two stacked pages, one for the server and one for the upload list,
 * whose clicks become FtpWork calls. Those calls let events through while they work, so a handler
 * can run in the middle of another; busy_ counts the operations under way and closing_ records
 * that the window was closed during one. After an operation a handler asks whether that happened
 * before it shows anything more. FormInit belongs before the window is shown, since it chooses the
 * mode, fills the upload list and keeps the position that showEvent uses.
 */
#include "zipftp/ftpwidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractListModel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <filesystem>

#include "base/cp1252.h"
#include "base/filenames.h"
#include "book/settings.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/keepabletext.h"
#include "ui/placement.h"
#include "ui/promptwindows.h"
#include "ui/waitcursor.h"
#include "zipftp/keychainstore.h"

namespace zipftp {
namespace {

// These numbers index images_ and are also what the model returns for Qt::UserRole, so they must
// match the order in which the constructor stores the icons.
constexpr int kDirectoryImage = 0;
constexpr int kFileImage = 1;

QPushButton* Button(QWidget* parent, const char* text, int x, int y, int w = 130) {
  auto* b = new QPushButton(text, parent);
  b->setGeometry(x, y, w, 28);
  return b;
}

QLabel* Label(QWidget* parent, const QString& text, int x, int y, int w, int h = 18) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, h);
  return l;
}

}  // namespace

// The remote list's rows: folders with picture 0, files with picture 1.
class Tftpwidgetfrm::RemoteListModel : public QAbstractListModel {
 public:
  RemoteListModel(QObject* parent, QIcon folder, QIcon file)
      : QAbstractListModel(parent), images_{std::move(folder), std::move(file)} {}
  // The reset makes the view drop its indexes and selection along with the old rows. References
  // and pointers into the old entries must not be used afterwards.
  void SetEntries(std::vector<RemoteEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
  }
  const std::vector<RemoteEntry>& Entries() const { return entries_; }
  int rowCount(const QModelIndex& parent) const override {
    // A flat list: only the invisible root has rows, and a row has no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(entries_.size())) return {};
    const RemoteEntry& e = entries_[static_cast<size_t>(index.row())];
    const int image = e.directory ? kDirectoryImage : kFileImage;
    switch (role) {
      case Qt::DisplayRole: return QString::fromStdString(e.shown);
      case Qt::DecorationRole: return images_[image];
      case Qt::UserRole: return image;
      default: return {};
    }
  }

 private:
  std::vector<RemoteEntry> entries_;
  QIcon images_[2];
};

// Scope guard for busy_. A count rather than a flag, so that the end of an inner operation does
// not mark an outer one as finished; the destructor lowers it on every way out of the scope.
struct Tftpwidgetfrm::Busy {
  explicit Busy(Tftpwidgetfrm& w) : w(w) { ++w.busy_; }
  ~Busy() { --w.busy_; }
  Tftpwidgetfrm& w;
};

// The initialisers lean on the member order in the class: store_ may point into ownStore_, and
// work_ is built on *ftp_, so both owners must stay declared before their users. ownStore_ is
// filled only when no store is passed in.
Tftpwidgetfrm::Tftpwidgetfrm(const ui::WindowContext& context, SecretStore* store, QWidget* parent)
    : QDialog(parent),
      context_(context),
      ownStore_(store ? nullptr : std::make_unique<KeychainStore>()),
      store_(store ? store : ownStore_.get()),
      ftp_(std::make_unique<myftp::TFtp>(book::Settings().internetAgent)),
      work_(*ftp_, [this](const std::string& line) { Status(line); }) {
  setObjectName("ftpwidgetfrm");
  setWindowTitle("Widget: FTP Upload");
  setWindowFlags(ui::kPromptWindowFlags);
  setFixedSize(644, 504);

  // Top panel: the server and the reader's account.
  Label(this, "FTP Server (or IP):", 8, 6, 180);
  edserver = new QLineEdit(this);
  edserver->setGeometry(8, 25, 180, 26);
  Label(this, "FTP Username:", 196, 6, 140);
  eduser = new QLineEdit(this);
  eduser->setGeometry(196, 25, 140, 26);
  Label(this, "FTP Password:", 344, 6, 140);
  edpass = new QLineEdit(this);
  edpass->setEchoMode(QLineEdit::Password);
  edpass->setGeometry(344, 25, 130, 26);
  ckpassive = new QCheckBox("Passive FTP", this);
  ckpassive->setGeometry(482, 27, 100, 22);
  SpeedButton1 = Button(this, "Save", 584, 24, 52);

  pages = new QStackedWidget(this);
  pages->setGeometry(0, 60, 644, 444);

  // The server page.
  pmyftp = new QWidget;
  // This label and the three sentence parts are created empty; FormInit gives them their texts,
  // and PlaceSentence then replaces the width of 10 with a measured one.
  lblmode = Label(pmyftp, "", 8, 6, 620);
  QFont bold = lblmode->font();
  bold.setBold(true);
  lblmode->setFont(bold);
  lblpart1 = Label(pmyftp, "", 8, 28, 10);
  lblpart2 = Label(pmyftp, "", 8, 28, 10);
  QFont link = lblpart2->font();
  link.setUnderline(true);
  lblpart2->setFont(link);
  lblpart2->setStyleSheet("color: blue");
  lblpart2->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so eventFilter watches for the mouse instead.
  lblpart2->installEventFilter(this);
  lblpart3 = Label(pmyftp, "", 8, 28, 10);
  lbfiles = new QListView(pmyftp);
  lbfiles->setGeometry(8, 70, 480, 250);
  lbfiles->setUniformItemSizes(true);
  lbfiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lbfiles->setSelectionMode(QAbstractItemView::SingleSelection);
  // Laid out in batches between events: a long list shows at once and fills in.
  lbfiles->setLayoutMode(QListView::Batched);
  remote_ = new RemoteListModel(lbfiles, style()->standardIcon(QStyle::SP_DirIcon),
                                style()->standardIcon(QStyle::SP_FileIcon));
  lbfiles->setModel(remote_);
  Label(pmyftp, "Status:", 8, 326, 100);
  lbstatus = new QListWidget(pmyftp);
  lbstatus->setGeometry(8, 344, 628, 92);
  btnconnect = Button(pmyftp, "Connect", 500, 70);
  btnupload = Button(pmyftp, "Upload", 500, 104);
  btnabort = Button(pmyftp, "Abort", 500, 138);
  btndisconnect = Button(pmyftp, "Disconnect", 500, 172);
  btnyourfiles = Button(pmyftp, "Select your files", 500, 206);
  btnclose = Button(pmyftp, "Close", 500, 292);
  // The page was made without a parent; the stack takes ownership of it here.
  pages->addWidget(pmyftp);

  // The upload list page.
  pfiles = new QWidget;
  Label(pfiles, "Files in upload list:", 8, 6, 480);
  auto* note = Label(pfiles, "Checked files will be uploaded. Uncheck files you don't want to upload.", 8, 26, 620);
  note->setStyleSheet("color: red");
  lballfiles = new QListWidget(pfiles);
  lballfiles->setGeometry(8, 50, 480, 386);
  SpeedButton3 = Button(pfiles, "Select All", 500, 50);
  SpeedButton4 = Button(pfiles, "Select None", 500, 84);
  SpeedButton5 = Button(pfiles, "Invert Selection", 500, 118);
  btnaddfiles = Button(pfiles, "Add Files", 500, 152);
  SpeedButton2 = Button(pfiles, "Back", 500, 408);
  pages->addWidget(pfiles);

  connect(SpeedButton1, &QPushButton::clicked, this, &Tftpwidgetfrm::SpeedButton1Click);
  connect(btnconnect, &QPushButton::clicked, this, &Tftpwidgetfrm::btnconnectClick);
  connect(btnupload, &QPushButton::clicked, this, &Tftpwidgetfrm::btnuploadClick);
  connect(btnabort, &QPushButton::clicked, this, &Tftpwidgetfrm::btnabortClick);
  connect(btndisconnect, &QPushButton::clicked, this, &Tftpwidgetfrm::btndisconnectClick);
  connect(btnyourfiles, &QPushButton::clicked, this, &Tftpwidgetfrm::btnyourfilesClick);
  connect(btnclose, &QPushButton::clicked, this, &Tftpwidgetfrm::btncloseClick);
  connect(lbfiles, &QListView::doubleClicked, this, &Tftpwidgetfrm::lbfilesDblClick);
  connect(SpeedButton2, &QPushButton::clicked, this, &Tftpwidgetfrm::SpeedButton2Click);
  connect(SpeedButton3, &QPushButton::clicked, this, &Tftpwidgetfrm::SpeedButton3Click);
  connect(SpeedButton4, &QPushButton::clicked, this, &Tftpwidgetfrm::SpeedButton4Click);
  connect(SpeedButton5, &QPushButton::clicked, this, &Tftpwidgetfrm::SpeedButton5Click);
  connect(btnaddfiles, &QPushButton::clicked, this, &Tftpwidgetfrm::btnaddfilesClick);
  // Connect is not the default: Enter in an edit must not start a connection.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  // The client calls this while it works, which keeps Abort and the close box live. It also means
  // that clicks can reach the handlers below before a running FtpWork call has returned.
  ftp_->OnProcessMessages = [] { QCoreApplication::processEvents(); };
  // Comes last because it fills the edits and may write a status line, so the controls must exist.
  FormCreate();
}

Tftpwidgetfrm::~Tftpwidgetfrm() = default;

// An empty result means there is no data folder; FormCreate then loads nothing and Save does
// nothing.
std::string Tftpwidgetfrm::SettingsPath() const {
  const std::string& folder = context_.DataFolder();
  return folder.empty() ? std::string() : base::JoinPath(folder, kFtpSettingsName);
}

void Tftpwidgetfrm::FormCreate() {
  edserver->clear();
  eduser->clear();
  edpass->clear();
  ckpassive->setChecked(false);
  std::string path = SettingsPath();
  std::error_code ec;
  // The error_code form does not throw: a path that cannot be examined counts as missing, and the
  // fields stay empty.
  if (path.empty() || !std::filesystem::exists(path, ec)) return;
  FtpSettings s = ReadFtpSettings(path, store_);
  edserver->setText(platform::ToQ(s.server));
  eduser->setText(platform::ToQ(s.user));
  edpass->setText(platform::ToQ(s.password));
  ckpassive->setChecked(s.passive);
  if (s.passwordLost) Status("The saved password could not be read from the secret store; please enter it.");
}

// The parameter is a mode and a list name joined by the byte 0xE7. "FTP:MY", that byte and
// "files.txt" give provided files listed in files.txt. "files.txt" alone has no mode, so the
// window shows the wording for the reader's own files but still loads the list.
void Tftpwidgetfrm::FormInit(const std::string& parameter, int pos) {
  pos_ = pos;
  pages->setCurrentWidget(pmyftp);
  size_t cut = parameter.find('\xE7');
  std::string mode = cut == std::string::npos ? std::string() : parameter.substr(0, cut);
  std::string list = cut == std::string::npos ? parameter : parameter.substr(cut + 1);
  // Must be set before SetToAllFiles, which passes it on. It also decides at upload time whether
  // an entry is opened as a book member or as a file on disk.
  listGiven_ = !list.empty();
  bool provided = mode == "FTP:MY";
  if (provided) {
    lblmode->setText("Upload provided files");
    lblpart1->setText("Files on your FTP Server - Please double click the target dircectory where the");
    lblpart2->setText("provided files");
  } else {
    lblmode->setText("Upload your files");
    lblpart1->setText("Files on your FTP Server - Please double click the target dircectory where ");
    lblpart2->setText("your files");
  }
  lblpart3->setText("will be uploaded to:");
  // With provided files the reader cannot add any, and the underlined words remain the way to the
  // upload list page.
  btnaddfiles->setVisible(!provided);
  btnyourfiles->setVisible(!provided);
  // Runs after the three texts are set, since it measures them.
  PlaceSentence();
  if (listGiven_) {
    base::MemoryStream member;
    // Only the file name of the list is used to find it in the book; any folder in front is
    // dropped.
    context_.GetFromZipAsStream(base::ExtractFileName(list), member);
    SetToAllFiles(base::SplitLines(member.Bytes()));
  }
  SetConnectedButtons(false);
}

void Tftpwidgetfrm::PlaceSentence() {
  // Each part 4 pixels after the one before; a part that would run past the
  // page starts a second line.
  int x = 8, y = 28;
  for (QLabel* part : {lblpart1, lblpart2, lblpart3}) {
    int width = part->fontMetrics().horizontalAdvance(part->text()) + 2;
    // With widths 470, 90 and 120 the first part sits at 8 and the second at 482. The third would
    // start at 576 and end at 696, past 636, so it goes to x 8, y 46. The test for x > 8 keeps a
    // part that is wider than the page from leaving an empty line above it.
    if (x > 8 && x + width > 636) {
      x = 8;
      y += 18;
    }
    part->setGeometry(x, y, width, 18);
    x += width + 4;
  }
}

void Tftpwidgetfrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Applies the code kept by FormInit at each showing; without a FormInit it is still -1.
  ui::PlaceByCode(*this, pos_, ui::PlacementRule::Widget);
}

bool Tftpwidgetfrm::eventFilter(QObject* watched, QEvent* event) {
  // Acts on the release, as a button does, and returns true so that the label does not handle the
  // event as well.
  if (watched == lblpart2 && event->type() == QEvent::MouseButtonRelease) {
    lblpart2Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void Tftpwidgetfrm::Status(const std::string& text) {
  lbstatus->addItem(QString::fromStdString(text));  // UTF-8
  lbstatus->scrollToBottom();
  // Draws the line at once, as the caller may be about to start a long operation.
  lbstatus->repaint();
}

// Sets the buttons for the idle state, connected or not. Abort is off in both, because only
// Listing turns it on.
void Tftpwidgetfrm::SetConnectedButtons(bool connected) {
  btnconnect->setEnabled(!connected);
  btnupload->setEnabled(connected);
  btndisconnect->setEnabled(connected);
  btnabort->setEnabled(false);
}

// Call this only once the operation's Busy guard is gone: with busy_ still above zero it would
// report the closing but leave the client connected.
bool Tftpwidgetfrm::ClosedMeanwhile() {
  if (!closing_) return false;
  if (busy_ == 0 && ftp_->Connected()) ftp_->Disconnect();
  return true;
}

bool Tftpwidgetfrm::FormCloseQuery() {
  // The abort flag comes first, so that a running operation gives up soon. The connection is not
  // cut here while busy_ is above zero, because the client is then still in use further up the
  // call stack.
  ftp_->AbortTransfer();
  if (busy_ > 0) closing_ = true;  // the running operation disconnects when it returns
  else if (ftp_->Connected()) ftp_->Disconnect();
  return true;
}

void Tftpwidgetfrm::done(int result) {
  // Every way of closing (the close box, Close, Escape) ends here.
  if (FormCloseQuery()) QDialog::done(result);
}

// Remembers the state of Upload and Disconnect instead of simply turning them on afterwards. The
// first listing after a connect finds both off and leaves them off until btnconnectClick enables
// them; a folder change finds them on and brings them back. The Busy guard ends with this
// function, so callers can ask ClosedMeanwhile straight away. The deduced return type requires
// this definition to stand above its uses.
template <typename Work>
auto Tftpwidgetfrm::Listing(Work&& work) {
  Busy busy(*this);
  ui::WaitCursor wait;
  const bool upload = btnupload->isEnabled(), disconnect = btndisconnect->isEnabled();
  btnupload->setEnabled(false);
  btndisconnect->setEnabled(false);
  btnabort->setEnabled(true);
  // Events run during this call, including a click on Abort or a closing of the window.
  auto result = work();
  btnabort->setEnabled(false);
  btnupload->setEnabled(upload);
  btndisconnect->setEnabled(disconnect);
  return result;
}

void Tftpwidgetfrm::btnabortClick() { ftp_->AbortTransfer(); }

void Tftpwidgetfrm::GetDir() {
  // Empties the view first, so no row of the old listing can be picked while the new one is
  // fetched.
  remote_->SetEntries({});
  lbfiles->repaint();
  std::vector<RemoteEntry> entries = Listing([this] { return work_.GetDir(); });
  if (ClosedMeanwhile()) return;
  ShowListing(std::move(entries));
}

void Tftpwidgetfrm::ShowListing(std::vector<RemoteEntry> entries) { remote_->SetEntries(std::move(entries)); }

const std::vector<RemoteEntry>& Tftpwidgetfrm::RemoteEntries() const { return remote_->Entries(); }

// Needs both a current index and its selection, as a view can keep a current row that is no longer
// selected. The pointer leads into the model's entries and holds only until the next SetEntries.
const RemoteEntry* Tftpwidgetfrm::CurrentEntry() const {
  const QModelIndex at = lbfiles->currentIndex();
  if (!at.isValid() || !lbfiles->selectionModel()->isSelected(at)) return nullptr;
  return &remote_->Entries()[static_cast<size_t>(at.row())];
}

bool Tftpwidgetfrm::SelectEntry(const std::string& shown) {
  const auto& entries = remote_->Entries();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].shown == shown) {
      lbfiles->setCurrentIndex(remote_->index(static_cast<int>(i)));
      return true;
    }
  return false;
}

void Tftpwidgetfrm::btnconnectClick() {
  // A host name is plain ASCII; the status lines that name it are UTF-8.
  std::string server = edserver->text().toStdString();
  std::string user = platform::FromQ(eduser->text());
  std::string password = platform::FromQ(edpass->text());
  if (server.empty() || user.empty() || password.empty()) {
    platform::InfoBox("Please enter server, usename and password.");
    return;
  }
  // The login goes to the server in Windows-1252: a character it lacks
  // would go as "?", and the server would refuse a login the reader typed
  // right. The password's characters are not shown.
  if (!ui::Keepable({eduser->text()}, ui::KeptIn::Ansi, "The FTP user name") ||
      !ui::KeepableSecret(edpass->text(), ui::KeptIn::Ansi, "The FTP password"))
    return;
  lbstatus->clear();
  bool connected;
  {
    // The inner block ends the guard before ClosedMeanwhile is asked, which disconnects only when
    // busy_ is back to zero.
    Busy busy(*this);
    ui::WaitCursor wait;
    connected = work_.Connect(server, user, password, ckpassive->isChecked());
  }
  if (ClosedMeanwhile()) return;
  if (!connected) {
    platform::ErrorBox(QString::fromStdString("Unable to connect to server " + server + "!"));
    return;
  }
  btnabort->setEnabled(false);
  // Connect goes off before the listing, during which events run, so a second connection cannot be
  // started from there.
  btnconnect->setEnabled(false);
  GetDir();
  // Tests the flag alone: GetDir has already asked ClosedMeanwhile, which did the disconnecting.
  if (closing_) return;
  SetConnectedButtons(true);
}

void Tftpwidgetfrm::lbfilesDblClick() {
  const RemoteEntry* current = CurrentEntry();
  // A double click can arrive while the client is working; it is dropped, as one client serves a
  // single operation at a time.
  if (!ftp_->Connected() || !current || busy_ > 0) return;
  // A copy, because the pointer leads into the model's rows and events run during ChangeDir.
  const RemoteEntry entry = *current;
  std::vector<RemoteEntry> listing;
  // The new rows arrive through the reference. If the change fails, the old listing stays on
  // screen.
  const bool changed = Listing([&] { return work_.ChangeDir(entry, listing); });
  if (ClosedMeanwhile() || !changed) return;
  ShowListing(std::move(listing));
}

void Tftpwidgetfrm::btnuploadClick() {
  if (!ftp_->Connected() || busy_ > 0) return;
  // Takes a snapshot of the ticked rows before the upload starts, so later ticks do not alter the
  // running one.
  std::vector<std::string> entries;  // UTF-8
  for (int i = 0; i < lballfiles->count(); ++i)
    if (lballfiles->item(i)->checkState() == Qt::Checked) entries.push_back(lballfiles->item(i)->text().toStdString());
  // List entries are member names (in the book's code page); picked files
  // are paths on disk.
  SourceOpener open = [this](const std::string& entry, std::string& reason) -> std::unique_ptr<base::Stream> {
    // The row's text became UTF-8 on its way here, so it goes back to the book's code page for the
    // lookup. On failure the opener returns null and puts the cause in reason.
    if (listGiven_) {
      auto member = std::make_unique<base::MemoryStream>();
      if (context_.GetFromZipAsStream(base::Utf8ToCp1252(base::ExtractFileName(entry)), *member)) return member;
      reason = "the book holds no such file.";
      return nullptr;
    }
    // A picked file keeps its full path as UTF-8; only book members are cut down to the bare name.
    auto file = std::make_unique<base::FileStream>(entry, base::FileStream::Mode::Read);
    if (file->IsOpen()) return file;
    reason = "the file could not be read.";
    return nullptr;
  };
  FtpWork::UploadResult result;
  {
    Busy busy(*this);
    ui::WaitCursor wait;
    // Upload calls the opener with references to this window and to local variables, so it must
    // finish before this handler returns.
    result = work_.Upload(entries, open);
  }
  if (ClosedMeanwhile()) return;
  if (result == FtpWork::UploadResult::NothingTicked) platform::InfoBox("No files in your file list.");
  // The server's list shows what has just arrived.
  if (result == FtpWork::UploadResult::Done) GetDir();
}

void Tftpwidgetfrm::btndisconnectClick() {
  if (!ftp_->Connected() || busy_ > 0) return;
  work_.Disconnect(edserver->text().toStdString());
  // The rows belonged to the closed connection and could no longer be opened.
  remote_->SetEntries({});
  SetConnectedButtons(false);
}

// Replaces the whole list. Entries named by the book start ticked, so they are uploaded unless the
// reader unticks them.
void Tftpwidgetfrm::SetToAllFiles(const base::StringList& list) {
  lballfiles->clear();
  for (const UploadEntry& e : UploadListFrom(list, listGiven_)) {
    auto* item = new QListWidgetItem(platform::ToQ(e.text), lballfiles);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
}

void Tftpwidgetfrm::btnyourfilesClick() {
  // Kept for Back, which returns to whichever page was showing.
  returnPage_ = pages->currentIndex();
  pages->setCurrentWidget(pfiles);
}

void Tftpwidgetfrm::lblpart2Click() { btnyourfilesClick(); }

void Tftpwidgetfrm::SpeedButton2Click() { pages->setCurrentIndex(returnPage_); }

void Tftpwidgetfrm::SpeedButton3Click() {
  for (int i = 0; i < lballfiles->count(); ++i) lballfiles->item(i)->setCheckState(Qt::Checked);
}

void Tftpwidgetfrm::SpeedButton4Click() {
  for (int i = 0; i < lballfiles->count(); ++i) lballfiles->item(i)->setCheckState(Qt::Unchecked);
}

void Tftpwidgetfrm::SpeedButton5Click() {
  for (int i = 0; i < lballfiles->count(); ++i) {
    QListWidgetItem* item = lballfiles->item(i);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

void Tftpwidgetfrm::btnaddfilesClick() {
  QFileDialog od(this, "Select the files to upload...", QCoreApplication::applicationDirPath(), "All Files (*)");
  od.setObjectName("od");
  od.setFileMode(QFileDialog::ExistingFiles);
  od.setOption(QFileDialog::DontUseNativeDialog);
  if (platform::CurrentDialogs().RunModal(od) != QDialog::Accepted) return;
  // Picked files are added below the rows already there, with no check for duplicates: choosing a
  // file twice gives two rows.
  for (const QString& path : od.selectedFiles()) {
    auto* item = new QListWidgetItem(path, lballfiles);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Picked files start unticked, unlike those from the list, and btnuploadClick passes over them
    // until the reader ticks them.
    item->setCheckState(Qt::Unchecked);
  }
}

// Stores the fields as they stand, connected or not. Nothing is written when a character check
// refuses one of them.
void Tftpwidgetfrm::SpeedButton1Click() {
  std::string path = SettingsPath();
  if (path.empty()) return;
  // The file keeps Windows-1252, and the store the password as it will be
  // sent: a character either lacks would be kept as "?".
  if (!ui::Keepable({edserver->text(), eduser->text()}, ui::KeptIn::Ansi,
                    "The settings file " + QString(kFtpSettingsName)) ||
      !ui::KeepableSecret(edpass->text(), ui::KeptIn::Ansi, "The FTP password"))
    return;
  FtpSettings s;
  s.server = platform::FromQ(edserver->text());
  s.user = platform::FromQ(eduser->text());
  s.password = platform::FromQ(edpass->text());
  s.passive = ckpassive->isChecked();
  // The outcome has three cases: not written gives an error box, written with a message gives an
  // information box, and written without one stays silent.
  SaveResult result = WriteFtpSettings(path, s, store_);
  // UTF-8: the path, the system's and the secret store's words.
  const QString message = QString::fromStdString(result.message);
  if (!result.written) platform::ErrorBox(message);
  else if (!message.isEmpty()) platform::InfoBox(message);
}

}  // namespace zipftp
