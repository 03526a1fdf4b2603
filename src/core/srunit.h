// The prompt of "SEARCHREPLACE=": asks the reader for the replacement text.
// The result is the memo's text, empty unless OK was pressed with some text.
#pragma once

#include <string>

#include "core/memoprompt.h"

namespace core {

class Tsrform : public TMemoPrompt {
  Q_OBJECT
 public:
  explicit Tsrform(QWidget* parent = nullptr);

  // The search text is kept but not shown.
  void FormInit(const std::string& prompt, const std::string& search, int pos);

 protected:
  // The reader is told, and the memo gets the focus.
  void TextMissing() override;

 private:
  std::string search_;
};

// Runs the window modally through the dialogs seam; the replacement to be
// written into `output`, or "".
std::string AskReplacement(const std::string& prompt, const std::string& search, int pos, const std::string& output);

}  // namespace core
