/*
 * Turns numbers and error codes into text and back, and builds the shared text that values hold.
 * One table pairs each error code with its spelling, and the three error lookups scan it, so they
 * cannot disagree. DisplayText picks the form by the value's kind and leans on FormatNumber and
 * ErrorText. The parsing functions return nullopt for input they do not accept.
 */
#include "sheet/value.h"

#include <charconv>
#include <cmath>

namespace sheet {

namespace {
struct ErrorName {
  ErrorCode code;
  std::string_view text;
};
constexpr ErrorName kErrors[] = {
    {ErrorCode::Null, "#NULL!"}, {ErrorCode::Div0, "#DIV/0!"}, {ErrorCode::Value, "#VALUE!"},
    {ErrorCode::Ref, "#REF!"},   {ErrorCode::Name, "#NAME?"},  {ErrorCode::Num, "#NUM!"},
    {ErrorCode::NA, "#N/A"},
};
}  // namespace

// An empty string leaves rep_ null; Text::empty() tests only that pointer, so a Rep holding ""
// would count as not empty.
Text::Text(std::string s) {
  if (!s.empty()) rep_ = new Rep{{1}, std::move(s)};
}

const std::string& Text::Empty() {
  static const std::string kEmpty;
  return kEmpty;
}

std::string_view ErrorText(ErrorCode e) {
  for (const auto& n : kErrors)
    if (n.code == e) return n.text;
  return "#VALUE!";
}

// Only the input is upper-cased, so table spellings must stay in capitals: "#n/a" gives NA.
std::optional<ErrorCode> ErrorFromText(std::string_view text) {
  for (const auto& n : kErrors)
    if (n.text.size() == text.size() && std::equal(text.begin(), text.end(), n.text.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == b;
        }))
      return n.code;
  return std::nullopt;
}

std::optional<ErrorCode> ErrorFromByte(uint8_t byte) {
  for (const auto& n : kErrors)
    if (static_cast<uint8_t>(n.code) == byte) return n.code;
  return std::nullopt;
}

std::string FormatNumber(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[64];
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
  std::string s(buf, r.ptr);
  // to_chars writes "1e+20" as printf does, but keeps a two-digit exponent
  // only where printf would; both agree on "-0" too.
  return s;
}

std::optional<double> ParseNumber(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.empty()) return std::nullopt;
  // from_chars refuses a leading plus sign.
  if (t.front() == '+') t.remove_prefix(1);
  // from_chars takes neither "inf"/"nan" as a reader means them nor hex here.
  if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t.front())) || t.front() == '.' || t.front() == '-'))
    return std::nullopt;
  double d = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::general);
  // The whole text must be used up: "12abc" stops at "a" and fails. "1e999" fails as out of range,
  // and "-inf", which passes the first-character test, fails isfinite.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::string DisplayText(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Empty: return {};
    // No calculation gives these, but a damaged file may hold them; and
    // nothing shows "-0".
    case Value::Kind::Number:
      return !std::isfinite(v.number) ? std::string(ErrorText(ErrorCode::Num)) : v.number == 0 ? "0" : FormatNumber(v.number);
    case Value::Kind::Text: return v.text;
    case Value::Kind::Bool: return v.boolean ? "TRUE" : "FALSE";
    case Value::Kind::Error: return std::string(ErrorText(v.error));
  }
  return {};
}

}  // namespace sheet
