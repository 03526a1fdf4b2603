// The main form: window, start-up and shutdown.
#include "core/Unit1.h"
#include "ui/promptwindows.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <random>

#include "base/filenames.h"
#include "base/strings.h"
#include "core/pass.h"
#include "ui/placement.h"
#include "ui/programicon.h"
#include "ui/waitcursor.h"
#include "core/protectedmsg.h"
#include "book/selfexe.h"
#include "book/settings.h"
#include "platform/dialogs.h"
#include "platform/hints.h"
#include "platform/qtext.h"

namespace core {
using namespace ::book;
using namespace ::ui;

// The form built last; the constructor sets it and the destructor clears it.
TForm1* Form1 = nullptr;

namespace {

// kNoConfig serves both a missing "settings.dat" and an archive that cannot be read.
const char* kNoBook = "Sorry, this Vantle Software Engine can not run as a stand-alone application!";
const char* kResolution = "Sorry, this Vantle Software Engine will not run with your current resolution!";
const char* kNoConfig = "Sorry, this Vantle Software Engine is missing important configuration files!";
const char* kNoPages = "Sorry, this Vantle Software Engine is missing pages of your Vantle Software!";

// A start-up failure ends the program before any window shows: the reader
// sees the box, and whoever started it from a terminal or a script gets one
// line naming what was tried.
void FatalStartup(const std::string& program, const QString& text, const std::string& tried,
                  const std::string& reason = {}) {
  // This only reports. Ending the program is left to the caller: FormCreate returns false right
  // after each call.
  platform::ErrorBox(reason.empty() ? text : text + "\n\n" + platform::PathToQ(reason));
  std::string line = program + ": " + text.toStdString();
  if (!reason.empty()) line += " " + reason;
  if (!tried.empty()) line += " (" + tried + ")";
  // The message box text can hold line breaks; they become spaces to keep the terminal output on
  // one line.
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, "%s\n", line.c_str());
}

QPushButton* BarButton(QWidget* bar, const char* text, const char* hint) {
  auto* b = new QPushButton(text, bar);
  b->setToolTip(hint);
  b->setFixedSize(25, 25);
  // Without focus of its own, a clicked button leaves the keyboard with the widget that had it.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// Bytes that do not decode give a null pixmap, so the label stays blank and no error is raised.
QPixmap Jpeg(const std::string& bytes) {
  QImage img;
  img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "JPG");
  return QPixmap::fromImage(img);
}

void ApplyFont(QLabel* label, const LabelFont& f) {
  QFont font(platform::ToQ(f.name));
  // QFont accepts only point sizes above 0, so a zero or negative size from the settings becomes
  // 1.
  font.setPointSize(f.size > 0 ? f.size : 1);
  font.setBold(f.style.bold);
  font.setItalic(f.style.italic);
  font.setUnderline(f.style.underline);
  label->setFont(font);
  // The label hands out its palette read-only, so a copy is changed and set back.
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, platform::WinColor(f.color));
  label->setPalette(pal);
}

}  // namespace

