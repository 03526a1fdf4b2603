// The main form: title page, button bar, and the core's state for the run.
//
// Start-up (FormCreate, in this order): locate the archive; check the screen
// width and place the window; choose the data folder (CD-ROM test, write
// test, the one-time protected-folder warning); audio; the configuration and
// the screen list (either missing ends the program); the title page; the
// start action; the tracker tables and checklists; the application title;
// then a 100 ms timer asks for the book password when the book has one.
//
// Every archive read is one open-find-extract-close session (BookArchive).
//
// The road of a click: the screen view (TForm2) finds the first hotspot under
// the pointer, parses its action line, and calls ProcessClickPara with the
// click kind, parameter and position code; that cuts the parameter and calls
// the window or operation the kind names (ActionTargets), pausing the book's
// audio around the media popups. A screen jump sets CurrentPage and calls
// DisplayPage, which builds a new view and reads the screen's members in one
// archive session.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/strings.h"
#include "book/actiontargets.h"
#include "book/bookarchive.h"
#include "book/config.h"
#include "core/screencache.h"
#include "core/services.h"
#include "book/startupfiles.h"
#include "ui/windowcontext.h"

namespace core {

// What start-up reads from its surroundings; tests replace any of it.
struct StartupEnvironment {
  std::string exePath;         // the executable
  std::string appDataFolder;   // the per-user application-data folder
  int screenWidth = -1;        // -1: the primary screen's
  int isRunningFromCD = -1;    // -1: ask the file system; 0 or 1 to force
};

StartupEnvironment DefaultStartupEnvironment();

constexpr const char* kNoWebLinkText = "No web link has been entered yet, so there is no address to open.";

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm1(StartupEnvironment env, CoreServices services = {});
  ~TForm1() override;

  // Runs start-up; false when the program must end (the message was shown).
  bool FormCreate();
  void FormClose();

  // Archive access for everyone: a member into a file (an existing file is
  // kept) or appended to a stream.
  bool GetFromZip(const std::string& entryName, const std::string& targetPath);
  bool GetFromZipAsStream(const std::string& entryName, base::Stream& stream);

  bool GetConfig();
  void GetListOfPages();
  void GetStartAction();
  bool BookHasAudio();
  bool IsRunningFromCD();
  void ExtractDatabases();
  void ExtractCheckLists();

  // Fires once: asks for the book password; false when the program must end.
  bool passtimerTimer();

  void btnminimizeClick();
  void btncloseClick();

  // Screens.
  void DisplayPage(int index = 0);
  void DrawActions();
  void HandlePageNavigation();
  void btnweblinkClick();
  void btnprintClick();
  void btncopyClick();

  // Navigation; each move applies the screen password rule first.
  bool PasswordRule(int target);
  void btnstartClick();
  void btnfirstClick();
  void btnprevClick();
  void btnnextClick();
  void btnlastClick();
  void btntocClick();
  // Moves to `target` after the password rule; false when refused.
  bool GoToPage(int target);
  // True while actions that a shown screen started by itself (the start
  // action, the picture's marker action) wait for the event loop or run.
  bool AutomaticActionsPending() const { return automaticQueued_ > 0 || automatic_; }

  // Actions.
  void ProcessClickPara(int kind, const std::string& param, int pos);
  void ProcessOverPara(int kind, const std::string& param, int pos);
  // The URL with the stored web link put in (book/actionparams.h); nothing,
  // with kNoWebLinkText said, when it names the link and none is stored.
  std::optional<std::string> ProcessUrl(const std::string& url) const;
  void PauseAudio();
  void ResumeAudio();
  book::ActionTargets Targets;
  int HoverLatch = -1;
  // Filled by the ticker feed and the audio buttons when they exist.
  std::function<void()> feedTicker;
  std::function<void()> audioButtons;
  std::function<void()> startBackgroundAudio;
  std::function<void()> startSlideShow;
  // Next on the last screen: ends a running slideshow and the screen track.
  std::function<void()> nextAtLastScreen;
  // The minimise button hides the form behind the tray icon where the
  // desktop has a tray; false leaves it to an ordinary minimise.
  std::function<bool()> minimizeToTray;
  // Neighbouring screens and those the hotspots jump to are read and
  // decoded ahead on worker threads.
  bool PrefetchScreens = true;
  const ScreenCache& PreparedScreens() const { return screens_; }
  // True while the slideshow button is down: over actions do not run.
  bool SlideShowDown = false;

