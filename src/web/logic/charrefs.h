// A page's characters that its own encoding cannot hold, written as numeric
// character references ("&#322;" for "ł") where HTML reads references: in
// text and in quoted attribute values. The page stays in its encoding and
// shows every character as before.
//
// Elsewhere a reference would stay the characters it is spelt with: in a
// comment, in the text of the elements HTML takes literally (script, style,
// xmp, iframe, noembed, noframes, noscript, plaintext), in a tag's names or
// an unquoted value, in a doctype. Such characters are handed back as not
// kept, and the page is left as it was there.
//
// `html` is a whole page as a browser serialises it: text and attribute
// values escape "<" and "&", so every "<" outside a comment or a literal
// element starts a tag.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace web {

struct ReferencedPage {
  std::u32string html;    // the page with references in place
  std::u32string unkept;  // characters no reference can stand for, each once, in order
};

ReferencedPage ReferenceUnheld(std::u32string_view html, const std::function<bool(char32_t)>& holds);

}  // namespace web
