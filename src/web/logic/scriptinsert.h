// The script inserter's page surgery, over the page text as bytes.
//
// The author's parts go between HTML comments that carry the action's
// identifier, so a second run sees what is already there:
//   <!-- VANTLEHEADSTART_<id> -->part<!-- VANTLEHEADEND_<id> -->        after <head ...>
//   <!-- VANTLEBODYSTART_<id> -->part<!-- VANTLEBODYEND_<id> -->        after <body ...>
//   <!-- VANTLEAFTERBODYSTART_<id> -->...<!-- VANTLEAFTERBODYEND_<id> --> after </body ...>
// each block preceded by CR LF. The onload and onunload parts go into the body
// tag's attribute. Each routine returns the new text, or nothing when the
// reader answered No to "already inserted": then nothing is saved.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// Asks a Yes/No question; true for Yes.
using AskYesNo = std::function<bool(const std::string& question)>;

// The fields of "SCRIPT=", separated by 0xE7; the display part is the rest.
struct ScriptParts {
  std::string id, scriptFile, head, body, afterBody, onLoad, onUnload, display;
  bool AllEmpty() const;
};
ScriptParts CutScriptParts(std::string_view param);

using PageText = std::optional<std::string>;

// True when the page says it is UTF-8: it starts with the UTF-8 byte-order
// mark, or the first "charset=" of its first 1,024 bytes, where a browser
// looks for it, names UTF-8.
bool PageIsUtf8(std::string_view page);

// The routines below write the book's parts (Windows-1252) in the page's own
// encoding: as UTF-8 into a page that says it is UTF-8, as they are into any
// other.
PageText InsertHead(const std::string& page, const std::string& id, const std::string& part, const AskYesNo& ask);
PageText InsertBody(const std::string& page, const std::string& id, const std::string& part, const AskYesNo& ask);
PageText InsertAfterBody(const std::string& page, const std::string& id, const std::string& part,
                         const AskYesNo& ask);
PageText InsertOnLoad(const std::string& page, const std::string& part, const AskYesNo& ask);
PageText InsertOnUnLoad(const std::string& page, const std::string& part, const AskYesNo& ask);
// The page as the reader left it in design mode, its first "SHOWITHERE"
// (exact letter case) replaced by the display part.
std::string PlaceDisplay(const std::string& editedPage, const std::string& display);

// The download check: "" when `url` may be downloaded, else the message.
std::string DownloadUrlProblem(const std::string& url);

}  // namespace web
