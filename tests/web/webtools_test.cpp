// The form filler, the script inserter and the payment page as a reader
// meets them, against a loopback server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <filesystem>

#include "base/streams.h"
#include "book/actiontargets.h"
#include "book/config.h"
#include "book/settings.h"
#include "platform/shell.h"
#include "support/qt/modalwatch.h"
#include "support/qt/recording_dialogs.h"
#include "support/qt/typing.h"
#include "web/formfiller.h"
#include "web/formfilleredit.h"
#include "web/htmledit.h"
#include "web/myscript.h"
#include "web/paypalunit.h"
#include "web/question.h"
#include "web/wireweb.h"
#include "webtest.h"

namespace {

using testsupport::WaitFor;
// The byte 0xE7 is "ç" in Windows-1252. It parts the fields of an action's spec and, in the
// snippet file, stands for a line break. It is joined as a string of its own because a hex escape
// runs on over following hex digits: "\xE7bye()" would take the "b" into the escape.
const std::string E7 = "\xE7";

TEST(Tformfillerfrm, PastesATwoLineSnippetIntoTheFocusedTextAreaAndKeepsIt) {
  testsupport::LoopbackHttpServer server;
  server.SetPage("/form", "<html><body><input id=i><textarea id=t></textarea></body></html>");
  testsupport::RecordingDialogs dialogs;
  const std::string sec = webtest::DataFolder() + "/contact.sec";
  // The data folder lasts for the whole process, so a snippet file from an earlier pass would fill
  // the rows before the test types anything.
  std::filesystem::remove(sec);

  // The spec is a name followed by 25 labels, but the window builds only 20 rows. Rows count from
  // 0, so FILLBUTTON1 and Values()[1] belong to "Label 2".
  std::string spec = "contact";
  for (int i = 1; i <= 25; ++i) spec += E7 + "Label " + std::to_string(i);
  web::Tformfillerfrm w(nullptr, webtest::DataFolder());
  w.FormInit(server.Url("/form"), "URL:YES", "", spec);
  w.show();
  webtest::Loads loads(w);
  ASSERT_TRUE(loads.WaitForUrl("/form"));
  EXPECT_EQ(w.Label1->text(), "contact");
  EXPECT_EQ(w.Panel2->findChildren<QLabel*>(QRegularExpression("^FILLLABEL")).size(), 20u);
  // The edit buttons are called FILLBUTTON plus a number, so the longer prefix is needed to count
  // the paste buttons alone.
  EXPECT_EQ(w.Panel2->findChildren<QToolButton*>(QRegularExpression("^FILLBUTTONPASTE")).size(), 20u);

  // Edit: the editor opens with the label; its text becomes the snippet.
  auto* edit = w.Panel2->findChild<QToolButton*>("FILLBUTTON1");
  // The handler takes the reader's place while the editor is open. The first OK has to leave the
  // editor usable, or the second could not deliver the text; the message of that first OK is
  // checked further down.
  dialogs.onModal = [](QDialog& d) {
    auto& editor = dynamic_cast<web::Tformfillereditfrm&>(d);
    editor.SpeedButton1->click();  // OK with nothing typed
    editor.Memo1->setPlainText("first line\nsecond line");
    editor.SpeedButton1->click();
    return editor.result();
  };
  edit->click();
  EXPECT_EQ(dialogs.modalTitles.back(), "Label 2");
  EXPECT_EQ(dialogs.LastText(), "You did not enter any text.");
  // The editor's text has "\n" between its lines, while the stored snippet has "\r\n".
  EXPECT_EQ(w.Values()[1], "first line\r\nsecond line");

  // Paste into the focused text area; an empty snippet pastes nothing.
  webtest::Eval(w, "document.getElementById('t').focus()");
  // A known text on the clipboard shows whether the empty row 0 touches it: had the paste button
  // copied its empty snippet, the text would be gone.
  QApplication::clipboard()->setText("untouched");
  w.Panel2->findChild<QToolButton*>("FILLBUTTONPASTE0")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
  w.Panel2->findChild<QToolButton*>("FILLBUTTONPASTE1")->click();
  // The paste reaches the page asynchronously, so the text area is polled. Its value reads back
  // with "\n", because HTML normalizes line breaks there, although the snippet holds "\r\n".
  ASSERT_TRUE(WaitFor([&] { return !webtest::Eval(w, "document.getElementById('t').value").isEmpty(); }));
  EXPECT_EQ(webtest::Eval(w, "document.getElementById('t').value"), "first line\nsecond line");

  // Closing saves the snippets; the next action reads them back.
  w.close();
  std::string bytes;
  ASSERT_TRUE(base::ReadWholeFile(sec, bytes));
  // Each row is one line of the file. Row 0 is empty and gives the leading "\r\n"; row 1 follows
  // with its inner line break written as 0xE7 and ends with "\r\n".
  EXPECT_TRUE(bytes.starts_with("\r\nfirst line" + E7 + "second line\r\n"));
  // The same name "contact" leads back to the same file. The spec now has one label, yet the
  // snippet of row 1 is still read, so a shorter spec does not drop stored rows.
  w.FormInit(server.Url("/form"), "", "", "contact" + E7 + "Only");
  EXPECT_EQ(w.Values()[1], "first line\r\nsecond line");
  EXPECT_EQ(w.Panel2->findChildren<QLabel*>(QRegularExpression("^FILLLABEL")).size(), 1u);
  EXPECT_EQ(server.Requests("/form"), 1);  // same URL: no reload
}

TEST(Tformfillereditfrm, NamesWhatTheSnippetFileCannotHoldAndStaysOpen) {
  testsupport::RecordingDialogs dialogs;
  struct Case {
    QString typed, named;
  };
  // The snippet file keeps Windows-1252 and stores a line break as "ç".
  const Case cases[] = {{"Rue de la Façade 3", "ç"}, {"Łódź\n€ 5", "Ł  ź"}};
  // "ç" exists in Windows-1252 but would read back as a line break, so it is refused. In the
  // second case "Ł" and "ź" have no place in the code page, while "ó" and "€" do and are not
  // named.
  for (const Case& c : cases) {
    // The recorder outlives the loop, so it is emptied to let the count of one box speak for this
    // case alone.
    dialogs.boxes.clear();
    web::Tformfillereditfrm editor(nullptr);
    editor.FormInit("Street", "", QPoint(600, 100));
    editor.show();
    testsupport::Type(*editor.Memo1, c.typed);
    editor.SpeedButton1->click();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.LastText().startsWith("The form filler's snippet file cannot hold these characters: " +
                                              c.named + "\n"))
        << dialogs.LastText().toStdString();
    EXPECT_TRUE(editor.isVisible());
    // The editor must not report Accepted here, since that would offer its caller a text the file
    // cannot hold.
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.Memo1->toPlainText(), c.typed);
  }
}

