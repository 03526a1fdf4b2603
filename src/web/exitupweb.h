// The window that shows a changed update page when the engine closes
// ("Changes or Information Found"): the page the check downloaded, shown as a
// browser shows it, with its own address as the base of its links and
// pictures; a link the reader follows opens in the desktop's browser.
#pragma once

#include <QUrl>
#include <string>

#include "web/browserbase.h"

namespace web {

class Texitupwebfrm : public TBrowserBase {
  Q_OBJECT
 public:
  Texitupwebfrm(QWidget* parent, std::string dataFolder);

  // Shows `page`, the bytes downloaded from `url`, without fetching the page
  // again (a page too large to hand over so is loaded from its address).
  void FormInit(const std::string& url, const std::string& page);

 protected:
  bool AllowNavigation(const QUrl& url) override;

 private:
  bool shown_ = false;  // the page itself has been let in
};

}  // namespace web
