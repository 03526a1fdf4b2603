// Thtmleditfrm, "MarkerInsert: Where Do We Show The Script Display?": the
// reader's page in design mode, where the reader types SHOWITHERE where the
// script's display part is to go. OK gives the page text as the reader left
// it; Cancel gives "".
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
};

}  // namespace web