// Replaces the yes/no question with a recorder: each question is kept in `questions` and answered
// with the current value of `answer`, which a test may change between clicks.
struct ScriptInserter : ::testing::Test {
  testsupport::RecordingDialogs dialogs;
  std::vector<QString> questions;
  bool answer = false;
  QWidget main;
  book::TConfig config;
  ScriptInserter() {
    config.DataFolder = webtest::DataFolder();
    web::SetAsker([this](const QString& q) {
      questions.push_back(q);
      return answer;
    });
  }
  // The asker holds a pointer to this fixture, so it has to be taken out before the fixture goes.
  // The question box test at the end needs the real one back.
  ~ScriptInserter() override { web::SetAsker(nullptr); }
  // The context only points at the fixture's widget and configuration. Windows made with it are
  // locals of the test body and so are destroyed before them.
  ui::WindowContext Context() { return {&main, &config, nullptr}; }
};

TEST_F(ScriptInserter, DownloadChecksTheUrlAndKeepsOnlyWholePages) {
  testsupport::LoopbackHttpServer server;
  server.SetPage("/page.html", "<html><body>p</body></html>");
  server.SetPage("/gone.html", testsupport::HttpPage(404, "nope"));
  // The status is 200 but the connection drops before the body is complete, so checking the status
  // alone would accept a torn page.
  server.SetPage("/cut.html", testsupport::HttpPage(200, std::string(5000, 'x'), testsupport::HttpPage::Mode::DropHalfWay, 100));
  web::Tmyscriptfrm w(&main, Context(), "test agent");
  struct Case {
    std::string url;
    const char* message;
    bool selected;
  } cases[] = {
      {"", "Please enter the complete url.", false},
      {"ftp://127.0.0.1/page.html", "Please enter a valid URL.", false},
      {server.Url("/PAGE.HTM"), "The web page you want to download must be either .htm or .html format.", false},
      {server.Url("/gone.html"), "Unable to download the requested web page!", false},
      {server.Url("/cut.html"), "Unable to download the requested web page!", false},
      // Not "/?ód?.html", another page.
      {server.Url("/łódź.html"),
       "The web address cannot hold these characters: ł  ź\nIt keeps text in the Western European code page "
       "(Windows-1252), which has no room for them.\nPlease change them and try again.",
       false},
      {server.Url("/page.html"), "Web page downloaded and selected.", true},
  };
  for (const Case& c : cases) {
    // Emptied before each case, so a selected file can only come from this download. The one case
    // that succeeds stands last, and the path check after the loop relies on that.
    w.edharddisk->clear();
    w.eddownloaded->setText(QString::fromStdString(c.url));
    w.btndownloadClick();
    EXPECT_EQ(dialogs.LastText(), c.message) << c.url;
    EXPECT_EQ(!w.edharddisk->text().isEmpty(), c.selected) << c.url;
  }
  EXPECT_EQ(w.edharddisk->text().toStdString(), w.SourceFolder() + "/page.html");
  // A failed download must leave no file either, or the reader could later pick an error page or
  // half a page from the folder.
  EXPECT_FALSE(base::FileExists(w.SourceFolder() + "/gone.html"));
  EXPECT_FALSE(base::FileExists(w.SourceFolder() + "/cut.html"));
}

