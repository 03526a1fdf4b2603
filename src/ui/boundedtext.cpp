/*
 * Cuts text to a byte limit before converting it for display, and chooses a wrap mode from the
 * longest run without spaces.
 */
#include "ui/boundedtext.h"

#include "platform/qtext.h"

namespace ui {

std::string BoundedText(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  constexpr std::string_view kCut = "...";
  // Without room for the dots, the subtraction below would wrap around to a huge length.
  if (maxBytes < kCut.size()) return std::string(text.substr(0, maxBytes));
  return std::string(text.substr(0, maxBytes - kCut.size())) + std::string(kCut);
}

QString LabelText(std::string_view text) { return platform::ToQ(BoundedText(text, kMaxLabelTextBytes)); }

QTextOption::WrapMode WrapModeFor(const QString& text) {
  size_t run = 0;
  for (QChar c : text) {
    run = c.isSpace() ? 0 : run + 1;
    if (run > kLongestWrappedWord) return QTextOption::WrapAnywhere;
  }
  return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

}  // namespace ui
