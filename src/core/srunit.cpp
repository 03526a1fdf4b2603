// The "Search and Replace" prompt.
#include "core/srunit.h"

#include <QPlainTextEdit>

#include "platform/dialogs.h"

namespace core {

Tsrform::Tsrform(QWidget* parent) : TMemoPrompt(parent, "Search and Replace", {{452, 173}, 40, 52, 80, 140}) {}

void Tsrform::FormInit(const std::string& prompt, const std::string& search, int pos) {
  // Kept in the window before Prompt runs.
  search_ = search;
  Prompt(prompt, pos);
}

void Tsrform::TextMissing() {
  platform::InfoBox("Required text is missing!");
  // The focus returns to the memo so that the reader can type the missing text at once.
  Memo1->setFocus();
}

std::string AskReplacement(const std::string& prompt, const std::string& search, int pos, const std::string& output) {
  Tsrform window;
  window.FormInit(prompt, search, pos);
  // The output name is set before RunModal, and Result is read while the stack window still
  // exists.
  window.WritesTo(output);
  platform::CurrentDialogs().RunModal(window);
  return window.Result();
}

}  // namespace core
