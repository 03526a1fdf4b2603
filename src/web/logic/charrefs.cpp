// References for the characters a page's encoding lacks; the rules are in
// charrefs.h.
#include "web/logic/charrefs.h"

#include <charconv>

namespace web {
namespace {

// The elements whose text HTML takes as it stands, up to their end tag.
constexpr std::u32string_view kLiteralElements[] = {U"script",  U"style",    U"xmp",      U"iframe",
                                                    U"noembed", U"noframes", U"noscript", U"plaintext"};

char32_t Lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f'; }

bool IsLiteral(std::u32string_view name) {
  for (std::u32string_view literal : kLiteralElements)
    if (name == literal) return true;
  return false;
}

// Whether `html` holds, at `at`, the end tag of `element` ("</name" then a
// blank, "/" or ">"), in any letter case.
bool EndTagAt(std::u32string_view html, size_t at, std::u32string_view element) {
  if (html.size() - at < element.size() + 3 || html[at] != U'<' || html[at + 1] != U'/') return false;
  for (size_t i = 0; i < element.size(); ++i)
    if (Lower(html[at + 2 + i]) != element[i]) return false;
  const char32_t after = html[at + 2 + element.size()];
  return IsSpace(after) || after == U'/' || after == U'>';
}

}  // namespace

ReferencedPage ReferenceUnheld(std::u32string_view html, const std::function<bool(char32_t)>& holds) {
  ReferencedPage out;
  out.html.reserve(html.size());
  enum class In { Text, Tag, Value, Comment, Literal } in = In::Text;
  char32_t quote = 0;
  std::u32string tag;  // the name of the tag being read, in lower case
  bool readingName = false, endTag = false;
  std::u32string literal;  // the element whose text is taken as it stands

  auto put = [&](char32_t c, bool referable) {
    if (holds(c)) {
      out.html += c;
    } else if (referable) {
      char digits[16];
      const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long>(c));
      out.html += U"&#";
      for (const char* d = digits; d != end; ++d) out.html += static_cast<char32_t>(*d);
      out.html += U';';
    } else {
      out.html += c;
      if (out.unkept.find(c) == std::u32string::npos) out.unkept += c;
    }
  };
  auto startTag = [&](bool isEnd) {
    in = In::Tag;
    tag.clear();
    readingName = true;
    endTag = isEnd;
  };

  for (size_t i = 0; i < html.size(); ++i) {
    const char32_t c = html[i];
    switch (in) {
      case In::Text:
        if (html.substr(i, 4) == U"<!--") {
          out.html += U"<!--";
          i += 3;
          in = In::Comment;
        } else if (c == U'<') {
          out.html += c;
          const bool isEnd = i + 1 < html.size() && html[i + 1] == U'/';
          if (isEnd) out.html += html[++i];
          startTag(isEnd);
        } else {
          put(c, true);
        }
        break;
      case In::Tag:
        if (c == U'"' || c == U'\'') {
          quote = c;
          readingName = false;
          in = In::Value;
          out.html += c;
        } else if (c == U'>') {
          out.html += c;
          if (!endTag && IsLiteral(tag)) {
            literal = tag;
            in = In::Literal;
          } else {
            in = In::Text;
          }
        } else {
          if (readingName && (IsSpace(c) || c == U'/')) readingName = false;
          if (readingName) tag += Lower(c);
          put(c, false);
        }
        break;
      case In::Value:
        if (c == quote) in = In::Tag;
        put(c, true);
        break;
      case In::Comment:
        if (html.substr(i, 3) == U"-->") {
          out.html += U"-->";
          i += 2;
          in = In::Text;
        } else {
          put(c, false);
        }
        break;
      case In::Literal:
        // Plain text runs to the end of the page.
        if (literal != U"plaintext" && EndTagAt(html, i, literal)) {
          out.html += U"</";
          ++i;
          startTag(true);
        } else {
          put(c, false);
        }
        break;
    }
  }
  return out;
}

}  // namespace web