TEST_F(ScriptInserter, InsertsIntoACopyAsksOnTheSecondRunAndPlacesTheDisplay) {
  // The reader's own page, outside our folders.
  QTemporaryDir own;
  // Kept outside the data folder to show that choosing a file copies it into the source folder,
  // and that the reader's own file keeps its bytes to the end.
  const std::string mine = own.path().toStdString() + "/mine.html";
  const std::string original = "<html><head><title>t</title></head><body onload=\"a()\"><p>Hello</p></body></html>";
  ASSERT_TRUE(base::WriteWholeFile(mine, original));

  web::Tmyscriptfrm w(&main, Context(), "test agent");
  // Split at 0xE7, the fields are: "7", empty, the head script, empty, empty, "go()", "bye()" and
  // the display. The "7" returns in the marker comments around the head script.
  w.FormInit("7" + E7 + "" + E7 + "<script>h()</script>" + E7 + "" + E7 + "" + E7 + "go()" + E7 + "bye()" + E7 +
                 "<b>DISPLAY</b>",
             -1);
  w.SpeedButton1Click();
  EXPECT_EQ(dialogs.LastText(), "Please select or download the webpage you want to modify!");
  // Stands in for the file dialog, which would otherwise wait for a reader.
  w.ChooseFile = [&] { return QString::fromStdString(mine); };
  w.btnharddiskClick();
  const std::string copy = w.SourceFolder() + "/mine.html";
  EXPECT_EQ(w.edharddisk->text().toStdString(), copy);

  // The design-mode page: the reader types SHOWITHERE into the paragraph.
  dialogs.onModal = [&](QDialog& d) {
    // The cast to a reference throws if some other dialog opens, so the wrong window cannot pass
    // unnoticed.
    auto& editor = dynamic_cast<web::Thtmleditfrm&>(d);
    EXPECT_EQ(editor.windowTitle(), "MarkerInsert: Where Do We Show The Script Display?");
    EXPECT_TRUE(WaitFor([&] { return editor.DesignModeOn(); }));
    // Offset 5 is the end of "Hello", so the paragraph becomes "Hello SHOWITHERE". The display
    // then replaces the marker, which gives the "Hello <b>DISPLAY</b>" checked in the saved page.
    webtest::Eval(editor,
                  "var p=document.querySelector('p'); var r=document.createRange(); r.setStart(p.firstChild,5);"
                  "getSelection().removeAllRanges(); getSelection().addRange(r);"
                  "document.execCommand('insertText', false, ' SHOWITHERE')");
    editor.SpeedButton1->click();
    return editor.result();
  };
  w.SpeedButton1Click();
  const std::string out = w.ScriptsFolder() + "/mine.html";
  std::string saved;
  ASSERT_TRUE(base::ReadWholeFile(out, saved));
  EXPECT_NE(saved.find("<p>Hello <b>DISPLAY</b></p>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("<head>\r\n<!-- VANTLEHEADSTART_7 --><script>h()</script><!-- VANTLEHEADEND_7 -->"),
            std::string::npos) << saved;
  // The page already had onload="a()", so the new call is put in front and the old one kept. It
  // had no onunload, so that attribute is added whole.
  EXPECT_NE(saved.find("onload=\"go() a()\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("onunload=\"bye()\""), std::string::npos) << saved;
  EXPECT_TRUE(questions.empty());
  std::string untouched;
  ASSERT_TRUE(base::ReadWholeFile(mine, untouched));
  EXPECT_EQ(untouched, original);

  // Second run on the modified copy: asked; No leaves the copy as it was.
  ASSERT_TRUE(base::WriteWholeFile(copy, saved));
  dialogs.onModal = [](QDialog&) { return int(QDialog::Rejected); };  // the reader cancels the display step
  answer = false;
  // The source copy now holds the result of the first run, head script and markers included. That
  // is the state in which the window has to ask before inserting again.
  w.SpeedButton1Click();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].startsWith("You inserted this script already into the <HEAD> section of the page."));
  std::string again;
  ASSERT_TRUE(base::ReadWholeFile(out, again));
  // Compares the whole file, so a second head script or a doubled "go()" would show as well.
  EXPECT_EQ(again, saved);

  // Preview opens the copy through the shell.
  std::vector<QString> opened;
  platform::SetShellOpener([&](const QString& u) {
    opened.push_back(u);
    return true;
  });
  w.SpeedButton2Click();
  // The opener writes to the local `opened`, so it must be removed before that vector goes out of
  // scope.
  platform::SetShellOpener(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].endsWith("_scripts/mine.html"));
}

