// Cutting action parameters into records, kind by kind, named by keyword.
// In the parameters below "^" stands for the separator byte 0xE7.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "book/actionparams.h"
#include "book/actions.h"

using namespace book;

namespace {

// Rows are written with "^" because a hex escape takes in all hex digits that follow: "\xE7"
// directly before "BLUE" would swallow the B. A row therefore cannot hold a literal "^" of its
// own.
std::string P(std::string s) {
  for (char& c : s)
    if (c == '^') c = '\xE7';
  return s;
}

// The record's fields in declaration order, joined by ",", separators shown as "^".
template <typename... A>
std::string F(const A&... a) {
  // The stream is left at its default format, so a bool prints as 1 or 0: a source "song.ogg" with
  // a false flag becomes "song.ogg,0".
  std::ostringstream o;
  bool first = true;
  ((o << (first ? "" : ",") << a, first = false), ...);
  // Commas inside a field are not escaped, so a row whose field held one could not show where that
  // field ends.
  std::string s = o.str();
  // Separators that the cutting left inside a field go back to "^", which lets the expected
  // records use the same notation as the parameters.
  for (char& c : s)
    if (c == '\xE7') c = '^';
  return s;
}

using Cutter = std::function<std::string(const std::string&)>;
// Going through F turns the separators back, so the record of such a kind equals its parameter
// exactly as the row writes it.
std::string Whole(const std::string& p) { return F(p); }

// Click kinds by keyword: the cutting function the dispatcher uses, or the
// whole parameter for the kinds whose window takes it as it is.
const std::map<std::string, Cutter>& ClickCutters() {
  // Built on the first call and shared after that. The tests compare an iterator from one call
  // with end() from another, which is valid only because both calls return the same map. The keys
  // include the closing "=", as the keywords from ClickKeyword do.
  static const std::map<std::string, Cutter> m = {
      {"FILEAUDIO=", [](auto& p) { auto r = CutSource(p); return F(r.source, r.isUrl); }},
      {"AUDIONOCTRL=", [](auto& p) { auto r = CutSource(p); return F(r.source, r.isUrl); }},
      {"FILEPDF=", [](auto& p) { auto r = CutSource(p); return F(r.source, r.isUrl); }},
      {"FILEVIDEO=", Whole}, {"FILEFLASH=", Whole}, {"URLEXT=", Whole}, {"PAGE=", Whole},
      {"FILEIMAGE=", Whole}, {"FILE=", Whole}, {"ANY=", Whole}, {"CALENDAR=", Whole},
      {"WEBFILECHECK=", Whole}, {"TEXTMEUSER=", Whole}, {"IMAGETEXT=", Whole}, {"FTP=", Whole},
      {"ZIP=", Whole}, {"7TEXTCLIP=", Whole}, {"HTTPDOWNLOAD=", Whole}, {"JPGANIMATOR=", Whole},
      {"SCRIPT=", Whole}, {"CHECKLIST=", Whole}, {"MULTIAUDIO=", Whole}, {"USERMULTIAUDIO=", Whole},
      {"URLINT=", [](auto& p) { auto r = CutWebInt(p); return F(r.url, r.urlCaption, r.closeFlag, r.sizeFlag); }},
      {"TEXT=", [](auto& p) { auto r = CutText(p); return F(r.text, r.colour); }},
      {"RVF=", [](auto& p) { auto r = CutDocument(p); return F(r.document, r.ext, r.tall); }},
      {"RUNWIDGET=", [](auto& p) { auto r = CutWidget(p); return F(r.tracker, r.Valid(), r.colour, r.title); }},
      {"TEXTRVFAUDIO=", [](auto& p) { auto r = CutDocumentAudio(p); return F(r.document, r.ext, r.audio, r.colour); }},
      {"TEXTAUDIO=", [](auto& p) { auto r = CutTextAudio(p); return F(r.text, r.audio, r.colour); }},
      {"IMAGEAUDIO=", [](auto& p) { auto r = CutImageAudio(p); return F(r.image, r.ext, r.audio, r.colour); }},
      {"MAKEFILE=", [](auto& p) { auto r = CutMakeFile(p); return F(r.file, r.text); }},
      {"SEARCHREPLACE=",
       [](auto& p) { auto r = CutSearchReplace(p); return F(r.source, r.output, r.prompt, r.search, r.replacement); }},
      {"ALTERSEARCH=", [](auto& p) { auto r = CutAlterSearch(p); return F(r.search, r.replacement); }},
      {"ADDTOFILEUSER=", [](auto& p) { auto r = CutAddToFileUser(p); return F(r.file, r.prompt, r.colour); }},
      {"DESKTOPICON=", [](auto& p) { auto r = CutDesktopIcon(p); return F(r.name, r.iconMember, r.target); }},
      {"STARTWINDOWS=", [](auto& p) { return F(CutYes(p)); }},
      {"SYSTEMTRAY=", [](auto& p) { return F(CutYes(p)); }},
      {"VEDIVIVBROWSER=", [](auto& p) { auto r = CutGuideMe(p); return F(r.url, r.picture, r.video, r.notes); }},
      {"SPREADSHEET=", [](auto& p) { auto r = CutSpreadsheet(p); return F(r.file, r.title, r.options); }},
      {"NEWSPREADSHEET=", [](auto& p) { auto r = CutNewSpreadsheet(p); return F(r.file, r.title, r.options); }},
      {"WEBLINK=", [](auto& p) { auto r = CutWebLink(p); return F(r.label, r.colour); }},
      {"SECRETBROWSER=",
       [](auto& p) { auto r = CutSecretBrowser(p); return F(r.url, r.tickerFolder, r.filterMode, r.domains, r.screenMode); }},
      {"COPYTEXTCLIP=", [](auto& p) { return F(CutCopyTextClip(p)); }},
      {"TEXTDAY=", [](auto& p) { auto r = CutTextDay(p); return F(r.caption, r.table, r.order, r.colour); }},
      {"PAYPAL=",
       [](auto& p) {
         // The last field takes whatever is left once the separators run out. "me@h^Book" has one
         // separator, so business is "me@h", currency is "Book" and the five fields between them
         // stay empty.
         auto r = CutPayPal(p);
         // The order of these arguments is the order in which the rows spell the record; moving
         // one means rewriting the PAYPAL= rows.
         return F(r.business, r.itemName, r.itemNumber, r.amount, r.returnUrl, r.cancelUrl, r.currency);
       }},
      {"FORMFILLER=", [](auto& p) { auto r = CutFormFiller(p); return F(r.url, r.urlCaption, r.closeFlag, r.sections); }},
  };
  return m;
}

// Over kinds cut nothing but "TEXT=": the rest take the parameter as written
// (an over "URLINT=" is the URL alone).
const std::map<std::string, Cutter>& OverCutters() {
  // Kept apart from the click map because the same keyword can cut differently: a click "URLINT="
  // yields four fields, while an over one stays whole. As with the click map, find() and end()
  // must come from this one static object.
  static const std::map<std::string, Cutter> m = {
      {"FILEAUDIO=", Whole}, {"FILEVIDEO=", Whole}, {"FILEFLASH=", Whole}, {"URLEXT=", Whole},
      {"URLINT=", Whole},    {"PAGE=", Whole},      {"FILEPDF=", Whole},   {"FILEIMAGE=", Whole},
      {"FILE=", Whole},      {"ANY=", Whole},       {"TOOLTIP=", Whole},
      {"TEXT=", [](auto& p) { auto r = CutOverText(p); return F(r.text, r.colour); }},
  };
  return m;
}

// One row of either table. The keyword picks the cutter, the parameter passes through P into it,
// and the joined fields must equal the record.
struct Case {
  // Spelled exactly as the map key, with its "=" and in capitals, since both the map lookup and
  // the completeness test compare it letter for letter.
  const char* keyword;
  // Stored unconverted, so a failure message prints the readable form and not the raw separator
  // byte.
  std::string param;  // "^" is the separator
  std::string record;
};

// A keyword may have several rows, and they show how the kinds differ. Surplus fields are dropped
// by "URLINT=" but stay in the last field of "ALTERSEARCH=". Without a separator, "WEBLINK=" gives
// its whole text to the last field, yet "TEXT=" gives it to the first and fills in YELLOW. Folders
// are cut from the file name in "MAKEFILE=" ("..\notes.txt" becomes "notes.txt") but kept in the
// document of "TEXTRVFAUDIO=". A "|" becomes a line break in "MAKEFILE=" and "COPYTEXTCLIP=", and
// stays as it is in "TEXT=".
const Case kClickCases[] = {
    {"FILEAUDIO=", "song.ogg", "song.ogg,0"},
    {"FILEAUDIO=", "HTTP://h/a.ogg", "HTTP://h/a.ogg,1"},  // capitals are still a URL
    {"AUDIONOCTRL=", "see http://h/", "see http://h/,1"},  // anywhere in the text
    {"FILEPDF=", "https://h/x.pdf", "https://h/x.pdf,0"},  // only "http://" counts
    {"URLINT=", "http://x/^URL:YES^CLOSE:YES^FULLSCREEN", "http://x/,URL:YES,CLOSE:YES,FULLSCREEN"},
    {"URLINT=", "http://x/^URL:YES", "http://x/,URL:YES,,"},
    {"URLINT=", "http://x/^a^b^c^dropped", "http://x/,a,b,c"},
    {"TEXT=", "Hello|there", "Hello|there,YELLOW"},
    {"TEXT=", "Hi^BLUE^more", "Hi,BLUE^more"},  // the tail keeps further separators
    {"TEXT=", "Hi^", "Hi,"},                    // an empty tail is not the default
    {"RVF=", "doc.RVF^TALL:YES", "doc.RVF,.rvf,1"},
    {"RVF=", "doc.RVF", "doc.RVF,.rvf,0"},
    {"RVF=", "doc.rvf^tall:yes", "doc.rvf,.rvf,0"},  // exactly "TALL:YES"
    {"RUNWIDGET=", "1;;RED;Title;", "1,1,RED,Title"},
    {"RUNWIDGET=", "1;;RED;Title", "1,1,RED,"},  // a title needs its ";"
    {"RUNWIDGET=", "x;;RED;T;", "4,1,RED,T"},    // not a number: the notes tracker
    {"RUNWIDGET=", "7;;RED;T;", "7,0,RED,T"},    // no such tracker
    {"RUNWIDGET=", "", "4,1,,"},
    {"TEXTRVFAUDIO=", "a\\doc.RTF^song.ogg^RED", "a\\doc.RTF,.rtf,song.ogg,RED"},
    {"TEXTRVFAUDIO=", "doc.rvf^song.ogg", "doc.rvf,.rvf,song.ogg,YELLOW"},
    {"TEXTAUDIO=", "Text|more^song.ogg", "Text|more,song.ogg,YELLOW"},
    {"TEXTAUDIO=", "song.ogg", ",song.ogg,YELLOW"},  // no text field: the text is empty
    {"IMAGEAUDIO=", "pic.JPG^song.ogg^BLUE", "pic.JPG,.jpg,song.ogg,BLUE"},
    {"MAKEFILE=", "..\\notes.txt^line1|line2", "notes.txt,line1\r\nline2"},
    {"MAKEFILE=", "no separator", ",no separator"},
    {"SEARCHREPLACE=", "d\\in.txt^out.txt^NONE^old^new^more", "in.txt,out.txt,,old,new^more"},
    {"SEARCHREPLACE=", "in.txt^out.txt^Ask me^old^new", "in.txt,out.txt,Ask me,old,new"},
    {"ALTERSEARCH=", "old^new^x", "old,new^x"},
    {"ADDTOFILEUSER=", "c:\\log.txt^Your name?^RED", "log.txt,Your name?,RED"},
    {"ADDTOFILEUSER=", "log.txt^Your name?", "log.txt,Your name?,YELLOW"},
    {"DESKTOPICON=", "My book^art\\icon.bmp^", "My book,icon.ico,"},
    {"DESKTOPICON=", "My book^icon^/usr/bin/x", "My book,icon.ico,/usr/bin/x"},
    {"DESKTOPICON=", "My book", ",,My book"},  // no name field at all
    {"STARTWINDOWS=", "YES", "1"},
    {"STARTWINDOWS=", "yes", "0"},
    {"SYSTEMTRAY=", "YES", "1"},
    {"VEDIVIVBROWSER=", "http://h/^pic.jpg^vid.avi^notes.txt", "http://h/,pic.jpg,vid.avi,notes.txt"},
    {"VEDIVIVBROWSER=", "http://h/^^^", "http://h/,,,"},
    {"SPREADSHEET=", "x\\sheet.xls^Title^RO", "sheet.xls,Title,RO"},
    {"NEWSPREADSHEET=", "A title^with separator", ",A title^with separator,"},
    {"WEBLINK=", "Your link^RED", "Your link,RED"},
    {"WEBLINK=", "Your link", ",Your link"},
    {"SECRETBROWSER=", "http://h/^tickers", "http://h/,tickers,,,"},
    {"SECRETBROWSER=", "http://h/^tickers^ALLOW^a.com;b.com^FULL", "http://h/,tickers,ALLOW,a.com;b.com,FULL"},
    {"COPYTEXTCLIP=", "a|b", "a\r\nb"},
    {"TEXTDAY=", "Caption^d\\days^RANDOM^BLUE", "Caption,days,RANDOM,BLUE"},
    {"PAYPAL=", "me@h^Book^42^9.99^http://ok/^http://no/^EUR", "me@h,Book,42,9.99,http://ok/,http://no/,EUR"},
    {"PAYPAL=", "me@h^Book", "me@h,,,,,,Book"},  // the last field is the rest
    {"FORMFILLER=", "http://f/^URL:YES^CLOSE:YES^s1;s2", "http://f/,URL:YES,CLOSE:YES,s1;s2"},
    {"FILEVIDEO=", "a^b", "a^b"},
    {"FILEFLASH=", "film.swf^x", "film.swf^x"},
    {"URLEXT=", "http://h/]]WEBLINK]]", "http://h/]]WEBLINK]]"},
    {"PAGE=", "page2.jpg", "page2.jpg"},
    {"FILEIMAGE=", "pic.jpg", "pic.jpg"},
    {"FILE=", "notes.txt", "notes.txt"},
    {"ANY=", "doc.rvf", "doc.rvf"},
    {"CALENDAR=", "ignored", "ignored"},
    {"WEBFILECHECK=", "http://h/", "http://h/"},
    {"TEXTMEUSER=", "a^b", "a^b"},
    {"IMAGETEXT=", "a^b", "a^b"},
    {"FTP=", "a^b", "a^b"},
    {"ZIP=", "a^b", "a^b"},
    {"7TEXTCLIP=", "a^b", "a^b"},
    {"HTTPDOWNLOAD=", "http://h/f.zip", "http://h/f.zip"},
    {"JPGANIMATOR=", "a^b", "a^b"},
    {"SCRIPT=", "a^b", "a^b"},
    {"CHECKLIST=", "a^b", "a^b"},
    {"MULTIAUDIO=", "a^b", "a^b"},
    {"USERMULTIAUDIO=", "a^b", "a^b"},
};

// The first two rows mark the contrast with clicks. A click "TEXT=" splits at the separator and
// takes its colour from behind it; here "Hi^BLUE" stays the text and the colour is YELLOW.
const Case kOverCases[] = {
    {"TEXT=", "Hi^BLUE", "Hi^BLUE,YELLOW"},  // an over's text is never split
    {"URLINT=", "http://x/^URL:YES", "http://x/^URL:YES"},
    {"FILEAUDIO=", "song.ogg", "song.ogg"}, {"FILEVIDEO=", "clip.avi", "clip.avi"},
    {"FILEFLASH=", "film.swf", "film.swf"}, {"URLEXT=", "http://h/", "http://h/"},
    {"PAGE=", "p.jpg", "p.jpg"},            {"FILEPDF=", "a.pdf", "a.pdf"},
    {"FILEIMAGE=", "a.jpg", "a.jpg"},       {"FILE=", "a.txt", "a.txt"},
    {"ANY=", "a.doc", "a.doc"},             {"TOOLTIP=", "Tip^text", "Tip^text"},
};

}  // namespace

