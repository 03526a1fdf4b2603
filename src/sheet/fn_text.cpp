// Text: pieces, searches, case, and numbers shown as text. Places count
// characters (code points), from 1.
#include "base/cp1252.h"
#include "sheet/functions.h"
#include "sheet/numformat.h"

namespace sheet::fn {

namespace {

void ReturnText(Call& c, std::u32string_view s) {
  if (s.size() > kMaxTextChars) return c.Fail(ErrorCode::Value);
  c.Return(Value::Str(Utf8(s)));
}

// The text argument i as code points; false with the error as the result.
bool Chars(Call& c, size_t i, std::u32string& out) {
  std::string s;
  if (!c.String(i, s)) return false;
  out = Utf32(s);
  return true;
}

// FIND and SEARCH: the place of `find` in `within` from `start` on.
void Locate(Call& c, bool ignoreCase) {
  std::u32string find, within;
  double start;
  if (!Chars(c, 0, find) || !Chars(c, 1, within) || !c.Integer(2, start, 1)) return;
  if (start < 1 || start > double(within.size() + 1)) return c.Fail(ErrorCode::Value);
  const size_t from = size_t(start) - 1;
  if (find.empty()) return c.Return(start);
  if (!ignoreCase) {
    size_t at = within.find(find, from);
    return at == std::u32string::npos ? c.Fail(ErrorCode::Value) : c.Return(double(at + 1));
  }
  std::u32string text = within;
  for (char32_t& ch : text) ch = FoldCase(ch);
  if (!HasWildcards(find)) {
    for (char32_t& ch : find) ch = FoldCase(ch);
    size_t at = text.find(find, from);
    return at == std::u32string::npos ? c.Fail(ErrorCode::Value) : c.Return(double(at + 1));
  }
  // The first place where the pattern matches the beginning of the rest.
  std::u32string pattern = find + U"*";
  for (size_t at = from; at < text.size(); ++at)
    if (WildcardMatch(pattern, std::u32string_view(text).substr(at))) return c.Return(double(at + 1));
  c.Fail(ErrorCode::Value);
}

// Numbers shown with a number format, as FIXED and DOLLAR show them.
void Formatted(Call& c, double x, double decimals, std::string_view code) {
  if (decimals > 127) return c.Fail(ErrorCode::Value);
  const int places = int(std::max(-300.0, decimals));
  const double rounded = RoundDigits(x, places, 0);
  if (!std::isfinite(rounded)) return c.Fail(ErrorCode::Num);
  c.Return(Value::Str(FormatValue(Value::Num(rounded == 0 ? 0 : rounded), code).text));
}

std::string Decimals(int places) {
  if (places <= 0) return "";
  std::string text(size_t(places) + 1, '0');
  text[0] = '.';
  return text;
}

}  // namespace

void Len(Call& c) {
  std::u32string s;
  if (Chars(c, 0, s)) c.Return(double(s.size()));
}

void Upper(Call& c) {
  std::u32string s;
  if (!Chars(c, 0, s)) return;
  for (char32_t& ch : s) ch = UpperCase(ch);
  ReturnText(c, s);
}

void Lower(Call& c) {
  std::u32string s;
  if (!Chars(c, 0, s)) return;
  for (char32_t& ch : s) ch = FoldCase(ch);
  ReturnText(c, s);
}

// The first letter of each word upper case, the others lower; a word is a
// run of letters, so "it's" reads "It'S".
void Proper(Call& c) {
  std::u32string s;
  if (!Chars(c, 0, s)) return;
  bool inWord = false;
  for (char32_t& ch : s) {
    const bool letter = FoldCase(ch) != UpperCase(ch);
    if (letter) ch = inWord ? FoldCase(ch) : UpperCase(ch);
    inWord = letter;
  }
  ReturnText(c, s);
}

// Spaces at both ends go, runs of them inside become one.
void Trim(Call& c) {
  std::u32string s;
  if (!Chars(c, 0, s)) return;
  std::u32string t;
  for (char32_t ch : s)
    if (ch != U' ' || (!t.empty() && t.back() != U' ')) t += ch;
  while (!t.empty() && t.back() == U' ') t.pop_back();
  ReturnText(c, t);
}

void Left(Call& c) {
  std::u32string s;
  double n;
  if (!Chars(c, 0, s) || !c.Integer(1, n, 1)) return;
  if (n < 0) return c.Fail(ErrorCode::Value);
  ReturnText(c, std::u32string_view(s).substr(0, size_t(std::min(n, double(s.size())))));
}

void Right(Call& c) {
  std::u32string s;
  double n;
  if (!Chars(c, 0, s) || !c.Integer(1, n, 1)) return;
  if (n < 0) return c.Fail(ErrorCode::Value);
  const size_t count = size_t(std::min(n, double(s.size())));
  ReturnText(c, std::u32string_view(s).substr(s.size() - count));
}

void Mid(Call& c) {
  std::u32string s;
  double start, n;
  if (!Chars(c, 0, s) || !c.Integer(1, start) || !c.Integer(2, n)) return;
  if (start < 1 || n < 0) return c.Fail(ErrorCode::Value);
  if (start > double(s.size())) return c.Return(Value::Str(""));
  ReturnText(c, std::u32string_view(s).substr(size_t(start) - 1, size_t(std::min(n, double(s.size())))));
}

void Concatenate(Call& c) {
  std::string out;
  for (size_t i = 0; i < c.argc; ++i) {
    std::string s;
    if (!c.String(i, s)) return;
    out += s;
    if (out.size() > kMaxTextChars && CharCount(out) > kMaxTextChars) return c.Fail(ErrorCode::Value);
  }
  c.Return(Value::Str(std::move(out)));
}

void Find(Call& c) { Locate(c, false); }
void Search(Call& c) { Locate(c, true); }

// SUBSTITUTE(text, old, new[, which]): every occurrence, or only the which-th.
void Substitute(Call& c) {
  std::u32string text, old, with;
  double which;
  if (!Chars(c, 0, text) || !Chars(c, 1, old) || !Chars(c, 2, with) || !c.Integer(3, which, 0)) return;
  if (c.Given(3) && which < 1) return c.Fail(ErrorCode::Value);
  if (old.empty()) return ReturnText(c, text);
  std::u32string out;
  size_t from = 0, seen = 0;
  for (size_t at; (at = text.find(old, from)) != std::u32string::npos; from = at + old.size()) {
    ++seen;
    out.append(text, from, at - from);
    out += (which == 0 || double(seen) == which) ? with : old;
    if (out.size() > kMaxTextChars) return c.Fail(ErrorCode::Value);
  }
  out.append(text, from);
  ReturnText(c, out);
}

// REPLACE(text, start, count, new): `count` characters from `start` become `new`.
void Replace(Call& c) {
  std::u32string text, with;
  double start, count;
  if (!Chars(c, 0, text) || !c.Integer(1, start) || !c.Integer(2, count) || !Chars(c, 3, with)) return;
  if (start < 1 || count < 0) return c.Fail(ErrorCode::Value);
  const size_t at = size_t(std::min(start - 1, double(text.size())));
  const size_t n = size_t(std::min(count, double(text.size() - at)));
  text.replace(at, n, with);
  ReturnText(c, text);
}

void Rept(Call& c) {
  std::string s;
  double n;
  if (!c.String(0, s) || !c.Integer(1, n)) return;
  if (n < 0 || double(CharCount(s)) * n > double(kMaxTextChars)) return c.Fail(ErrorCode::Value);
  std::string out;
  out.reserve(s.size() * size_t(n));
  for (int i = 0; i < int(n); ++i) out += s;
  c.Return(Value::Str(std::move(out)));
}

// TEXT(value, format): the value shown through a number format; text that
// reads as a number is shown as that number.
void TextFormat(Call& c) {
  Value v = c.Arg(0);
  std::string code;
  if (v.kind == Value::Kind::Error) return c.Return(v);
  if (!c.String(1, code)) return;
  if (v.kind == Value::Kind::Text) {
    if (auto d = TextToNumber(v.text, c.env.Date1904())) v = Value::Num(*d);
  } else if (v.kind == Value::Kind::Empty) {
    v = Value::Num(0);
  }
  c.Return(Value::Str(FormatValue(v, code, c.env.Date1904()).text));
}

void ValueOf(Call& c) {
  Value v = c.Arg(0);
  switch (v.kind) {
    case Value::Kind::Error:
    case Value::Kind::Number: return c.Return(v);
    case Value::Kind::Empty: return c.Return(0.0);
    case Value::Kind::Bool: return c.Fail(ErrorCode::Value);
    case Value::Kind::Text: {
      auto d = TextToNumber(v.text, c.env.Date1904());
      return d ? c.Return(*d) : c.Fail(ErrorCode::Value);
    }
  }
}

void Exact(Call& c) {
  std::string a, b;
  if (c.String(0, a) && c.String(1, b)) c.Return(Value::Bool(a == b));
}

// Characters by their number in the Windows code page of the files.
void Char(Call& c) {
  double n;
  if (!c.Integer(0, n)) return;
  if (n < 1 || n > 255) return c.Fail(ErrorCode::Value);
  ReturnText(c, std::u32string(1, char32_t(base::Cp1252ToUnicode(static_cast<unsigned char>(n)))));
}

void Code(Call& c) {
  std::u32string s;
  if (!Chars(c, 0, s)) return;
  if (s.empty()) return c.Fail(ErrorCode::Value);
  const int byte = base::UnicodeToCp1252(s[0]);
  c.Return(double(byte < 0 ? '?' : byte));
}

// FIXED(number[, decimals[, no commas]]): rounded and shown with that many
// decimals, thousands grouped unless told not to.
void Fixed(Call& c) {
  double x, decimals;
  bool plain;
  if (!c.Number(0, x) || !c.Integer(1, decimals, 2) || !c.Truth(2, plain, false)) return;
  const int places = int(std::clamp(decimals, -300.0, 127.0));
  Formatted(c, x, decimals, (plain ? "0" : "#,##0") + Decimals(places));
}

// DOLLAR(number[, decimals]): as money, negative amounts in brackets.
void Dollar(Call& c) {
  double x, decimals;
  if (!c.Number(0, x) || !c.Integer(1, decimals, 2)) return;
  const int places = int(std::clamp(decimals, -300.0, 127.0));
  const std::string amount = "$#,##0" + Decimals(places);
  Formatted(c, x, decimals, amount + ";(" + amount + ")");
}

}  // namespace sheet::fn
