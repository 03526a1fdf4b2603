// Moving between screens: Start, the four buttons, the table of screens, and
// the screen password asked once per run.
#include <QApplication>

#include "core/Unit1.h"
#include "core/tocnew.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace core {

bool TForm1::PasswordRule(int target) {
  if (Config.BookAutoSlide) return true;
  if (target < 0 || target >= static_cast<int>(Config.PagePasswords.size())) return false;
  std::string& password = Config.PagePasswords[static_cast<size_t>(target)];
  if (password.empty()) return true;
  QString typed;
  if (!platform::CurrentDialogs().InputQuery("Password required", "Enter Screen Password:", typed, true))
    return false;
  // Compared as typed: a character the book's code page lacks must not
  // pass for the "?" it would become.
  if (typed != platform::ToQ(password)) {
    platform::InfoBox("Wrong Screen Password.");
    return false;
  }
  password.clear();
  return true;
}

bool TForm1::GoToPage(int target) {
  if (!PasswordRule(target)) return false;
  CurrentPage = target;
  DisplayPage(CurrentPage);
  return true;
}

void TForm1::btnstartClick() {
  CurrentPage = 0;
  if (!PasswordRule(0)) return;
  buttonpanel->show();
  pages->setCurrentWidget(p2);
  if (startBackgroundAudio) startBackgroundAudio();
  if (Config.BookAutoSlide && startSlideShow) {
    startSlideShow();
    return;
  }
  DisplayPage(CurrentPage);
}

void TForm1::btnfirstClick() {
  if (CurrentPage > 0) GoToPage(0);
}

void TForm1::btnprevClick() {
  if (CurrentPage > 0) GoToPage(CurrentPage - 1);
}

void TForm1::btnnextClick() {
  int last = static_cast<int>(Config.PageNames.size()) - 1;
  if (CurrentPage >= last) {
    // Next on the last screen is how a slideshow ends; it silences the
    // screen's track too.
    if (nextAtLastScreen) nextAtLastScreen();
    return;
  }
  GoToPage(CurrentPage + 1);
}

void TForm1::btnlastClick() {
  int last = static_cast<int>(Config.PageNames.size()) - 1;
  if (CurrentPage != last) GoToPage(last);
}

void TForm1::btntocClick() {
  Ttocnewfrm toc(*this);
  platform::CurrentDialogs().RunModal(toc);
  int chosen = toc.ChosenPage();
  if (chosen >= 0) {
    // The table is closed; pending paint events run before the new screen.
    QApplication::processEvents();
    CurrentPage = chosen;
    DisplayPage(CurrentPage);
  }
}

}  // namespace core
