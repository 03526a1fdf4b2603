// String-only formatter for format strings read from documents.
#include "rvf/RVFormat.h"

namespace rvf {

namespace {
// Digits up to the cap; false past it.
bool ReadNumber(std::string_view f, size_t& i, int& value, bool& present) {
  value = 0;
  present = false;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    value = value * 10 + (f[i] - '0');
    // The cap is tested after each digit, so value is at most 4096 before the next step and value
    // * 10 + 9 cannot overflow an int, however many digits follow.
    if (value > kMaxFormatNumber) return false;
    present = true;
    ++i;
  }
  return true;
}
}  // namespace

bool FormatStrings(std::string_view f, const std::vector<std::string>& args, std::string& out) {
  out.clear();
  size_t next = 0;
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i >= f.size()) return false;
    if (f[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    int n;
    bool present;
    if (!ReadNumber(f, i, n, present)) return false;
    // The first number is an index only when a colon follows; otherwise it is the width. In
    // "%2:5s" the 2 goes to next, present is cleared, and 5 is then read as the width.
    if (present && i < f.size() && f[i] == ':') {
      next = size_t(n);
      ++i;
      present = false;
    }
    bool left = false;
    if (!present && i < f.size() && f[i] == '-') {
      left = true;
      ++i;
    }
    int width = 0;
    if (!present) {
      if (!ReadNumber(f, i, width, present)) return false;
    } else {
      width = n;
    }
    int precision = -1;
    if (i < f.size() && f[i] == '.') {
      ++i;
      bool any;
      if (!ReadNumber(f, i, precision, any)) return false;
    }
    if (i >= f.size() || (f[i] != 's' && f[i] != 'S')) return false;
    ++i;
    if (next >= args.size()) return false;
    std::string_view arg = args[next++];
    // The argument is cut before it is padded. With width 5 and precision 2, "abc" becomes "ab"
    // and gets 3 blanks; a "." without digits gives precision 0 and takes no characters.
    if (precision >= 0 && arg.size() > size_t(precision)) arg = arg.substr(0, size_t(precision));
    size_t pad = size_t(width) > arg.size() ? size_t(width) - arg.size() : 0;
    if (!left) out.append(pad, ' ');
    out += arg;
    if (left) out.append(pad, ' ');
  }
  return true;
}

}  // namespace rvf
