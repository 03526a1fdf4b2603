#include "widgets/animatorparam.h"

#include <algorithm>
#include <charconv>

#include "base/cutting.h"
#include "base/filenames.h"

namespace widgets {

namespace {

constexpr int kDefaultNumber = 5;
// A day: an interval longer than that is surely a typing error, and the
// milliseconds must fit the timer.
constexpr int kMaxSeconds = 24 * 60 * 60;

// The next field; the last one runs to the end of the text.
std::string NextField(std::string& rest) {
  size_t sep = rest.find(base::kParamSep);
  std::string field = rest.substr(0, sep);
  rest = sep == std::string::npos ? std::string() : rest.substr(sep + 1);
  return field;
}

int64_t NumberAfterColon(const std::string& field) {
  size_t colon = field.find(':');
  std::string text = colon == std::string::npos ? field : field.substr(colon + 1);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return kDefaultNumber;
  return value;
}

}  // namespace

const std::string& AnimatorParam::NameAt(int64_t index) const {
  static const std::string kEmpty;
  return index >= 0 && index < static_cast<int64_t>(names.size()) ? names[static_cast<size_t>(index)] : kEmpty;
}

AnimatorParam CutAnimator(const std::string& param) {
  AnimatorParam p;
  std::string rest = param;
  p.fullScreen = NextField(rest) == "FULLSCREEN:YES";
  p.center = NextField(rest) == "CENTER:YES";
  int64_t seconds = NumberAfterColon(NextField(rest));
  p.seconds = seconds <= 0 ? kDefaultNumber : static_cast<int>(std::min<int64_t>(seconds, kMaxSeconds));
  p.count = std::max<int64_t>(0, NumberAfterColon(NextField(rest)));
  while (static_cast<int64_t>(p.names.size()) < p.count && !rest.empty())
    p.names.push_back(base::ExtractFileName(NextField(rest)));
  return p;
}

}  // namespace widgets