// The design-mode page as the reader types into it: what OK gives back is
// the page in the encoding it was read in, the reader's characters that
// encoding lacks as references, never "?".
TEST(Thtmleditfrm, KeepsThePageInItsOwnEncodingAndWhatTheReaderTypes) {
  testsupport::RecordingDialogs dialogs;
  struct Case {
    const char* name;
    std::string page;
    QString typed;
    std::string kept;  // the paragraph as saved
  };
  // The "d" is written as \x64 because a plain "d" is a hex digit and would be taken into the
  // escape before it.
  const std::string utf8Lodz = "\xC5\x81\xC3\xB3\x64\xC5\xBA";  // Łódź
  // Windows-1252 has "€" as 0x80 but no "ł", so typing both saves "&#322;" and the byte 0x80. The
  // undeclared page is treated the same way: U+1F600 becomes "&#128512;", its decimal value. The
  // UTF-8 pages can hold everything typed, so they get no references.
  const Case cases[] = {
      {"cp1252.html", "<html><head><meta charset=\"windows-1252\"></head><body><p>Caf\xE9</p></body></html>",
       " ł€", "<p>Caf\xE9 &#322;\x80</p>"},
      {"undeclared.html", "<html><body><p>Caf\xE9</p></body></html>", " \U0001F600", "<p>Caf\xE9 &#128512;</p>"},
      {"utf8.html", "<html><head><meta charset=\"utf-8\"></head><body><p>" + utf8Lodz + "</p></body></html>",
       " ω é", "<p>" + utf8Lodz + " \xCF\x89 \xC3\xA9</p>"},
      {"bom.html", "\xEF\xBB\xBF<html><body><p>" + utf8Lodz + "</p></body></html>", " ω",
       "<p>" + utf8Lodz + " \xCF\x89</p>"},
      // łódź in ISO-8859-2, which has no ω and no €.
      {"latin2.html", "<html><head><meta charset=\"iso-8859-2\"></head><body><p>\xB3\xF3\x64\xBC</p></body></html>",
       " ω€", "<p>\xB3\xF3\x64\xBC &#969;&#8364;</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = webtest::DataFolder() + "/" + c.name;
    ASSERT_TRUE(base::WriteWholeFile(path, c.page));
    web::Thtmleditfrm editor(nullptr, webtest::DataFolder());
    editor.FormInit(path);
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.DesignModeOn(); }));
    // Puts the caret behind the last character of the paragraph, so the typed text lands after the
    // bytes whose encoding is being checked.
    webtest::Eval(editor,
                  "var p=document.querySelector('p'); var r=document.createRange(); r.setStart(p.firstChild,"
                  "p.firstChild.length); getSelection().removeAllRanges(); getSelection().addRange(r); 1");
    editor.View().setFocus();
    // The web view passes its focus to an inner widget, which is the one that takes input; hence
    // the focus proxy and not the view.
    testsupport::Commit(*editor.View().focusProxy(), c.typed);
    // Input travels to the page asynchronously. OK pressed too early would save the paragraph
    // without the typed text.
    ASSERT_TRUE(WaitFor([&] {
      return webtest::Eval(editor, "document.querySelector('p').textContent").endsWith(c.typed);
    }));
    editor.SpeedButton1->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_NE(editor.Result().find(c.kept), std::string::npos) << editor.Result();
    // A byte order mark has to survive if the page had one, and must not appear if it had none.
    EXPECT_EQ(editor.Result().starts_with("\xEF\xBB\xBF"), c.page.starts_with("\xEF\xBB\xBF")) << editor.Result();
  }

  // A page whose own script puts a character its encoding lacks where no
  // reference can stand: the reader is told, and the window stays open.
  const std::string path = webtest::DataFolder() + "/scripted.html";
  // The double backslash leaves a script escape in the file, so the file itself is plain ASCII.
  // The "ω" comes into being only when the script runs, inside a comment node, where "&#969;"
  // would be literal text and not a reference.
  ASSERT_TRUE(base::WriteWholeFile(path, "<html><head><meta charset=\"windows-1252\"></head><body><p>x</p><script>"
                                         "document.body.appendChild(document.createComment('\\u03c9'))</script>"
                                         "</body></html>"));
  web::Thtmleditfrm editor(nullptr, webtest::DataFolder());
  editor.FormInit(path);
  editor.show();
  ASSERT_TRUE(WaitFor([&] { return editor.DesignModeOn(); }));
  editor.SpeedButton1->click();
  // The recorder is shared with the loop above, which left it empty in every case, so the single
  // box belongs to this page.
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.LastText().startsWith("The page cannot hold these characters where they stand: ω\n"
                                            "It is written in windows-1252,"))
      << dialogs.LastText().toStdString();
  EXPECT_TRUE(editor.isVisible());
  EXPECT_TRUE(editor.Result().empty());
}

