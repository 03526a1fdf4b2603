// The Flash playing component: Flash movies (SWF) played by Ruffle inside a
// web view that this widget creates the first time a movie is loaded, so
// the web engine stays unloaded until the first Flash window.
//
// Ruffle's files are fetched into the build tree at build time and loaded
// over file:// (the web engine of this Qt cannot serve WebAssembly from a
// scheme of our own). The host page lies beside them. A movie goes to the
// page as bytes: from the book without a file being written, from a URL as
// the engine fetched it (time-out kTransferTimeoutMs, at most 64 MiB).
//
// Ready states follow the Flash control's numbering: 0 loading, 2 loaded
// (the movie's header is known), 4 complete (playing). -1: the movie could
// not be loaded, or Ruffle is not installed; the area then stays empty.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QWebEngineView;

namespace media {

class FlashHost : public QWidget {
  Q_OBJECT
 public:
  explicit FlashHost(QWidget* parent = nullptr);
  ~FlashHost() override;

  // The folder holding ruffle.js and the host page (share/vantle/ruffle
  // beside the executable's folder); "" when none is found.
  static QString RuffleFolder();
  // Whether a web view has been made in this run.
  static bool EngineLoaded();

  static constexpr int kTransferTimeoutMs = 30000;
  // `base`: the address the movie came from, for what it loads ("" none).
  void LoadBytes(const std::string& movie, const std::string& base = {});
  void LoadUrl(const std::string& url);
  // An HTML page in place of a movie (the video-sharing sites' players).
  void LoadPage(const std::string& url);
  void Play();
  void Stop();
  // The next Play starts the movie from its first frame.
  void Rewind();
  // Empties the area ("_TEMP" of the Flash control).
  void Unload();

  int ReadyState() const { return ready_; }
  bool IsPlaying() const { return playing_; }
  QWebEngineView* View() const { return view_; }

 signals:
  void readyStateChanged(int state);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool EnsureView();
  void Run(const QString& script);
  void SetReady(int state);

  QWebEngineView* view_ = nullptr;
  QNetworkAccessManager* network_ = nullptr;
  QPointer<QNetworkReply> reply_;
  bool pageReady_ = false;
  QString pending_;  // the call waiting for the host page to load
  int ready_ = -1;
  bool playing_ = false;
};

}  // namespace media