TEST(ActionParams, ClickKindsCutIntoTheirRecords) {
  for (const auto& c : kClickCases) {
    auto it = ClickCutters().find(c.keyword);
    // Stops the test here, because the next line would otherwise call through the end iterator
    // when a row names a keyword that the map lacks.
    ASSERT_NE(it, ClickCutters().end()) << c.keyword;
    // Only the parameter goes through P. The record is compared as written, since F has already
    // turned any remaining separator back into "^".
    EXPECT_EQ(it->second(P(c.param)), c.record) << c.keyword << " " << c.param;
  }
}

// Runs the same way as the click test but against the over map, so a keyword that exists in both
// is checked under both sets of rules.
TEST(ActionParams, OverKindsCutIntoTheirRecords) {
  for (const auto& c : kOverCases) {
    auto it = OverCutters().find(c.keyword);
    ASSERT_NE(it, OverCutters().end()) << c.keyword;
    EXPECT_EQ(it->second(P(c.param)), c.record) << c.keyword << " " << c.param;
  }
}

// A kind added to the action language needs its row here.
TEST(ActionParams, EveryClickAndOverKindHasACase) {
  // Takes either table as an array by reference, which keeps its length for the loop. The keyword
  // is a std::string, so the comparison is by content and not by pointer.
  auto hasCase = [](const auto& cases, const std::string& keyword) {
    for (const auto& c : cases)
      if (keyword == c.keyword) return true;
    return false;
  };
  // The bound is a named kind code, so a kind numbered above ckUserMultiAudio is visited only once
  // this bound is moved along with it.
  for (int k = 0; k <= ckUserMultiAudio; ++k) {
    std::string keyword = ClickKeyword(k);
    // A code without a keyword cannot be written in an action line, so it needs no row.
    if (keyword.empty()) continue;
    // A plain expectation lets the loop go on, so one run lists all the kinds that still lack a
    // row.
    EXPECT_TRUE(hasCase(kClickCases, keyword)) << keyword;
  }
  // Over codes have no gap to skip: an empty keyword here would match no row and fail.
  for (int k = 0; k <= okToolTip; ++k) EXPECT_TRUE(hasCase(kOverCases, OverKeyword(k))) << OverKeyword(k);
}

