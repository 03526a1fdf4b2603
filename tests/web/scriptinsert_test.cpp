// The script inserter's routines over page text: a table of pages per
// routine, and the second run's question.
#include <gtest/gtest.h>

#include "web/logic/scriptinsert.h"

namespace {

// Runs the script inserter's functions over small pages given as strings and compares the pages
// they return. Three functions put a part between marker comments behind a tag, two put it into an
// attribute of the body tag, and one replaces a placeholder word. The first five return an
// optional page and take a callback, used when the part is already there: an empty result means
// the answer was no, while a page with no place for the part comes back unchanged. The tests pass
// Asked as that callback, to set the answer and count the questions.
const std::string CRLF = "\r\n";
// The 42 in the markers is the identifier the table below passes to each function; the two must
// agree.
const std::string HS = "<!-- VANTLEHEADSTART_42 -->", HE = "<!-- VANTLEHEADEND_42 -->";
const std::string BS = "<!-- VANTLEBODYSTART_42 -->", BE = "<!-- VANTLEBODYEND_42 -->";
const std::string AS = "<!-- VANTLEAFTERBODYSTART_42 -->", AE = "<!-- VANTLEAFTERBODYEND_42 -->";

// Stands in for the question box: keeps each question and gives the set answer, yes unless a test
// changes it.
struct Asked {
  std::vector<std::string> questions;
  bool answer = true;
  web::AskYesNo Ask() {
    // The callback holds a pointer to this object, so the object must outlive it and stay where it
    // is. The answer is read at the time of the call.
    return [this](const std::string& q) {
      questions.push_back(q);
      return answer;
    };
  }
};

// The block goes right behind the ">" that ends the tag, so attributes and letter case stay as
// they were: "<body bgcolor=red>x" gets a line break, the start marker, B and the end marker
// before the x. The tag name must match whole, in either letter case.
TEST(ScriptInsert, MarkerBlocksGoAfterTheirTags) {
  using Fn = web::PageText (*)(const std::string&, const std::string&, const std::string&, const web::AskYesNo&);
  struct Case {
    const char* what;
    Fn fn;
    std::string page;
    std::string part;
    std::string out;
  } cases[] = {
      {"head", web::InsertHead, "<html><HEAD lang=en><title>t</title></head><body></body></html>", "<script>h</script>",
       "<html><HEAD lang=en>" + CRLF + HS + "<script>h</script>" + HE + "<title>t</title></head><body></body></html>"},
      {"body", web::InsertBody, "<html><body bgcolor=red>x</body></html>", "B",
       "<html><body bgcolor=red>" + CRLF + BS + "B" + BE + "x</body></html>"},
      {"after body", web::InsertAfterBody, "<html><body>x</BODY ></html>", "A",
       "<html><body>x</BODY >" + CRLF + AS + "A" + AE + "</html>"},
      {"no head: unchanged", web::InsertHead, "<html><body>x</body></html>", "H", "<html><body>x</body></html>"},
      {"<header> is not <head>", web::InsertHead, "<header>x</header>", "H", "<header>x</header>"},
      {"no body at all", web::InsertBody, "just text", "B", "just text"},
      {"tag never closed", web::InsertBody, "<body", "B", "<body"},
      {"empty part: unchanged", web::InsertBody, "<body>x", "", "<body>x"},
  };
  for (const Case& c : cases) {
    Asked asked;
    auto out = c.fn(c.page, "42", c.part, asked.Ask());
    // A page that could not take the part still has a value here; only a refused question gives
    // none.
    ASSERT_TRUE(out) << c.what;
    EXPECT_EQ(*out, c.out) << c.what;
    EXPECT_TRUE(asked.questions.empty()) << c.what;
  }
}

// Without the attribute, a new one is put straight after the tag name. With a double-quoted value,
// the part and a space go in front of what is there, so "init()" becomes "go() init()". Other
// quoting leaves the page alone, and the search ends with the body tag.
TEST(ScriptInsert, OnLoadAndOnUnloadGoIntoTheBodyTag) {
  using Fn = web::PageText (*)(const std::string&, const std::string&, const web::AskYesNo&);
  struct Case {
    const char* what;
    Fn fn;
    std::string page;
    std::string out;
  } cases[] = {
      {"no attribute", web::InsertOnLoad, "<BODY class=a>x", "<BODY onload=\"go()\" class=a>x"},
      {"quoted value gets the part first", web::InsertOnLoad, "<body onload=\"init()\">",
       "<body onload=\"go() init()\">"},
      {"spaces around =", web::InsertOnLoad, "<body ONLOAD = \"init()\">", "<body ONLOAD = \"go() init()\">"},
      {"unquoted value: unchanged", web::InsertOnLoad, "<body onload=init()>", "<body onload=init()>"},
      {"single quotes: unchanged", web::InsertOnLoad, "<body onload='init()'>", "<body onload='init()'>"},
      {"onunload is not onload", web::InsertOnLoad, "<body onunload=\"bye()\">",
       "<body onload=\"go()\" onunload=\"bye()\">"},
      {"unload beside load", web::InsertOnUnLoad, "<body onload=\"a()\" onunload=\"b()\">",
       "<body onload=\"a()\" onunload=\"go() b()\">"},
      {"an attribute after the tag is not the tag's", web::InsertOnLoad, "<body><p onload=\"x\">",
       "<body onload=\"go()\"><p onload=\"x\">"},
      {"no body: unchanged", web::InsertOnUnLoad, "<html></html>", "<html></html>"},
  };
  for (const Case& c : cases) {
    Asked asked;
    auto out = c.fn(c.page, "go()", asked.Ask());
    ASSERT_TRUE(out) << c.what;
    EXPECT_EQ(*out, c.out) << c.what;
  }
}

TEST(ScriptInsert, SecondRunAsksAndNoStops) {
  const std::string page = "<html><head></head><body onload=\"x()\"></body></html>";
  Asked first;
  // After these two calls the page holds both the marker block and the onload part, which makes it
  // the input for the second run.
  auto once = web::InsertHead(page, "42", "H", first.Ask());
  once = web::InsertOnLoad(*once, "go()", first.Ask());
  ASSERT_TRUE(once);
  EXPECT_TRUE(first.questions.empty());

  struct Case {
    bool answer;
    bool kept;
  } cases[] = {{true, true}, {false, false}};
  // Yes gives the page back unchanged, with no second block, so the caller can go on to the other
  // parts. No gives an empty result, which tells the caller to stop.
  for (const Case& c : cases) {
    Asked again;
    again.answer = c.answer;
    auto head = web::InsertHead(*once, "42", "H", again.Ask());
    EXPECT_EQ(head.has_value(), c.kept);
    if (head) {
      EXPECT_EQ(*head, *once);
    }
    // ASSERT, because the next check reads the first element.
    ASSERT_EQ(again.questions.size(), 1u);
    EXPECT_EQ(again.questions[0],
              "You inserted this script already into the <HEAD> section of the page.\r\n\r\n"
              "Do you want to continue to insert scripts into the other parts of your page?\r\n"
              "If you select \"NO\", the page will not be modified.");
    // The onload value has no markers round it, so a repeat is recognised by the part's own text.
    auto load = web::InsertOnLoad(*once, "GO()", again.Ask());  // compared without letter case
    EXPECT_EQ(load.has_value(), c.kept);
    // The head question is still in the list, so the last entry is the one the onload call added.
    EXPECT_NE(again.questions.back().find("into the <BODY onload> section"), std::string::npos);
  }
  // Another identifier is another script.
  Asked other;
  // The identifier is part of the marker, so the block of 42 is not found for 43 and a second
  // block goes in without a question.
  EXPECT_NE(*web::InsertHead(*once, "43", "H", other.Ask()), *once);
  EXPECT_TRUE(other.questions.empty());
}

TEST(ScriptInsert, DisplayReplacesTheFirstExactMarker) {
  // The lower-case word stays, the first upper-case one is replaced and the later one is left. No
  // question is involved, so the result is a plain string.
  EXPECT_EQ(web::PlaceDisplay("a showithere SHOWITHERE SHOWITHERE", "<b>D</b>"), "a showithere <b>D</b> SHOWITHERE");
  EXPECT_EQ(web::PlaceDisplay("none", "D"), "none");
}

// The book's parts are Windows-1252; a page that says it is UTF-8 gets them
// in UTF-8, any other page as they are.
TEST(ScriptInsert, PartsAreWrittenInThePagesEncoding) {
  struct Case {
    std::string page;
    bool utf8;
  } cases[] = {
      {"\xEF\xBB\xBF<html><head></head><body></body></html>", true},
      {"<html><head><meta charset=\"UTF-8\"></head><body></body></html>", true},
      {"<html><head><meta charset='utf8'></head><body></body></html>", true},
      {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset = utf-8\"></head>"
       "<body></body></html>",
       true},
      {"<html><head><meta charset=\"windows-1252\"></head><body></body></html>", false},
      {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>"
       "<body></body></html>",
       false},
      {"<html><head></head><body></body></html>", false},
      // Where a browser stops looking.
      {"<html><head><!--" + std::string(1100, ' ') + "--><meta charset=\"utf-8\"></head><body></body></html>", false},
      // The word alone, without "=", declares nothing.
      {"<html><head><title>charset</title><meta charset=\"utf-8\"></head><body></body></html>", true},
  };
  // The byte 0x80 tells Windows-1252 from Latin-1: here it is the euro sign, which takes three
  // bytes in UTF-8, while 0xE9 takes two.
  const std::string id = "r\xE9", part = "alert('caf\xE9 \x80')";  // "ré", "café €" in Windows-1252
  const std::string idU = "r\xC3\xA9", partU = "alert('caf\xC3\xA9 \xE2\x82\xAC')";
  // One recorder serves all the pages, which is why its list is emptied at the end of each round.
  Asked asked;
  for (const Case& c : cases) {
    // Cut to 80 characters, since one of the pages holds a run of 1100 spaces.
    SCOPED_TRACE(c.page.substr(0, 80));
    EXPECT_EQ(web::PageIsUtf8(c.page), c.utf8);
    const std::string& wantId = c.utf8 ? idU : id;
    const std::string& want = c.utf8 ? partU : part;
    auto head = web::InsertHead(c.page, id, part, asked.Ask());
    ASSERT_TRUE(head);
    // The identifier inside the markers is converted like the part itself.
    EXPECT_NE(head->find("<!-- VANTLEHEADSTART_" + wantId + " -->" + want + "<!-- VANTLEHEADEND_" + wantId + " -->"),
              std::string::npos);
    auto load = web::InsertOnLoad(c.page, part, asked.Ask());
    ASSERT_TRUE(load);
    EXPECT_NE(load->find("onload=\"" + want + "\""), std::string::npos);
    // The placeholder is the last thing on this page, so the result must end with the converted
    // part.
    const std::string shown = web::PlaceDisplay(c.page + "SHOWITHERE", part);
    EXPECT_EQ(shown.substr(shown.size() - want.size()), want);
    // A second run finds the first one's marker in the page's encoding.
    EXPECT_TRUE(web::InsertHead(*head, id, part, asked.Ask()));
    // The two first insertions ask nothing, so exactly one question shows that the marker was
    // found again. A marker looked for in the wrong encoding would give none.
    EXPECT_EQ(asked.questions.size(), 1u);
    asked.questions.clear();
  }
}

TEST(ScriptInsert, CutsTheEightFieldsAndChecksDownloadUrls) {
  // The literal is split after some 0xE7 bytes because a hex escape takes in all hex digits that
  // follow: "\xE7b" would be one escape, not a separator and a b.
  auto p = web::CutScriptParts("id\xE7s.js\xE7h\xE7" "b\xE7" "a\xE7l\xE7u\xE7" "d\xE7" "d2");
  EXPECT_EQ(p.id, "id");
  EXPECT_EQ(p.scriptFile, "s.js");
  EXPECT_EQ(p.onUnload, "u");
  // The eighth field takes the rest of the string, later separators included.
  EXPECT_EQ(p.display, "d\xE7" "d2");
  // The identifier and the script file do not count here; only the parts to be inserted do.
  EXPECT_TRUE(web::CutScriptParts("id\xE7s.js").AllEmpty());

  struct Case {
    const char* url;
    const char* problem;
  } cases[] = {
      {"", "Please enter the complete url."},
      {"ftp://x/page.html", "Please enter a valid URL."},
      {"HTTP://x/page.html", ""},
      {"http://x/page.htm", ""},
      {"http://x/PAGE.HTM", "The web page you want to download must be either .htm or .html format."},
      {"http://x/page.php", "The web page you want to download must be either .htm or .html format."},
      {"http://x.html/", "The web page you want to download must be either .htm or .html format."},
  };
  // An empty problem means the address is accepted. The scheme is checked before the ending, so
  // the ftp address fails although it ends in .html. The scheme may be in capitals, the ending may
  // not, and it must end the whole address, not just the host.
  for (const Case& c : cases) EXPECT_EQ(web::DownloadUrlProblem(c.url), c.problem) << c.url;
}

}  // namespace
