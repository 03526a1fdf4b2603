// Twebintfrm, "Web Connection": a web page for the actions "URLINT=". The
// click's window is kept for the run and shown non-modally; an over action
// gets a window of its own, shown modally. A kept window navigates only when
// a call brings another URL, so its page is not reloaded.
#pragma once

#include <string>

#include "web/browserbase.h"

class QToolButton;

namespace web {

class Twebintfrm : public TBrowserBase {
  Q_OBJECT
 public:
  Twebintfrm(QWidget* parent, std::string dataFolder);
  ~Twebintfrm() override;

  // url, "URL:YES" (the URL in the caption), "CLOSE:YES" (blank the page on
  // close), "FULLSCREEN" (fill the work area); the flags compared exactly.
  void FormInit(const std::string& url, const std::string& urlCaption, const std::string& closeFlag,
                const std::string& sizeFlag);

  QToolButton *btnhome, *btnback, *btnfor, *btnstop, *btnrefresh, *btnexit;

 protected:
  void OnBeforeNavigate(const QUrl& url) override;
  void OnCommandStateChange(int command, bool enable) override;
  void OnClose() override;

 private:
  void ShowCaption(const QUrl& url, const QString& address);
  QUrl shownUrl_;
  QMetaObject::Connection titleWatch_;
  std::string lastUrl_;
  bool captionFlag_ = false;
  bool blankOnClose_ = false;
};

}  // namespace web
