/*
 * Cuts the action's parameter into parts and puts them into a web page held as a byte string. The
 * head, body and after-body inserts share InsertBlock, and the two event attributes share
 * InsertHandler. Both helpers search a lower-cased copy for the place and edit a copy of the page
 * itself. Nothing is kept between calls, so the caller feeds one result into the next. A page that
 * lacks the wanted tag comes back unchanged.
 */
#include "web/logic/scriptinsert.h"

#include "base/cp1252.h"
#include "base/filenames.h"

namespace web {
namespace {

constexpr char kSep = '\xE7';

// Cuts the text before the next separator off the front of `rest`. Without a separator it takes
// everything and leaves `rest` empty, so the fields asked for after that come out empty too.
std::string TakeField(std::string_view& rest) {
  size_t sep = rest.find(kSep);
  std::string field(rest.substr(0, sep));
  rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
  return field;
}

std::string Question(const std::string& where) {
  return "You inserted this script already " + where + " of the page.\r\n\r\n"
         "Do you want to continue to insert scripts into the other parts of your page?\r\n"
         "If you select \"NO\", the page will not be modified.";
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The book's text (Windows-1252) as the page keeps its own.
std::string ForPage(const std::string& page, const std::string& text) {
  return PageIsUtf8(page) ? base::Cp1252ToUtf8(text) : text;
}

// Position of the tag `open` ("<head", "<body", "</body") in `lower`, as a
// whole tag name: "<header" is not "<head".
size_t FindTag(const std::string& lower, std::string_view open) {
  for (size_t at = lower.find(open); at != std::string::npos; at = lower.find(open, at + 1)) {
    size_t after = at + open.size();
    if (after >= lower.size() || IsSpace(lower[after]) || lower[after] == '>' || lower[after] == '/') return at;
  }
  return std::string::npos;
}

PageText InsertBlock(const std::string& page, const std::string& id, const std::string& part,
                     std::string_view tag, const std::string& name, const std::string& where,
                     const AskYesNo& ask) {
  if (part.empty()) return page;
  // The identifier is converted like the part, so the marker searched for below has the same bytes
  // that an earlier run wrote into this page.
  const std::string pageId = ForPage(page, id);
  const std::string start = "<!-- VANTLE" + name + "START_" + pageId + " -->";
  const std::string end = "<!-- VANTLE" + name + "END_" + pageId + " -->";
  // Positions found in this copy are used on `page`, which holds only while lower-casing leaves
  // every byte at its place.
  const std::string lower = base::LowerCase(page);
  if (lower.find(base::LowerCase(start)) != std::string::npos) {
    // Yes gives the page back unchanged, so only this block is skipped and the caller's later
    // steps go on. No gives nothing, which ends the whole run.
    if (ask(Question(where))) return page;
    return std::nullopt;
  }
  size_t at = FindTag(lower, tag);
  if (at == std::string::npos) return page;
  size_t close = lower.find('>', at);
  if (close == std::string::npos) return page;
  std::string out = page;
  // The block goes right behind the tag's ">". With "<body>" at position 10, `close` is 15 and the
  // block starts at 16.
  out.insert(close + 1, "\r\n" + start + ForPage(page, part) + end);
  return out;
}

PageText InsertHandler(const std::string& page, const std::string& bookPart, const std::string& attr,
                       const std::string& where, const AskYesNo& ask) {
  if (bookPart.empty()) return page;
  const std::string part = ForPage(page, bookPart);
  const std::string lower = base::LowerCase(page);
  size_t body = FindTag(lower, "<body");
  if (body == std::string::npos) return page;
  size_t close = lower.find('>', body);
  if (close == std::string::npos) return page;
  // The attribute: its name after white space inside the tag, then "=".
  for (size_t at = lower.find(attr, body); at != std::string::npos && at < close;
       at = lower.find(attr, at + 1)) {
    // White space must stand before the name, so "data-onload" does not count as "onload". The
    // index cannot fall below zero: the search starts at the "<" of the tag, which the name never
    // matches.
    if (!IsSpace(lower[at - 1])) continue;
    size_t eq = at + attr.size();
    while (eq < close && IsSpace(lower[eq])) ++eq;
    // A name without "=" is not the attribute with a value, so the search goes on inside the tag.
    if (eq >= close || lower[eq] != '=') continue;
    size_t value = eq + 1;
    while (value < close && IsSpace(lower[value])) ++value;
    if (value >= close || page[value] != '"') return page;  // unquoted: left alone
    size_t valueEnd = lower.find('"', value + 1);
    if (valueEnd == std::string::npos) return page;
    // A handler has no markers, so the part counts as already inserted when its text occurs
    // anywhere in the value, in any letter case.
    if (lower.substr(value + 1, valueEnd - value - 1).find(base::LowerCase(part)) != std::string::npos) {
      if (ask(Question(where))) return page;
      return std::nullopt;
    }
    std::string out = page;
    // The part runs before the page's own code: with "go();" the value "init()" becomes "go();
    // init()".
    out.insert(value + 1, part + " ");
    return out;
  }
  std::string out = page;
  // The tag has no such attribute with a value, so a new one goes straight behind the five
  // characters of "<body", ahead of the attributes already there.
  out.insert(body + 5, " " + attr + "=\"" + part + "\"");
  return out;
}

}  // namespace

bool PageIsUtf8(std::string_view page) {
  if (page.substr(0, 3) == "\xEF\xBB\xBF") return true;
  const std::string head = base::LowerCase(page.substr(0, 1024));
  for (size_t at = head.find("charset"); at != std::string::npos; at = head.find("charset", at + 1)) {
    size_t v = at + 7;
    while (v < head.size() && IsSpace(head[v])) ++v;
    // A "charset" without "=" is passed over. The first one that has it decides the answer, even
    // if a later one names another encoding.
    if (v >= head.size() || head[v] != '=') continue;
    ++v;
    while (v < head.size() && (IsSpace(head[v]) || head[v] == '"' || head[v] == '\'')) ++v;
    const std::string_view name = std::string_view(head).substr(v);
    return name.substr(0, 5) == "utf-8" || name.substr(0, 4) == "utf8";
  }
  return false;
}

// The identifier and the script file are left out because neither changes the page: an action that
// brings only a script file still counts as empty.
bool ScriptParts::AllEmpty() const {
  return head.empty() && body.empty() && afterBody.empty() && onLoad.empty() && onUnload.empty() &&
         display.empty();
}

ScriptParts CutScriptParts(std::string_view param) {
  ScriptParts p;
  // The order of these calls is the field order of the parameter, as each call moves `param` on to
  // the next field.
  p.id = TakeField(param);
  p.scriptFile = TakeField(param);
  p.head = TakeField(param);
  p.body = TakeField(param);
  p.afterBody = TakeField(param);
  p.onLoad = TakeField(param);
  p.onUnload = TakeField(param);
  p.display = std::string(param);
  return p;
}

PageText InsertHead(const std::string& page, const std::string& id, const std::string& part, const AskYesNo& ask) {
  return InsertBlock(page, id, part, "<head", "HEAD", "into the <HEAD> section", ask);
}
PageText InsertBody(const std::string& page, const std::string& id, const std::string& part, const AskYesNo& ask) {
  return InsertBlock(page, id, part, "<body", "BODY", "into the <BODY> section", ask);
}
PageText InsertAfterBody(const std::string& page, const std::string& id, const std::string& part,
                         const AskYesNo& ask) {
  return InsertBlock(page, id, part, "</body", "AFTERBODY", "after the </BODY> section", ask);
}
PageText InsertOnLoad(const std::string& page, const std::string& part, const AskYesNo& ask) {
  return InsertHandler(page, part, "onload", "into the <BODY onload> section", ask);
}
PageText InsertOnUnLoad(const std::string& page, const std::string& part, const AskYesNo& ask) {
  return InsertHandler(page, part, "onunload", "into the <BODY onunload> section", ask);
}

std::string PlaceDisplay(const std::string& editedPage, const std::string& display) {
  std::string out = editedPage;
  size_t at = out.find("SHOWITHERE");
  // The encoding is judged from the edited text, the one being written into. The 10 is the length
  // of "SHOWITHERE"; without that word the text is returned as it is.
  if (at != std::string::npos) out.replace(at, 10, ForPage(editedPage, display));
  return out;
}

std::string DownloadUrlProblem(const std::string& url) {
  if (url.empty()) return "Please enter the complete url.";
  if (base::LowerCase(url).rfind("http", 0) != 0) return "Please enter a valid URL.";
  std::string ext = base::ExtractFileExt(url);
  if (ext != ".htm" && ext != ".html")
    return "The web page you want to download must be either .htm or .html format.";
  return {};
}

}  // namespace web
