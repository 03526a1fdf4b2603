// What each action kind calls, with which arguments, and around which the
// book's audio is paused.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "base/streams.h"
#include "core/Unit2.h"
#include "platform/shell.h"
#include "screenbook.h"

using screentest::Jpeg;
using screentest::Running;
using testsupport::BookBuilder;

namespace {

// Every target records "Name(arg,arg,...)"; the audio pause shows as [ and ].
struct Calls {
  // Entries stay in call order, and tests also push their own marks here, so one string can prove
  // both what ran and when.
  std::vector<std::string> log;
  // Each entry is followed by ";", so two calls read "A(1);B(2);" and an empty log gives "", which
  // is how the tests state that nothing was called.
  std::string Joined() const {
    std::string s;
    for (const auto& l : log) s += l + ";";
    return s;
  }
};

// Joins the arguments through stream output, so a bool shows as 1 or 0: Fmt("VideoFormInit", true,
// 4) gives "VideoFormInit(1,4)". Nothing is quoted or escaped, so a comma inside an argument looks
// like a separator.
template <typename... A>
std::string Fmt(const char* name, const A&... a) {
  std::ostringstream o;
  o << name << "(";
  // The fold below runs left to right; the flag drops the comma before the first argument only,
  // and with no arguments the result is "name()".
  bool first = true;
  ((o << (first ? "" : ",") << a, first = false), ...);
  o << ")";
  return o.str();
}

// Runs a form whose targets write to a log instead of opening windows. The targets refer to this
// object's log and the shell opener holds its address, so a Dispatch must stay where it was built
// and not be copied or moved.
struct Dispatch {
  Running r;
  Calls calls;
  std::vector<QString> opened;
  // The book is installed and start-up has finished before the targets below are set, so what
  // start-up itself does is not in the log.
  explicit Dispatch(const BookBuilder& b) : r(b) {
    auto& t = r.form->Targets;
    auto& log = calls.log;
    t.PlayAudioFile = [&](const std::string& u, int p, int m) { log.push_back(Fmt("PlayAudioFile", u, p, m)); };
    t.PlayAudioStream = [&](book::Stream& s, int p, int m) {
      log.push_back(Fmt("PlayAudioStream", s.Bytes(), s.Position(), p, m));
    };
    t.VideoFormInit = [&](const std::string& path, int p) {
      // Whether the file exists is asked during the call, because an extracted file may be gone
      // afterwards. The path itself changes from run to run and is left out.
      log.push_back(Fmt("VideoFormInit", std::filesystem::exists(path), p));
    };
    t.WebIntFormInit = [&](bool k, const book::WebIntParam& w) {
      log.push_back(Fmt("WebInt", k, w.url, w.urlCaption, w.closeFlag, w.sizeFlag));
    };
    t.EffectTextFormInit = [&](const book::TextParam& x, int p) { log.push_back(Fmt("EffectText", x.text, x.colour, p)); };
    t.LoadDocument = [&](book::Stream& s, const book::DocumentParam& d, int p) {
      log.push_back(Fmt("LoadDocument", s.Bytes(), d.ext, d.tall, p));
    };
    t.RunWidget = [&](const book::WidgetParam& w, int p) { log.push_back(Fmt("RunWidget", w.tracker, p, w.colour, w.title)); };
    t.LoadTextAndAudio = [&](book::Stream& a, const book::TextAudioParam& x, int p) {
      log.push_back(Fmt("TextAudio", x.text, a.Bytes(), p, x.colour));
    };
    t.MakeFile = [&](const book::MakeFileParam& m) { log.push_back(Fmt("MakeFile", m.file, m.text)); };
    t.SearchReplace = [&](const book::SearchReplaceParam& s, int) {
      log.push_back(Fmt("SearchReplace", s.source, s.output, s.prompt, s.search, s.replacement));
    };
    t.TextDayFormInit = [&](const book::TextDayParam& d, const std::string& path, int p) {
      // Only the file name is logged, as the folder differs in each run.
      log.push_back(Fmt("TextDay", d.caption, std::filesystem::path(path).filename().string(), p, d.colour, d.order));
    };
    // The returned address is what the form keeps as StoredWebLink; `stored` shows what it held
    // before the call.
    t.WebLinkFormInit = [&](const book::WebLinkParam& w, const std::string& stored, int p) {
      log.push_back(Fmt("WebLink", p, w.colour, stored, w.label));
      return std::string("http://127.0.0.1/stored");
    };
    t.CopyTextClip = [&](const std::string& x) { log.push_back(Fmt("CopyTextClip", x)); };
    // The opener is set for the platform layer, not for this form, so it outlives the form unless
    // it is taken back.
    platform::SetShellOpener([this](const QString& s) {
      opened.push_back(s);
      calls.log.push_back("open(" + s.toStdString() + ")");
      return true;
    });
  }
  // The opener captured `this`; left in place it would write to a destroyed log when a later test
  // opens something.
  ~Dispatch() { platform::SetShellOpener(nullptr); }
  // Clears the log first, so the result covers this one click. A test that calls the form directly
  // has to clear the log itself.
  std::string Click(int kind, const std::string& param, int pos = -1) {
    calls.log.clear();
    r.form->ProcessClickPara(kind, param, pos);
    return calls.Joined();
  }
};

// Both .dbf members come without a .dbt partner, which the case of kind 37 relies on to open
// nothing.
BookBuilder MediaBook() {
  BookBuilder b;
  b.Add("settings.dat", "")
      .Add("a.kzv", Jpeg(Qt::white))
      .Add("song.ogg", "OGGDATA")
      .Add("clip.avi", "VIDEO")
      .Add("doc.RVF", "RVFDATA")
      .Add("days.dbf", "DBF")
      .Add("onlydbf.dbf", "DBF");
  return b;
}

}  // namespace