// The placeholder is matched in any letter case and replaced wherever it occurs, twice in the row
// with "?also=".
TEST(ActionParams, TheStoredWebLinkIsPutIntoAUrlOnce) {
  struct Link {
    const char* url;
    const char* stored;
    // An empty optional means that no address could be built, which differs from an address that
    // is an empty string.
    std::optional<std::string> built;
  };
  const Link cases[] = {
      {"http://]]WEBLINK]]/", "club.example", "http://club.example/"},
      {"http://]]weblink]]/news.htm", "club.example", "http://club.example/news.htm"},
      // A link with its own scheme replaces the one written before it.
      {"http://]]WEBLINK]]/", "https://club.example", "https://club.example/"},
      {"HTTPS://]]WebLink]]/a", "http://club.example/", "http://club.example/a"},
      {"http://h/]]WEBLINK]]/x", "http://127.0.0.1/stored", "http://h/http://127.0.0.1/stored/x"},
      {"http://]]WEBLINK]]/?also=]]WEBLINK]]", "a.example", "http://a.example/?also=a.example"},
      // Nothing stored: no address at all, rather than a broken one.
      {"http://]]WEBLINK]]/", "", std::nullopt},
      // No placeholder: the URL as it stands, stored link or not.
      {"http://h/x", "", "http://h/x"},
      {"http://h/x", "club.example", "http://h/x"},
  };
  // Two optionals are compared here, so a row expecting nullopt fails if the function returns an
  // empty string instead.
  for (const auto& c : cases) EXPECT_EQ(WithStoredLink(c.url, c.stored), c.built) << c.url << " + " << c.stored;
}