  // State of the run.
  std::string ArchivePath;
  book::TConfig Config;
  int CurrentPage = 0;
  bool HasAudio = false;
  std::string ExitUpUrl;
  book::TrackerTablePaths TablePaths;
  base::StringList MakeFileDone;
  base::StringList AddToFileUserDone;
  std::string StoredWebLink;
  int SlideBlink = 0;

  const book::BookArchive& Book() const { return book_; }
  // What window modules reach of this run (the form, its configuration and
  // archive); valid for the form's lifetime, filled by start-up.
  ui::WindowContext Context() { return {this, &Config, &book_, &Targets}; }
  // The start-up and shutdown hooks; filled by WireAll before FormCreate.
  CoreServices& Services() { return services_; }
  const StartupEnvironment& Environment() const { return env_; }
  std::string ExeBaseName() const;

  // Widgets tests and later parts reach.
  QStackedWidget* pages = nullptr;
  QWidget* p1 = nullptr;
  QWidget* p2 = nullptr;
  QWidget* FormContainer1 = nullptr;
  QLabel* softart = nullptr;
  QLabel* lbltitle = nullptr;
  QLabel* lblsubtitle = nullptr;
  QLabel* lblversion = nullptr;
  QLabel* lblcopyright = nullptr;
  QPushButton* btnstart = nullptr;
  QLabel* mainbanner = nullptr;
  QWidget* buttonpanel = nullptr;
  QPushButton* btnfirst = nullptr;
  QPushButton* btnprev = nullptr;
  QPushButton* btnnext = nullptr;
  QPushButton* btnlast = nullptr;
  QPushButton* btntoc = nullptr;
  QPushButton* btnweblink = nullptr;
  QPushButton* btnprint = nullptr;
  QPushButton* btncopy = nullptr;
  QPushButton* btnbgaudio = nullptr;
  QPushButton* btnminimize = nullptr;
  QPushButton* btnclose = nullptr;
  class TForm2* View() const { return view_; }
  // True once the reader has closed the main form: work still running for it
  // (a page check) ends without asking anything more.
  bool Closing() const { return closed_; }
  QTimer passtimer, slidetimer, slidetimerbuttonchange, tickerdelaytimer, tickerstarttimer;

 signals:
  // The book password was refused or cancelled: the program ends.
  void terminateRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  void FillTitlePage(const book::ConfigExtras& extras);
  void ChooseDataFolder();
  void FormResize();

  StartupEnvironment env_;
  CoreServices services_;
  book::BookArchive book_;
  bool closed_ = false;
  class TForm2* view_ = nullptr;
  ScreenCache screens_;
  // The start action and the marker actions run from the event loop after
  // their screen is shown, never inside DisplayPage. A chain of jumps that
  // they make without the reader ends at the first screen it would show a
  // second time: that screen is shown, its marker action is not run.
  bool automatic_ = false;
  int automaticQueued_ = 0;
  uint64_t displays_ = 0;  // screens shown so far
  std::vector<std::string> chain_;  // screens shown since the reader's last move
  void RunAutomaticActions(std::vector<std::string> actions);
  // Prepares the neighbours and the screens the hotspots jump to.
  void PrepareAhead();
  // The view's global hint when ToolTips are on.
  void GlobalHint();
  bool StreamMember(const std::string& name, book::Stream& out);
  bool ExtractMember(const std::string& name, std::string& path);
  int PageIndexOf(const std::string& name) const;
};

// The one main form of the run.
extern TForm1* Form1;

}  // namespace core