// All cases share one form, so a case must not depend on a fresh one. Kinds 0 and 19 differ in the
// last argument, 0 against 1, and "folder\song.ogg" finds the member song.ogg.
TEST(Dispatch, ClickKindsCutTheirParametersAndCallTheirTargets) {
  Dispatch d(MediaBook());
  struct Case { int kind; std::string param; int pos; std::string expected; };
  // Byte 0xE7 separates the parts of a parameter. Literals are split after \xE7 where the next
  // letter is a hex digit, as in "CLOSE" or "BLUE", since the escape would otherwise swallow it;
  // "\xE7RED" needs no split.
  const Case cases[] = {
      {0, "song.ogg", 3, "PlayAudioStream(OGGDATA,0,3,0);"},
      {0, "HTTP://127.0.0.1/a.ogg", -1, "PlayAudioFile(HTTP://127.0.0.1/a.ogg,-1,0);"},
      {19, "folder\\song.ogg", 2, "PlayAudioStream(OGGDATA,0,2,1);"},
      {1, "clip.avi", 4, "VideoFormInit(1,4);"},
      {4, "http://x/\xE7URL:YES\xE7" "CLOSE:YES\xE7" "FULLSCREEN", -1, "WebInt(1,http://x/,URL:YES,CLOSE:YES,FULLSCREEN);"},
      {4, "http://x/", -1, "WebInt(1,http://x/,,,);"},
      {6, "Hello|there", 5, "EffectText(Hello|there,YELLOW,5);"},
      {6, "Hi\xE7" "BLUE", 5, "EffectText(Hi,BLUE,5);"},
      {12, "doc.RVF\xE7TALL:YES", 1, "LoadDocument(RVFDATA,.rvf,1,1);"},
      {12, "doc.RVF", 1, "LoadDocument(RVFDATA,.rvf,0,1);"},
      {13, "x;;RED;Title;", 2, "RunWidget(4,2,RED,Title);"},    // not a number: the notes tracker
      {13, "1;;RED;Title", 2, "RunWidget(1,2,RED,);"},          // a title needs its ";"
      {13, "7;;RED;Title;", 2, ""},                             // no such tracker
      {16, "Text|more\xE7song.ogg", 0, "TextAudio(Text|more,OGGDATA,0,YELLOW);"},
      {18, "..\\notes.txt\xE7line1|line2", -1, "MakeFile(notes.txt,line1\r\nline2);"},
      {20, "in.txt\xE7out.txt\xE7NONE\xE7old\xE7new\xE7more", -1, "SearchReplace(in.txt,out.txt,,old,new\xE7more);"},
      {37, "Caption\xE7" "days\xE7" "RANDOM\xE7" "BLUE", 3, ""},  // days.dbt is missing: nothing opens
      {32, "a|b", -1, "CopyTextClip(a\r\nb);"},
      {11, "anything", -1, ""},
      {-1, "anything", -1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(d.Click(c.kind, c.param, c.pos), c.expected) << c.kind << " " << c.param;
}

TEST(Dispatch, MediaPopupsPauseTheBookAudioAndOthersDoNot) {
  Dispatch d(MediaBook());
  std::vector<std::string>& log = d.calls.log;
  // These shorter recorders must be set before the targets are copied to the second form.
  d.r.form->Targets.LoadImageStream = [&](book::Stream&, const std::string& e, int) { log.push_back("Image" + e); };
  d.r.form->Targets.PlayAudioStream = [&](book::Stream&, int, int) { log.push_back("Audio"); };
  // A second main form on the same book, whose pause hooks write to the log.
  core::StartupEnvironment env = d.r.form->Environment();
  core::CoreServices s;
  s.pauseAudio = [&] { log.push_back("["); };
  s.resumeAudio = [&] { log.push_back("]"); };
  core::TForm1 f(env, s);
  ASSERT_TRUE(f.FormCreate());
  // The copied targets still write to d's log, the same one the pause hooks use, so the order of
  // both can be compared.
  f.Targets = d.r.form->Targets;
  log.clear();
  f.ProcessClickPara(0, "song.ogg", -1);
  f.ProcessClickPara(8, "a.kzv", -1);
  f.ProcessOverPara(0, "song.ogg", -1);
  // The click on the song is wrapped in the pause, the picture click is not, and the same song
  // started by an over action is not either.
  EXPECT_EQ(d.calls.Joined(), "[;Audio;];Image.kzv;Audio;");
}

TEST(Dispatch, WebLinkIsStoredAndSubstitutedIntoUrls) {
  Dispatch d(MediaBook());
  // Nothing stored yet: no broken address goes to the shell, the reader is told.
  EXPECT_EQ(d.Click(3, "http://h/]]weblink]]/x"), "");
  EXPECT_EQ(d.r.dialogs.LastText(), core::kNoWebLinkText);
  // The third argument is empty because no link was stored before this click.
  EXPECT_EQ(d.Click(30, "Your link\xE7RED", 2), "WebLink(2,RED,,Your link);");
  EXPECT_EQ(d.r.form->StoredWebLink, "http://127.0.0.1/stored");
  // The placeholder matches in any case, and the stored address goes in as it stands, even in the
  // middle of a URL.
  EXPECT_EQ(d.Click(3, "http://h/]]WebLink]]/x"), "open(http://h/http://127.0.0.1/stored/x);");
  d.calls.log.clear();
  d.r.form->ProcessOverPara(3, "http://h/]]WEBLINK]]", -1);  // overs use the URL as written
  EXPECT_EQ(d.calls.Joined(), "open(http://h/]]WEBLINK]]);");
}

TEST(Dispatch, OverKindsAndTheGlobalHint) {
  BookBuilder b = MediaBook();
  b.Add("hotspot.cfg", "ToolTips=YES\r\n");
  Dispatch d(b);
  d.r.form->btnstartClick();
  auto* ie = d.r.form->View()->ie;
  d.r.form->ProcessOverPara(11, "Tip text", -1);
  EXPECT_EQ(ie->toolTip(), "Tip text");
  d.r.form->ProcessOverPara(5, "nowhere.jpg", -1);
  EXPECT_EQ(ie->toolTip(), "Click here and see what happens!");
  // Emptied so that the next check can pass only if the next call sets the hint again.
  ie->setToolTip("");
  d.r.form->ProcessOverPara(-1, "", -1);
  EXPECT_EQ(ie->toolTip(), "Click here and see what happens!");
  ie->setToolTip("");
  d.r.form->SlideShowDown = true;  // no over action runs during a slideshow
  d.calls.log.clear();
  d.r.form->ProcessOverPara(6, "text", -1);
  EXPECT_TRUE(d.calls.log.empty());
  EXPECT_EQ(ie->toolTip(), "Click here and see what happens!");
}

TEST(Dispatch, ExtractedFilesStayInsideTheDataFolder) {
  Dispatch d(MediaBook());
  // The folder differs in each run, so the expected strings are built from it.
  std::string data = d.r.form->Config.DataFolder;
  EXPECT_EQ(d.Click(10, "doc.RVF"), "open(" + data + "/doc.RVF);");
  // With backslashes only the last name counts, so this opens the same file as the plain name; the
  // next path climbs out with forward slashes and opens nothing.
  EXPECT_EQ(d.Click(10, "..\\..\\doc.RVF"), "open(" + data + "/doc.RVF);");
  EXPECT_EQ(d.Click(10, "a/../../doc.RVF"), "");
  EXPECT_EQ(d.Click(10, ".."), "");
}

// Members extracted only to be shown go to the run's private folder: the
// reader's files of the same name in the data folder are neither shown nor
// deleted, and the shown copy is gone once its window returns.
TEST(Dispatch, ShownMembersNeverTouchTheReadersFiles) {
  BookBuilder b = MediaBook();
  b.Add("keep.avi", "BOOK VIDEO").Add("keep2.jpg", "BOOK PICTURE").Add("keep3.swf", "BOOK FILM");
  Dispatch d(b);
  const std::string data = d.r.form->Config.DataFolder;
  // The reader's files have the members' names but other bytes, so showing or overwriting the
  // wrong one is noticed.
  for (const char* name : {"keep.avi", "keep2.jpg", "keep3.swf"})
    ASSERT_TRUE(base::WriteWholeFile(data + "/" + name, std::string("READER'S ") + name));
  struct Seen { std::string path, bytes; };
  std::vector<Seen> seen;
  // Reads the file while the target runs, since the copy is deleted once the target returns.
  auto record = [&](const std::string& path, int) {
    std::string bytes;
    base::ReadWholeFile(path, bytes);
    seen.push_back({path, bytes});
  };
  auto& t = d.r.form->Targets;
  t.VideoFormInit = t.LoadImageFile = t.FlashFormInit = record;
  struct Case { bool click; int kind; std::string member, shown; };
  const Case cases[] = {
      {true, 1, "keep.avi", "BOOK VIDEO"},     // video click
      {false, 1, "keep.avi", "BOOK VIDEO"},    // video over
      {false, 8, "keep2.jpg", "BOOK PICTURE"}, // picture over
      {false, 2, "keep3.swf", "BOOK FILM"},    // Flash over
      {true, 1, "clip.avi", "VIDEO"},          // no reader's file: still not in the data folder
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the size check means exactly one window opened for this member.
    seen.clear();
    if (c.click) d.r.form->ProcessClickPara(c.kind, c.member, -1);
    else d.r.form->ProcessOverPara(c.kind, c.member, -1);
    // Stops the test here on a mismatch, because the checks below read seen[0].
    ASSERT_EQ(seen.size(), 1u) << c.member;
    EXPECT_EQ(seen[0].bytes, c.shown) << c.member;
    EXPECT_NE(std::filesystem::path(seen[0].path).parent_path(), std::filesystem::path(data)) << c.member;
    EXPECT_FALSE(std::filesystem::exists(seen[0].path)) << c.member;
  }
  for (const char* name : {"keep.avi", "keep2.jpg", "keep3.swf"}) {
    std::string bytes;
    EXPECT_TRUE(base::ReadWholeFile(data + "/" + name, bytes)) << name;
    EXPECT_EQ(bytes, std::string("READER'S ") + name);
  }
  // The reader had no clip.avi, so a file here could only come from the extraction.
  EXPECT_FALSE(std::filesystem::exists(data + "/clip.avi"));
}
