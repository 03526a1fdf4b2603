/*
 * Cuts the parameter text of each action kind into its record. The functions are independent and
 * keep no state: most copy the parameter to `rest`, let TakeField eat fields off its front, and
 * give what remains to the last field or to SplitTail for an optional tail. The order of the takes
 * is therefore the field order of the format, and swapping two of them swaps their values. Nothing
 * is reported as malformed; missing separators just leave fields empty or at their defaults.
 */
#include "book/actionparams.h"

#include "base/cp1252.h"
#include "base/cutting.h"
#include "base/filenames.h"
#include "base/numbers.h"
#include "base/strings.h"

namespace book {
namespace {

using base::SplitTail;
using base::TakeField;

std::string LowerExt(const std::string& name) { return base::LowerCase(base::ExtractFileExt(name)); }
std::string BarsToLines(const std::string& text) { return base::ReplaceAll(text, "|", "\r\n"); }

}  // namespace

SourceParam CutSource(const std::string& param) {
  // Only a lowered copy is searched; the source itself keeps its letter case.
  return {param, base::LowerCase(param).find("http://") != std::string::npos};
}

// Each split works on the tail of the one before, so after the first missing separator all later
// flags come out "". Text behind a fourth separator is dropped, because f4.tail is not used.
WebIntParam CutWebInt(const std::string& param) {
  auto f1 = SplitTail(param, "");
  auto f2 = SplitTail(f1.tail, "");
  auto f3 = SplitTail(f2.tail, "");
  auto f4 = SplitTail(f3.tail, "");
  return {f1.head, f2.head, f3.head, f4.head};
}

TextParam CutText(const std::string& param) {
  // The default stands in only when the separator is missing; a separator with nothing after it
  // gives an empty colour.
  auto s = SplitTail(param, "YELLOW");
  return {s.head, s.tail};
}

TextParam CutOverText(const std::string& param) { return {param, "YELLOW"}; }

DocumentParam CutDocument(const std::string& param) {
  auto s = SplitTail(param, "TALL:NO");
  return {s.head, LowerExt(s.head), s.tail == "TALL:YES"};
}

WidgetParam CutWidget(const std::string& param) {
  std::string rest = param;
  WidgetParam w;
  w.tracker = base::StrToIntDef(TakeField(rest, ';'), 4);
  // The second field is unused but must still be taken, or colour and title would each move up one
  // place: "2;x;red;Notes;" gives tracker 2, colour "red", title "Notes".
  TakeField(rest, ';');
  w.colour = TakeField(rest, ';');
  w.title = TakeField(rest, ';');
  return w;
}

DocumentAudioParam CutDocumentAudio(const std::string& param) {
  std::string rest = param;
  // Without any separator the take yields "" and leaves the text whole, so a lone name ends up as
  // the audio member, with no document and the default colour.
  std::string document = TakeField(rest);
  auto s = SplitTail(rest, "YELLOW");
  return {document, LowerExt(document), s.head, s.tail};
}

TextAudioParam CutTextAudio(const std::string& param) {
  std::string rest = param;
  std::string text = TakeField(rest);
  auto s = SplitTail(rest, "YELLOW");
  return {text, s.head, s.tail};
}

ImageAudioParam CutImageAudio(const std::string& param) {
  std::string rest = param;
  std::string image = TakeField(rest);
  auto s = SplitTail(rest, "YELLOW");
  return {image, LowerExt(image), s.head, s.tail};
}

MakeFileParam CutMakeFile(const std::string& param) {
  std::string rest = param;
  std::string file = base::ExtractFileName(TakeField(rest));
  // Bars are turned into line breaks only in the text, after the file name has been taken off.
  return {file, BarsToLines(rest)};
}

SearchReplaceParam CutSearchReplace(const std::string& param) {
  std::string rest = param;
  SearchReplaceParam p;
  p.source = base::ExtractFileName(TakeField(rest));
  p.output = base::ExtractFileName(TakeField(rest));
  p.prompt = TakeField(rest);
  // Only the exact upper-case word means no prompt.
  if (p.prompt == "NONE") p.prompt.clear();
  p.search = TakeField(rest);
  // The replacement is not cut further, so it may hold separators of its own.
  p.replacement = rest;
  return p;
}

AlterSearchParam CutAlterSearch(const std::string& param) {
  std::string rest = param;
  std::string search = TakeField(rest);
  return {search, rest};
}

AddToFileUserParam CutAddToFileUser(const std::string& param) {
  std::string rest = param;
  std::string file = base::ExtractFileName(TakeField(rest));
  auto s = SplitTail(rest, "YELLOW");
  return {file, s.head, s.tail};
}

DesktopIconParam CutDesktopIcon(const std::string& param) {
  std::string rest = param;
  DesktopIconParam p;
  p.name = TakeField(rest);
  std::string icon = TakeField(rest);
  // Only a named icon gets the extension, so "star.bmp" becomes "star.ico" while an empty field
  // stays "", the record's sign for no icon.
  if (!icon.empty()) p.iconMember = base::ChangeFileExt(base::ExtractFileName(icon), ".ico");
  p.target = rest;
  return p;
}

bool CutYes(const std::string& param) { return param == "YES"; }

GuideMeParam CutGuideMe(const std::string& param) {
  std::string rest = param;
  GuideMeParam p;
  p.url = TakeField(rest);
  p.picture = TakeField(rest);
  p.video = TakeField(rest);
  p.notes = rest;
  return p;
}

SpreadsheetParam CutSpreadsheet(const std::string& param) {
  std::string rest = param;
  SpreadsheetParam p;
  p.file = base::ExtractFileName(TakeField(rest));
  p.title = TakeField(rest);
  p.options = rest;
  return p;
}

SpreadsheetParam CutNewSpreadsheet(const std::string& param) { return {std::string(), param, std::string()}; }

WebLinkParam CutWebLink(const std::string& param) {
  std::string rest = param;
  std::string label = TakeField(rest);
  return {label, rest};
}

// Searches a lowered copy of the URL and cuts the original at the same positions. Since only the
// URL is scanned, a stored link that itself holds the placeholder is not expanded again.
std::optional<std::string> WithStoredLink(const std::string& url, const std::string& stored) {
  static const std::string kPlaceholder = "]]weblink]]";
  const std::string lower = base::LowerCase(url);
  if (lower.find(kPlaceholder) == std::string::npos) return url;
  // Must come before stored.back() below, which needs a non-empty string.
  if (stored.empty()) return std::nullopt;
  const bool ownScheme = stored.find("://") != std::string::npos;
  const bool endsInSlash = stored.back() == '/';
  std::string out;
  size_t from = 0;
  for (size_t at = lower.find(kPlaceholder); at != std::string::npos; at = lower.find(kPlaceholder, from)) {
    std::string before = url.substr(from, at - from);
    if (ownScheme) {
      // Looks at the end of all output so far, not just the piece since the last placeholder, to
      // find a scheme that the stored link's own one replaces.
      const std::string lowerBefore = base::LowerCase(out + before);
      for (const char* scheme : {"https://", "http://"}) {
        const size_t n = std::char_traits<char>::length(scheme);
        if (lowerBefore.size() >= n && lowerBefore.compare(lowerBefore.size() - n, n, scheme) == 0) {
          // The scheme may lie partly in what was put together already.
          std::string whole = out + before;
          out.clear();
          before = whole.substr(0, whole.size() - n);
          break;
        }
      }
    }
    out += before;
    out += stored;
    from = at + kPlaceholder.size();
    // Skips one slash of the URL when the link already ends in one, so a link ending in "/"
    // followed by "/a" joins as "/a", not "//a".
    if (endsInSlash && from < url.size() && url[from] == '/') ++from;
  }
  out += url.substr(from);
  return out;
}

SecretBrowserParam CutSecretBrowser(const std::string& param) {
  std::string rest = param;
  SecretBrowserParam p;
  p.url = TakeField(rest);
  // Decides between the two layouts: a take without a separator would return "" and leave the
  // folder's name in `rest`. With exactly one separator left, the folder is the text before it,
  // the filter mode and domains are "", and the text after it becomes the screen mode.
  if (rest.find(base::kParamSep) == std::string::npos) {
    p.tickerFolder = rest;
  } else {
    p.tickerFolder = TakeField(rest);
    p.filterMode = TakeField(rest);
    p.domains = TakeField(rest);
    p.screenMode = rest;
  }
  return p;
}

std::string CutCopyTextClip(const std::string& param) { return BarsToLines(param); }

TextDayParam CutTextDay(const std::string& param) {
  std::string rest = param;
  TextDayParam p;
  p.caption = TakeField(rest);
  p.table = base::ExtractFileName(TakeField(rest));
  p.order = TakeField(rest);
  p.colour = rest;
  return p;
}

PayPalParam CutPayPal(const std::string& param) {
  std::string rest = param;
  PayPalParam p;
  p.business = TakeField(rest);
  p.itemName = TakeField(rest);
  p.itemNumber = TakeField(rest);
  p.amount = TakeField(rest);
  p.returnUrl = TakeField(rest);
  p.cancelUrl = TakeField(rest);
  // Gets whatever the takes left over: if separators run out early, the remaining fields are ""
  // and the last piece lands here.
  p.currency = rest;
  return p;
}

FormFillerParam CutFormFiller(const std::string& param) {
  std::string rest = param;
  FormFillerParam p;
  p.url = TakeField(rest);
  p.urlCaption = TakeField(rest);
  p.closeFlag = TakeField(rest);
  // Kept whole, including any separators inside the sections.
  p.sections = rest;
  return p;
}

}  // namespace book
