// The browser window base every web window shares: a Qt WebEngine view made
// on first use only (the engine starts and runs books without loading the web
// engine), the navigation commands and their enabled states, blank-on-close,
// and the rules every page meets:
//   - one persistent profile in the data folder ("webprofile"): cookies and
//     logins survive between runs as in a real browser;
//   - certificate errors are refused; camera, microphone, location and
//     notification requests are denied; context menus are off;
//   - a page that asks for a new window gets none: its URL is navigated in
//     this window, through the same rule as a link (AllowNavigation).
// Closing hides the window; the form decides what else happens (OnClose).
#pragma once

#include <QDialog>
#include <QStyle>
#include <QUrl>
#include <functional>
#include <string>

class QToolButton;
class QVBoxLayout;
class QWebEngineProfile;
class QWebEngineView;

namespace web {

// The one profile of the run, kept in `dataFolder` + "/webprofile" (the
// folder of the first call wins; "" gives a profile that keeps nothing).
QWebEngineProfile& BrowserProfile(const std::string& dataFolder);

// Number of browser views made in this run: the engine makes none until a
// web window shows a page.
int BrowserViewsMade();

class TBrowserBase : public QDialog {
  Q_OBJECT
 public:
  TBrowserBase(QWidget* parent, std::string dataFolder);
  ~TBrowserBase() override;

  // The view, made now if it does not exist yet.
  QWebEngineView& View();
  QWebEngineView* ViewIfMade() const { return view_; }

  void Navigate(const std::string& url);
  void NavigateUrl(const QUrl& url);
  // The page text "<html><body></body></html>".
  void LoadBlank();
  void GoBack();
  void GoForward();
  void StopLoading();
  void Reload();
  bool CanGoBack() const;
  bool CanGoForward() const;
  // Routes for the page's own new-window requests: how many this view got.
  int NewWindowRequests() const { return newWindowRequests_; }

 protected:
  // Before every navigation of the page (links, forms, scripts, redirects,
  // new windows); false cancels it and leaves the current page.
  virtual bool AllowNavigation(const QUrl& url) { return true; }
  // After AllowNavigation said yes (the caption rules).
  virtual void OnBeforeNavigate(const QUrl& url) {}
  // Command 1: forward possible; command 2: back possible.
  virtual void OnCommandStateChange(int command, bool enable) {}
  virtual void OnNavigateComplete(bool ok) {}
  // The reader closes the window (button, title bar or Escape).
  virtual void OnClose() {}
  void done(int result) override;

  // The area the view fills once it is made.
  QWidget* BrowserArea() const { return area_; }
  // A picture button with its hint, named as its form names it.
  static QToolButton* MakeButton(QWidget* parent, const char* name, const QString& hint,
                                 QStyle::StandardPixmap icon, const QString& text = {});
  // The home button: the style's home picture is a folder, which reads as
  // "open a file" in a browser, so it gets a house of its own.
  static QToolButton* MakeHomeButton(QWidget* parent, const QString& hint);
  // Back and forward start off (the history enables them); each button runs
  // its command, the last one closes the window.
  void WireNavigation(QToolButton* back, QToolButton* forward, QToolButton* stop, QToolButton* reload,
                      QToolButton* exit);
  // A column of buttons at the top and one at the bottom, 1 pixel above it.
  static QWidget* MakeSidePanel(QWidget* parent, int width, std::initializer_list<QToolButton*> top,
                                QToolButton* bottom);

  const std::string& DataFolder() const { return dataFolder_; }

 private:
  class Page;
  std::string dataFolder_;
  QWidget* area_;
  QVBoxLayout* areaLayout_;
  QWebEngineView* view_ = nullptr;
  int newWindowRequests_ = 0;
};

}  // namespace web