TEST_F(ScriptInserter, AMissingScriptFileAsksAndNothingEmptyIsSaved) {
  web::Tmyscriptfrm w(&main, Context(), "test agent");
  const std::string page = w.SourceFolder() + "/plain.html";
  ASSERT_TRUE(base::WriteWholeFile(page, "<html><body></body></html>"));
  w.edharddisk->setText(QString::fromStdString(page));
  // Only a number and a script file are given, with no part to insert. The window reports that
  // there is nothing to do and does not ask about the file.
  w.FormInit("1" + E7 + "lib.js", -1);
  w.SpeedButton1Click();
  EXPECT_EQ(dialogs.LastText(), "There is no modification prepared by the authoir of this Vantle Player!");
  // The fourth field "B" now gives something to insert, so the absent script file matters and the
  // reader is asked. No must write nothing; Yes must save the page even without the file.
  w.FormInit("1" + E7 + "../lib.js" + E7 + "" + E7 + "B", -1);
  answer = false;
  w.SpeedButton1Click();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].startsWith("This modification requires an external script file"));
  EXPECT_FALSE(base::FileExists(w.ScriptsFolder() + "/plain.html"));
  answer = true;
  w.SpeedButton1Click();
  EXPECT_TRUE(base::FileExists(w.ScriptsFolder() + "/plain.html"));
}

