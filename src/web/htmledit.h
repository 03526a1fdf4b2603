// Thtmleditfrm, "MarkerInsert: Where Do We Show The Script Display?": the
// reader's page in design mode, where the reader types SHOWITHERE where the
// script's display part is to go. OK gives the page text as the reader left
// it, in the encoding the page was read in (with its byte-order mark, if it
// had one); a character typed that the encoding lacks is written as a
// character reference, so the page shows it and nothing is lost. Where no
// reference can stand (a script, a style, a comment), OK names such
// characters and the window stays open. Cancel gives "".
#pragma once

#include <string>

#include "web/browserbase.h"

class QToolButton;

namespace web {

class Thtmleditfrm : public TBrowserBase {
  Q_OBJECT
 public:
  Thtmleditfrm(QWidget* parent, std::string dataFolder);
  // Loads the page file (a path of our own folder).
  void FormInit(const std::string& pagePath);
  // Set when the reader ended with OK.
  const std::string& Result() const { return result_; }
  bool DesignModeOn() const { return designMode_; }

  QToolButton* SpeedButton1;  // OK
  QToolButton* SpeedButton2;  // Cancel

 protected:
  void OnNavigateComplete(bool ok) override;

 private:
  std::string result_;
  bool designMode_ = false;
  bool bom_ = false;
};

}  // namespace web
