// The "Add to File from User" prompt.
#include "core/addfilefromuser.h"

#include <QLabel>

#include "platform/dialogs.h"
#include "ui/placement.h"

namespace core {

// The base prompt takes the title and layout; this class adds the bold label and the filled panel.
// A plain child widget does not paint its palette background without auto fill.
Taddfilefromuserfrm::Taddfilefromuserfrm(QWidget* parent)
    : TMemoPrompt(parent, "Add to File from User", {{480, 220}, 36, 48, 126, 184}) {
  bgpanel->setAutoFillBackground(true);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
}

void Taddfilefromuserfrm::FormInit(const std::string& prompt, const std::string& colour, int pos) {
  Prompt(prompt, pos);
  ui::ApplyTheme(*bgpanel, colour);
}

void Taddfilefromuserfrm::TextMissing() { platform::InfoBox("Please enter the text to add."); }

// The prompt, theme and file name are set before the modal run. Its return code is not needed,
// because Result() is empty unless OK was accepted.
std::string AddFileFromUser(const std::string& prompt, const std::string& colour, int pos, const std::string& file) {
  Taddfilefromuserfrm window;
  window.FormInit(prompt, colour, pos);
  window.WritesTo(file);
  platform::CurrentDialogs().RunModal(window);
  return window.Result();
}

}  // namespace core