TEST(Tpaypalform, OpensTheAddressOnThePaymentHostAndShowsItsStatus) {
  testsupport::LoopbackHttpServer server;
  // The page is registered under the full path and query, so a request counted for it proves that
  // each parameter was built with this value and in this order.
  const std::string query =
      "/cgi-bin/webscr?cmd=_xclick&business=me&item_name=Tea&item_number=1&amount=2&return=&cancel_return="
      "&rm=2&lc=US&no_shipping=1&currency_code=EUR&bn=PP-BuyNowBF";
  server.SetPage(query, "<html><body>pay</body></html>");
  testsupport::RecordingDialogs dialogs;
  // The settings are shared by the whole process, so the host is saved here and put back after the
  // window closes, or later tests would go to a server that is gone.
  const std::string host = book::Settings().paymentHost;
  book::Settings().paymentHost = server.Url("/");
  QWidget main;
  book::TConfig config;
  config.DataFolder = webtest::DataFolder();
  book::ActionTargets t;
  web::WireWeb(t, {&main, &config, nullptr});
  // Has to be set before PayPalFormInit, because that call runs the window modally and the handler
  // does all the checking meanwhile. The label empties once the page has come, and only then is
  // Stop pressed.
  dialogs.onModal = [&](QDialog& d) {
    auto& w = dynamic_cast<web::Tpaypalform&>(d);
    EXPECT_EQ(w.Label1->text(), "Please wait, accessing Paypal Site...");
    EXPECT_TRUE(WaitFor([&] { return server.Requests(query) == 1 && w.Label1->text().isEmpty(); }));
    w.btnstop->click();
    EXPECT_EQ(w.Label1->text(), "Site Access Stopped");
    return 0;
  };
  // The three separators in a row leave two empty fields, in line with the empty return and
  // cancel_return of the query; "EUR" becomes the currency_code.
  t.PayPalFormInit(book::CutPayPal("me" + E7 + "Tea" + E7 + "1" + E7 + "2" + E7 + E7 + E7 + "EUR"), -1);
  book::Settings().paymentHost = host;
  EXPECT_EQ(dialogs.modalTitles, std::vector<QString>{"Paypal Form"});
}

}  // namespace

// Has a suite name of its own because GoogleTest does not let TEST and TEST_F share one, and it
// must run without the fixture, whose asker would replace the box under test.
TEST(ScriptInserterQuestion, ThePartsOfAPageAreNamedAsTheyStand) {
  // The real question box, as the reader sees it: "<HEAD>" and "</BODY>"
  // are words of the question, not markup that would cut it short.
  const QString question =
      "You inserted this script already into the <HEAD> section of the page.\r\n\r\nDo you want to continue "
      "to insert scripts into the other parts of your page?\r\nIf you select \"NO\", the page will not be modified.";
  QString shown;
  // Starts as AutoText, Qt's default for the box, so the final check passes only if the box was
  // seen and had been set to plain text.
  Qt::TextFormat format = Qt::AutoText;
  // Arranged beforehand, since Ask does not return until the box is answered. The text and format
  // are copied out because the box is gone by the time they are compared.
  testsupport::AnswerNextModal<QMessageBox>([&](QMessageBox& box) {
    shown = box.text();
    format = box.textFormat();
    box.done(QMessageBox::No);
  });
  EXPECT_FALSE(web::Ask(question));
  EXPECT_EQ(shown, question);
  EXPECT_EQ(format, Qt::PlainText);
}
