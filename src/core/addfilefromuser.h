// The prompt of "ADDTOFILEUSER=": the reader types the text that is appended
// to the book's file. The result is the memo's text, lines joined by CR LF,
// empty unless OK was pressed with some text.
#pragma once

#include <string>

#include "core/memoprompt.h"

namespace core {

class Taddfilefromuserfrm : public TMemoPrompt {
  Q_OBJECT
 public:
  explicit Taddfilefromuserfrm(QWidget* parent = nullptr);

  // The prompt in bold on the colour theme's panel.
  void FormInit(const std::string& prompt, const std::string& colour, int pos);

 protected:
  void TextMissing() override;
};

// Runs the window modally through the dialogs seam; the reader's text for
// `file` or "".
std::string AddFileFromUser(const std::string& prompt, const std::string& colour, int pos, const std::string& file);

}  // namespace core
