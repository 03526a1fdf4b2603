// Action parameters as data: one cutting function per action kind, turning
// the parameter text into a small record with named fields. No archive, no
// window: what a field names (a member, a file, a URL) is resolved by the
// dispatcher.
//
// Two ways of cutting at the separator byte 0xE7 (base/cutting.h):
//   take   the text before the next separator; without one the field is ""
//          and the rest stays whole.
//   split  an optional tail: head before the first separator, tail all after
//          it; without one the head is everything and the tail its default.
// "rest" is what remains after the last take. A member or file field is cut
// to its bare name where the record says so; "|" in texts written to files
// becomes CR LF.
//
// Kinds whose window takes the whole parameter (FILEFLASH click, TEXTMEUSER,
// IMAGETEXT, FTP, ZIP, 7TEXTCLIP, JPGANIMATOR, SCRIPT, CHECKLIST, MULTIAUDIO,
// USERMULTIAUDIO) have no record: the text goes as it is.
#pragma once

#include <optional>
#include <string>

namespace book {

// FILEAUDIO=, AUDIONOCTRL=, FILEPDF=: a member, or a URL when the source holds
// "http://" in any letter case.
struct SourceParam {
  std::string source;
  bool isUrl = false;
};
SourceParam CutSource(const std::string& param);

// URLINT=: split url, caption flag, close flag, size flag; missing ones "".
struct WebIntParam {
  std::string url;
  std::string urlCaption;  // "URL:YES" shows the address
  std::string closeFlag;   // "CLOSE:YES" blanks the page on close
  std::string sizeFlag;    // "FULLSCREEN"
};
WebIntParam CutWebInt(const std::string& param);

// TEXT= (click): split text, colour (default "YELLOW"). An over TEXT= shows
// the whole parameter in yellow: CutOverText.
struct TextParam {
  std::string text;
  std::string colour;
};
TextParam CutText(const std::string& param);
TextParam CutOverText(const std::string& param);

// RVF=: split document member, height flag (default "TALL:NO").
struct DocumentParam {
  std::string document;
  std::string ext;    // the document's extension, lower case (".rvf")
  bool tall = false;  // the flag is exactly "TALL:YES"
};
DocumentParam CutDocument(const std::string& param);

// RUNWIDGET=: take at ";" n, (ignored), colour, title. n defaults to 4 (the
// notes tracker); a title not followed by ";" is empty.
struct WidgetParam {
  int tracker = 4;  // 0 people, 1 web, 2 when, 3 things, 4 notes; others open nothing
  std::string colour;
  std::string title;
  bool Valid() const { return tracker >= 0 && tracker <= 4; }
};
WidgetParam CutWidget(const std::string& param);

// TEXTRVFAUDIO=, TEXTAUDIO=, IMAGEAUDIO=: take the first field (document
// member, text, or image member), then split audio member, colour ("YELLOW").
struct DocumentAudioParam {
  std::string document;
  std::string ext;  // the document's extension, lower case
  std::string audio;
  std::string colour;
};
DocumentAudioParam CutDocumentAudio(const std::string& param);

struct TextAudioParam {
  std::string text;
  std::string audio;
  std::string colour;
};
TextAudioParam CutTextAudio(const std::string& param);

struct ImageAudioParam {
  std::string image;
  std::string ext;  // the picture's extension, lower case
  std::string audio;
  std::string colour;
};
ImageAudioParam CutImageAudio(const std::string& param);

// MAKEFILE=: take file (bare name), rest text with "|" as CR LF.
struct MakeFileParam {
  std::string file;
  std::string text;
};
MakeFileParam CutMakeFile(const std::string& param);

// SEARCHREPLACE=: take source, output (both bare names), prompt ("NONE"
// becomes ""), search text; rest replacement.
struct SearchReplaceParam {
  std::string source;
  std::string output;
  std::string prompt;
  std::string search;
  std::string replacement;
};
SearchReplaceParam CutSearchReplace(const std::string& param);

// ALTERSEARCH=: take search text, rest replacement.
struct AlterSearchParam {
  std::string search;
  std::string replacement;
};
AlterSearchParam CutAlterSearch(const std::string& param);

// ADDTOFILEUSER=: take file (bare name), then split prompt, colour ("YELLOW").
struct AddToFileUserParam {
  std::string file;
  std::string prompt;
  std::string colour;
};
AddToFileUserParam CutAddToFileUser(const std::string& param);

// DESKTOPICON=: take shortcut name, icon name, rest target. The icon member
// is the icon's bare name with the extension ".ico".
struct DesktopIconParam {
  std::string name;
  std::string iconMember;  // "" when no icon was named
  std::string target;      // "" means the engine's own executable
};
DesktopIconParam CutDesktopIcon(const std::string& param);

// STARTWINDOWS=, SYSTEMTRAY=: exactly "YES".
bool CutYes(const std::string& param);

// VEDIVIVBROWSER=: take url, picture member, video field, rest notes.
struct GuideMeParam {
  std::string url;
  std::string picture;
  std::string video;
  std::string notes;
};
GuideMeParam CutGuideMe(const std::string& param);

// SPREADSHEET=: take file (bare name), title, rest options.
// NEWSPREADSHEET=: the whole parameter is the title; no file, no options.
struct SpreadsheetParam {
  std::string file;
  std::string title;
  std::string options;
};
SpreadsheetParam CutSpreadsheet(const std::string& param);
SpreadsheetParam CutNewSpreadsheet(const std::string& param);

// WEBLINK=: take label, rest colour.
struct WebLinkParam {
  std::string label;
  std::string colour;
};
WebLinkParam CutWebLink(const std::string& param);

// A URL with the stored web link in place of every "]]WEBLINK]]" (any letter
// case), put together once: a link that brings its own scheme
// ("https://example.org") takes the place of the scheme written before the
// placeholder, and a link ending in "/" before a "/" leaves one. Nothing when
// the URL names the stored link and none is stored: there is no address.
std::optional<std::string> WithStoredLink(const std::string& url, const std::string& stored);

// SECRETBROWSER=: take url; without a further separator the rest is the
// ticker folder; with one: take ticker folder, filter mode, domain list,
// rest screen mode.
struct SecretBrowserParam {
  std::string url;
  std::string tickerFolder;
  std::string filterMode;
  std::string domains;
  std::string screenMode;
};
SecretBrowserParam CutSecretBrowser(const std::string& param);

// COPYTEXTCLIP=: the text with "|" as CR LF.
std::string CutCopyTextClip(const std::string& param);

// TEXTDAY=: take caption, table (bare name), order, rest colour.
struct TextDayParam {
  std::string caption;
  std::string table;
  std::string order;
  std::string colour;
};
TextDayParam CutTextDay(const std::string& param);

// PAYPAL=: take business, item name, item number, amount, return URL,
// cancel URL, rest currency code.
struct PayPalParam {
  std::string business;
  std::string itemName;
  std::string itemNumber;
  std::string amount;
  std::string returnUrl;
  std::string cancelUrl;
  std::string currency;
};
PayPalParam CutPayPal(const std::string& param);

// FORMFILLER=: take url, caption flag, close flag, rest sections.
struct FormFillerParam {
  std::string url;
  std::string urlCaption;  // "URL:YES"
  std::string closeFlag;   // "CLOSE:YES"
  std::string sections;
};
FormFillerParam CutFormFiller(const std::string& param);

}  // namespace book