// Needs an existing QCoreApplication, since applicationFilePath depends on it. Fields not set here
// keep their defaults.
StartupEnvironment DefaultStartupEnvironment() {
  StartupEnvironment env;
  env.exePath = platform::PathFromQ(QCoreApplication::applicationFilePath());
  env.appDataFolder = platform::PathFromQ(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  return env;
}

// Builds the widgets only. The book is opened by FormCreate, which can fail and must be called
// afterwards and its result checked.
TForm1::TForm1(StartupEnvironment env, CoreServices services)
    : env_(std::move(env)), services_(std::move(services)) {
  Form1 = this;
  BuildWindow();
}

TForm1::~TForm1() {
  // The test keeps the destruction of an older form from clearing the pointer to a newer one.
  if (Form1 == this) Form1 = nullptr;
}

// Lays out a fixed 794 by 554 window: a stack holding the title page p1 and the screen page p2,
// with a 27-pixel button bar along the right edge. Widgets are owned through their Qt parents, so
// nothing is deleted by hand.
void TForm1::BuildWindow() {
  setFixedSize(794, 554);
  setWindowFlags(Qt::Window | ui::kSystemMenuOnly);
  setWindowIcon(ui::ProgramIcon());
  pages = new QStackedWidget(this);
  pages->setGeometry(0, 0, 794, 554);

  p1 = new QWidget;
  softart = new QLabel(p1);
  softart->setGeometry(0, 0, 794, 554);
  softart->setScaledContents(true);
  lbltitle = new QLabel(p1);
  lblsubtitle = new QLabel(p1);
  lblversion = new QLabel(p1);
  lblcopyright = new QLabel(p1);
  // The labels land at y 130, 190, 250 and 310. Their x stays 0 until FormResize centres them.
  int y = 130;
  for (QLabel* l : {lbltitle, lblsubtitle, lblversion, lblcopyright}) {
    l->setTextFormat(Qt::PlainText);  // the book's own words, never markup
    l->move(0, y);
    l->setAttribute(Qt::WA_TranslucentBackground);
    y += 60;
  }
  btnstart = new QPushButton("Click to Start", p1);
  btnstart->resize(160, 36);
  btnstart->move(0, 400);
  mainbanner = new QLabel(p1);
  // 554 - 60 - 10 puts the top at 484, which leaves 10 pixels free below the banner.
  mainbanner->setGeometry(10, 554 - 60 - 10, 468, 60);
  mainbanner->setScaledContents(true);
  pages->addWidget(p1);

  p2 = new QWidget;
  FormContainer1 = new QWidget(p2);
  // Narrower by the width of the button bar, which would otherwise cover its right edge.
  FormContainer1->setGeometry(0, 0, 794 - 27, 554);
  pages->addWidget(p2);

  // Created after `pages` under the same parent, so it lies on top of the stack. It would cover
  // the title page too, which is why FormCreate hides it.
  buttonpanel = new QWidget(this);
  buttonpanel->setGeometry(794 - 27, 0, 27, 554);
  auto* bar = new QVBoxLayout(buttonpanel);
  bar->setContentsMargins(1, 2, 1, 2);
  bar->setSpacing(2);
  btnfirst = BarButton(buttonpanel, "|<", "Click to go to the First Screen");
  btnprev = BarButton(buttonpanel, "<", "Click to go to the Previous Screen");
  btnnext = BarButton(buttonpanel, ">", "Click to go to the Next Screen");
  btnlast = BarButton(buttonpanel, ">|", "Click to go to the Last Screen");
  btntoc = BarButton(buttonpanel, "T", "Show the Table of Screens (TOS)");
  btnweblink = BarButton(buttonpanel, "W", "WebLink");
  btnprint = BarButton(buttonpanel, "P", "Print this Page");
  btncopy = BarButton(buttonpanel, "C", "Copy page top Clipboard");
  btnbgaudio = BarButton(buttonpanel, "B", "Background Audio");
  btnbgaudio->setCheckable(true);
  btnminimize = BarButton(buttonpanel, "_", "Minimize");
  btnclose = BarButton(buttonpanel, "X", "Exit");
  for (QPushButton* b : {btnfirst, btnprev, btnnext, btnlast, btntoc, btnweblink, btnprint, btncopy, btnbgaudio})
    bar->addWidget(b);
  // The stretch takes up the free height and pushes Minimize and Exit to the bottom.
  bar->addStretch(1);
  bar->addWidget(btnminimize);
  bar->addWidget(btnclose);
  connect(btnstart, &QPushButton::clicked, this, &TForm1::btnstartClick);
  connect(btnfirst, &QPushButton::clicked, this, &TForm1::btnfirstClick);
  connect(btnprev, &QPushButton::clicked, this, &TForm1::btnprevClick);
  connect(btnnext, &QPushButton::clicked, this, &TForm1::btnnextClick);
  connect(btnlast, &QPushButton::clicked, this, &TForm1::btnlastClick);
  connect(btntoc, &QPushButton::clicked, this, &TForm1::btntocClick);
  connect(btnweblink, &QPushButton::clicked, this, &TForm1::btnweblinkClick);
  connect(btnprint, &QPushButton::clicked, this, &TForm1::btnprintClick);
  connect(btncopy, &QPushButton::clicked, this, &TForm1::btncopyClick);
  connect(btnminimize, &QPushButton::clicked, this, &TForm1::btnminimizeClick);
  connect(btnclose, &QPushButton::clicked, this, &TForm1::btncloseClick);

  for (QTimer* t : {&passtimer, &slidetimer, &slidetimerbuttonchange, &tickerdelaytimer, &tickerstarttimer})
    t->stop();
  // Fires once per start, so the password is asked for once; a refusal is passed on as
  // terminateRequested.
  passtimer.setSingleShot(true);
  connect(&passtimer, &QTimer::timeout, this, [this] {
    if (!passtimerTimer()) emit terminateRequested();
  });
}

// Also goes into the names of the tracker tables, so a renamed executable works with a different
// set: "demo" uses "web_demo.dbf".
std::string TForm1::ExeBaseName() const { return base::NameWithoutExt(env_.exePath); }

// Runs the start-up steps in an order they depend on: engine settings, archive, screen size, data
// folder, audio, configuration, page list, then the files copied out of the book. False means that
// the failure has already been shown to the reader.
bool TForm1::FormCreate() {
  // Transitions pick at random; seeded from the clock.
  std::srand(static_cast<unsigned>(std::random_device{}()));

  std::string exeFolder = base::ExtractFilePath(env_.exePath);
  if (exeFolder.empty()) exeFolder = '.';
  // Has to come before the archive is opened, because "engine.ini" may replace the password used
  // for it.
  Settings() = LoadEngineSettings(base::JoinPath(exeFolder, "engine.ini"));

  ArchivePath = LocateArchive(env_.exePath);
  if (ArchivePath.empty()) {
    FatalStartup(ExeBaseName(), kNoBook, base::JoinPath(exeFolder, "book.zip"));
    return false;
  }
  book_ = BookArchive(ArchivePath, Settings().archivePassword);
  // The engine's own page for now; GetConfig replaces it if the book names one.
  ExitUpUrl = Settings().exitUpUrl;

  int width = env_.screenWidth;
  QScreen* screen = QGuiApplication::primaryScreen();
  // A negative width means that the environment leaves the question to the system. Without a
  // screen the width becomes 0 and the check below ends the start.
  if (width < 0) width = screen ? screen->geometry().width() : 0;
  if (width < 800) {
    FatalStartup(ExeBaseName(), kResolution, "a screen " + std::to_string(width) + " pixels wide");
    return false;
  }
  // At exactly 800 pixels the 794-pixel window has almost no room to spare, so its frame goes to
  // the top left corner.
  if (width == 800) {
    MoveFrameTo(*this, QPoint(0, 0));
  } else {
    CenterInWorkArea(*this);
  }

  // Must come before ExtractDatabases and ExtractCheckLists, which write to Config.DataFolder. It
  // may show a modal warning.
  ChooseDataFolder();

  // Has its own try so that an unreadable archive is reported before audio is started.
  try {
    HasAudio = BookHasAudio();
  } catch (const platform::ArchiveError& e) {
    // The archive is there but cannot be read (damaged, or not encrypted with
    // this engine's password): nothing further would work.
    FatalStartup(ExeBaseName(), kNoConfig, ArchivePath, e.what());
    return false;
  }
  // A failure here is not fatal: the reader is told and start-up goes on. An empty callback counts
  // as nothing to start.
  if (services_.initialiseAudio && !services_.initialiseAudio())
    platform::ErrorBox("Unable to initialize audio subsystem!");

  platform::SetHintTiming(100, 20000);
  QFont hintFont("Arial");
  hintFont.setPointSize(10);
  QToolTip::setFont(hintFont);

  pages->setCurrentWidget(p1);
  buttonpanel->hide();
  Config.AdList.clear();
  Config.NextAdIndex = 0;

  ConfigExtras extras;
  try {
    // False here means that "settings.dat" is missing; an archive that fails while being read goes
    // to the handler below instead.
    if (!GetConfig()) {
      FatalStartup(ExeBaseName(), kNoConfig, ArchivePath);
      return false;
    }
    extras.exitUpUrl = ExitUpUrl;
    GetListOfPages();
    if (Config.PageNames.empty()) {
      FatalStartup(ExeBaseName(), kNoPages, ArchivePath);
      return false;
    }
    setWindowTitle(platform::ToQ(Config.BookTitle));
    lbltitle->setText(platform::ToQ(Config.BookTitle));
    lblsubtitle->setText(platform::ToQ(Config.BookSubTitle));
    lblversion->setText(platform::ToQ("Version " + Config.BookVersion));
    lblcopyright->setText(platform::ToQ(Config.BookCopyright));
    ApplyFont(lbltitle, Config.Title);
    ApplyFont(lblsubtitle, Config.SubTitle);
    ApplyFont(lblversion, Config.Version);
    ApplyFont(lblcopyright, Config.Copyright);
    // Labels must have their final size before FormResize, which centres them by their width.
    for (QLabel* l : {lbltitle, lblsubtitle, lblversion, lblcopyright}) l->adjustSize();
    FormResize();

    SlideBlink = 0;
    MakeFileDone.clear();
    AddToFileUserDone.clear();
    StoredWebLink.clear();
    // ReadStartAction leaves the field alone when the book has no start action, so an old one has
    // to be cleared first.
    Config.StartAction.clear();
    GetStartAction();
    ExtractDatabases();
    QString appTitle = "Vantle 2 - " + platform::PathToQ(ExeBaseName());
    platform::SetApplicationTitle(appTitle);
    Config.MarkerDone.clear();
    ExtractCheckLists();
  } catch (const platform::ArchiveError& e) {
    FatalStartup(ExeBaseName(), kNoConfig, ArchivePath, e.what());
    return false;
  }
  // The password window opens from the event loop 100 ms later, which lets FormCreate return to
  // its caller first.
  passtimer.start(100);
  return true;
}

// Uses the executable's folder if it can be written to, otherwise a folder under the application
// data path.
void TForm1::ChooseDataFolder() {
  std::string exeFolder = base::ExtractFilePath(env_.exePath);
  if (exeFolder.empty()) exeFolder = "./";
  // "/opt/demo/" becomes "/opt/demo" and "./" becomes ".", while the root "/" is kept, as it would
  // otherwise end up empty.
  if (exeFolder.size() > 1 && exeFolder.back() == '/') exeFolder.pop_back();
  Config.DataFolder = exeFolder;
  // A negative value asks the system; 1 means yes and any other value no.
  bool fromCD = env_.isRunningFromCD >= 0 ? env_.isRunningFromCD == 1 : IsRunningFromCD();
  if (fromCD) {
    // On read-only media neither the write test nor the warning is needed.
    Config.DataFolder = ProtectedDataFolder(env_.appDataFolder);
  } else if (!WriteTest(exeFolder)) {
    Config.DataFolder = ProtectedDataFolder(env_.appDataFolder);
    // The marker goes into the fallback folder, since the executable's folder has just refused a
    // write. Until the box is ticked, the warning returns at each start.
    std::string marker = base::JoinPath(Config.DataFolder, "protectedmessage.txt");
    if (!base::FileExists(marker)) {
      Tprotectedmsgfrm warning(this);
      platform::CurrentDialogs().RunModal(warning);
      if (warning.CheckBox1->isChecked()) base::WriteWholeFile(marker, "DoNotShowMeAgain\r\n");
    }
  }
  // The four folders start out equal to the data folder.
  Config.MakeFileFolder = Config.SearchReplaceFolder = Config.AlterSearchFolder = Config.AddToFileUserFolder =
      Config.DataFolder;
}

// The core:: prefix is needed: a plain IsRunningFromCD would find this member instead of the free
// function. The same goes for the two extracting methods below.
bool TForm1::IsRunningFromCD() { return core::IsRunningFromCD(base::ExtractFilePath(env_.exePath)); }

bool TForm1::BookHasAudio() { return ReadBookHasAudio(book_); }

// Reads the configuration and applies the parts that belong to the window. On false the title page
// and ExitUpUrl are left as they were.
bool TForm1::GetConfig() {
  ConfigExtras extras;
  bool ok;
  {
    // The inner block limits the wait cursor to the reading, which includes the advertisements
    // callback.
    WaitCursor wait;
    ok = ReadConfig(book_, Config, extras, services_.advertisements);
  }
  if (!ok) return false;
  // An empty value keeps the page from the engine settings.
  if (!extras.exitUpUrl.empty()) ExitUpUrl = extras.exitUpUrl;
  FillTitlePage(extras);
  btnbgaudio->setEnabled(Config.BGAudioStream != nullptr);
  return true;
}

// Runs after ReadConfig because it needs BookMainBannerUrl. The banner becomes clickable only when
// the book has both a picture and a URL for it.
void TForm1::FillTitlePage(const ConfigExtras& extras) {
  if (!extras.mainBanner.empty()) {
    mainbanner->setPixmap(Jpeg(extras.mainBanner));
    if (!Config.BookMainBannerUrl.empty()) {
      mainbanner->setToolTip(platform::PlainToolTip(platform::ToQ("Click to visit " + Config.BookMainBannerUrl)));
      mainbanner->setCursor(Qt::PointingHandCursor);
      // QLabel has no clicked signal, so the click is picked up in eventFilter.
      mainbanner->installEventFilter(this);
    }
  }
  if (!extras.softArt.empty()) softart->setPixmap(Jpeg(extras.softArt));
}

void TForm1::GetListOfPages() { ReadPageList(book_, Config); }

void TForm1::GetStartAction() { ReadStartAction(book_, Config); }

void TForm1::ExtractDatabases() { TablePaths = core::ExtractDatabases(book_, Config.DataFolder, ExeBaseName()); }

void TForm1::ExtractCheckLists() { core::ExtractCheckLists(book_, Config.DataFolder); }

bool TForm1::GetFromZip(const std::string& entryName, const std::string& targetPath) {
  // Lives until the method returns, also when the reading throws.
  WaitCursor wait;
  return book_.GetFromZip(entryName, targetPath);
}

bool TForm1::GetFromZipAsStream(const std::string& entryName, base::Stream& stream) {
  WaitCursor wait;
  return book_.GetFromZipAsStream(entryName, stream);
}

// True lets the reader in, at once if the book has no password. Otherwise PasswordAccepted decides
// after the window closes, not the result of RunModal.
bool TForm1::passtimerTimer() {
  passtimer.stop();
  if (Config.BookPassword.empty()) return true;
  Tpassfrm window(Config.BookPassword, this);
  platform::CurrentDialogs().RunModal(window);
  return PasswordAccepted;
}

// Changes only x: a 160-pixel button on a 794-pixel page goes to (794 - 160) / 2 = 317.
void TForm1::FormResize() {
  int w = pages->width();
  for (QWidget* c : std::initializer_list<QWidget*>{btnstart, lbltitle, lblsubtitle, lblversion, lblcopyright})
    c->move((w - c->width()) / 2, c->y());
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Any mouse button counts, and the click takes effect on release. Returning true keeps the event
  // from the label itself.
  if (watched == mainbanner && event->type() == QEvent::MouseButtonRelease && !Config.BookMainBannerUrl.empty()) {
    QDesktopServices::openUrl(QUrl(platform::ToQ(Config.BookMainBannerUrl)));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::btnminimizeClick() {
  // The tray hook goes first; the window is minimised normally if there is no hook or it returns
  // false.
  if (minimizeToTray && minimizeToTray()) return;
  showMinimized();
}

// Goes through closeEvent, so the button and the window's own close command share one shutdown
// path.
void TForm1::btncloseClick() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

void TForm1::FormClose() {
  // Close events can arrive more than once; without this the audio shutdown and the exit check
  // would run again.
  if (closed_) return;
  closed_ = true;
  // Timers stop first, so that none fires while the lists below are being emptied.
  for (QTimer* t : {&passtimer, &slidetimer, &slidetimerbuttonchange, &tickerdelaytimer, &tickerstarttimer})
    t->stop();
  Config.MarkerDone.clear();
  Config.TocGroups.clear();
  Config.TocEntries.clear();
  Config.PageConfig.clear();
  Config.PageActions.clear();
  Config.PageNames.clear();
  Config.PagePasswords.clear();
  Config.AdList.clear();
  AddToFileUserDone.clear();
  MakeFileDone.clear();
  Config.AboutBanner.clear();
  Config.AboutLogo.clear();
  // Audio is shut down before the two streams are freed, because it may still be reading from
  // them.
  if (services_.shutdownAudio) services_.shutdownAudio();
  Config.BGAudioStream.reset();
  Config.PageAudioStream.reset();
  // Comes last, after the book's data has been released, and is skipped if neither the book nor
  // the engine settings name a page.
  if (!ExitUpUrl.empty() && services_.exitUpCheck) services_.exitUpCheck(ExitUpUrl);
}

}  // namespace core
