// The two audio playlists over a real book of sox tones: rows and durations
// read without playing, playing through in order, unticked rows skipped,
// pause holding the list, Up and Down with their messages, and entries that
// cannot play passed over.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <map>
#include <QTreeWidget>

#include "base/streams.h"
#include "book/bookarchive.h"
#include "media/multiaudio.h"
#include "media/usermultiaudio.h"
#include "support/bookbuilder.h"
#include "support/loopback_http.h"
#include "support/qt/eventwait.h"
#include "support/qt/recording_dialogs.h"

using testsupport::WaitFor;

namespace {

// Plays real audio through the two playlist windows and checks their rows, buttons, messages and
// network connections. The fixture makes tones with sox, packs them with two list files into a
// book, and hands the windows a context pointing at that book. FormInit must load a list before
// its buttons are pressed; the tests then call the click handlers directly and wait for playback
// to move on. Tests about servers or long lists build a further book of their own.
std::string Tone(const testsupport::TempDir& dir, const std::string& name, double seconds, int hz, int rate = 22050) {
  std::string path = dir.File(name);
  // An empty string stands for a failed sox run. On success the file also stays in the directory,
  // where later tests read one.ogg again for their own books.
  if (testsupport::Run({"sox", "-n", "-r", std::to_string(rate), "-c", "1", path, "synth", std::to_string(seconds), "sine",
                        std::to_string(hz)}) != 0)
    return {};
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

// The context holds a pointer to the archive member, so both live in the fixture and outlast the
// windows that a test creates.
class Playlists : public ::testing::Test {
 protected:
  void SetUp() override {
    // Audio is started before any window exists; if that fails, the test body does not run.
    ASSERT_TRUE(platform::AudioInit());
    testsupport::BookBuilder b;
    for (auto [name, hz] : {std::pair{"one.ogg", 440}, {"two.ogg", 550}, {"three.ogg", 660}}) {
      std::string ogg = Tone(dir, name, 0.6, hz);
      ASSERT_FALSE(ogg.empty());
      b.Add(name, ogg);
    }
    b.Add("long.ogg", Tone(dir, "long.ogg", 205.4, 100, 4000));
    // The folder parts name nothing in the book, where the tones lie at the top level; an entry is
    // found by its file name. The lists also hold a missing member and a URL, which give the
    // passing-over tests something that cannot play.
    b.Add("tones.txt", "sounds\\one.ogg\r\nmissing.ogg\r\ntwo.ogg\nthree.ogg\r\nHTTP://127.0.0.1:9/x.ogg\n");
    b.Add("mixed.txt", "long.ogg\nsub/one.ogg\nhttp://127.0.0.1:9/y.ogg\nnot-in-book.ogg\n");
    b.Build(dir.File("book.zip"), "pw");
    archive = book::BookArchive(dir.File("book.zip"), "pw");
    context = ui::WindowContext{nullptr, nullptr, &archive};
  }

  // The captions in the order they started playing, until the list stops.
  static std::vector<std::string> PlayThrough(media::PlaylistForm& w) {
    // Polls until Play is enabled again, the sign that the list has stopped. A caption is added
    // only when it differs from the last one, so equal neighbours would count once. If the wait
    // runs out, the captions collected so far are returned and the caller's comparison shows the
    // gap.
    std::vector<std::string> order;
    w.btnplayClick();
    WaitFor([&] {
      if (!w.Playing().empty() && (order.empty() || order.back() != w.Playing())) order.push_back(w.Playing());
      return w.btnplay->isEnabled();
    });
    return order;
  }

  static QStringList Column(const QTreeWidget* lv, int c) {
    QStringList out;
    for (int i = 0; i < lv->topLevelItemCount(); ++i) out << lv->topLevelItem(i)->text(c);
    return out;
  }

  testsupport::TempDir dir;
  book::BookArchive archive;
  ui::WindowContext context;
};

TEST_F(Playlists, RowsAndDurationsAreReadWithoutPlaying) {
  media::Tmultiaudiofrm w(context);
  w.FormInit("lists\\mixed.txt", 4);
  EXPECT_EQ(w.windowTitle(), "Playlist mixed");
  EXPECT_EQ(Column(w.lv, 0), QStringList({"long.ogg", "one.ogg", "http://127.0.0.1:9/y.ogg", "not-in-book.ogg"}));
  // Durations are rounded to whole seconds: 205.4 shows as 3 minutes 25 and the 0.6 second tone as
  // 1. A URL is not measured and shows N/A, while a member missing from the book shows zero.
  EXPECT_EQ(Column(w.lv, 1), QStringList({"00:03 25", "00:00 01", "N/A", "00:00 00"}));
  EXPECT_EQ(w.lv->currentItem(), w.lv->topLevelItem(0));
  EXPECT_TRUE(w.btnplay->isEnabled());
  EXPECT_FALSE(w.btnstop->isEnabled());
  // No stream exists yet, so the durations did not come from playback.
  EXPECT_EQ(w.Stream(), nullptr);

  media::Tmultiaudiofrm tones(context);
  tones.FormInit("tones.txt", -1);
  EXPECT_EQ(Column(tones.lv, 1).last(), "N/A") << "a capital scheme is a URL too";

  media::Tmultiaudiofrm none(context);
  none.FormInit("absent.txt", -1);
  EXPECT_EQ(none.lv->topLevelItemCount(), 0);
  // Play on an empty list has no row to start from and must leave the window without a stream.
  none.btnplayClick();
  EXPECT_EQ(none.Stream(), nullptr);
}

TEST_F(Playlists, FixedListPlaysFromTheSelectedRowToTheEndPassingOverWhatCannotPlay) {
  media::Tmultiaudiofrm w(context);
  w.FormInit("tones.txt", -1);
  auto order = PlayThrough(w);
  // The missing member and the unreachable URL are still announced through Playing() in their
  // turn, so they appear in the order although they make no sound.
  EXPECT_EQ(order, (std::vector<std::string>{"one.ogg", "missing.ogg", "two.ogg", "three.ogg",
                                             "HTTP://127.0.0.1:9/x.ogg"}));
  EXPECT_TRUE(w.lv->isEnabled());
  EXPECT_EQ(w.Stream(), nullptr);

  // Starting at row 3 gives only rows 3 and 4: the list runs to its end and does not wrap round to
  // the top.
  w.lv->setCurrentItem(w.lv->topLevelItem(3));
  EXPECT_EQ(PlayThrough(w), (std::vector<std::string>{"three.ogg", "HTTP://127.0.0.1:9/x.ogg"}));
}

TEST_F(Playlists, TickedListSkipsUntickedRowsAndPauseHoldsIt) {
  testsupport::RecordingDialogs dialogs;
  media::Tusermultiaudiofrm w(context);
  // The parameter carries the list's name and, after the 0xE7 separator, the panel colour.
  w.FormInit("tones.txt\xE7YELLOW", 2);
  EXPECT_EQ(w.bgpanel->palette().color(QPalette::Window), QColor(Qt::yellow));
  for (int i : {1, 3, 4}) w.lv->topLevelItem(i)->setCheckState(0, Qt::Unchecked);  // missing, three, the URL
  // Starting on an unticked row walks forward to the first ticked one.
  w.lv->setCurrentItem(w.lv->topLevelItem(1));
  // Rows 0 and 2 are still ticked, but the start is row 1, so only row 2 plays.
  EXPECT_EQ(PlayThrough(w), (std::vector<std::string>{"two.ogg"}));
  EXPECT_EQ(w.Label1->text(), "");
  EXPECT_EQ(w.progress->value(), 0);
  EXPECT_TRUE(w.btnup->isEnabled());

  w.lv->setCurrentItem(w.lv->topLevelItem(0));
  w.btnplayClick();
  EXPECT_EQ(w.Label1->text(), "Playing one.ogg");
  // Moving rows is blocked while the list plays; the check above found Up enabled once it had
  // stopped.
  EXPECT_FALSE(w.btnup->isEnabled());
  // Waits for real progress, so that the pause meets a tone already under way.
  ASSERT_TRUE(WaitFor([&] { return w.progress->value() > 0; }));
  w.btnpauseClick();
  EXPECT_EQ(w.Label1->text(), "Playback paused");
  EXPECT_TRUE(w.btnresume->isEnabled());
  testsupport::RunEventsFor(1200);  // longer than the tone: a paused entry does not advance
  EXPECT_EQ(w.Playing(), "one.ogg");
  w.btnresumeClick();
  EXPECT_EQ(w.Label1->text(), "Playing one.ogg");
  // Once resumed, the tone ends and the list steps over the unticked row 1 to reach two.ogg.
  ASSERT_TRUE(WaitFor([&] { return w.Playing() == "two.ogg"; }));
  w.btnstopClick();
  EXPECT_TRUE(w.btnplay->isEnabled());
  EXPECT_FALSE(w.btnpause->isEnabled());
  EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Playlists, UpAndDownMoveTheRowWithItsTickOrSayWhyNot) {
  testsupport::RecordingDialogs dialogs;
  media::Tusermultiaudiofrm w(context);
  // Nothing follows the separator here, so the colour field is empty.
  w.FormInit("mixed.txt\xE7", -1);
  w.lv->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  w.btnupClick();
  EXPECT_EQ(dialogs.LastText(), "The audio file is already at the top of the list.");
  // Rows 0 and 1 change places with their caption, duration and tick, and the selection follows
  // the moved row to index 1. Pressing Down again would therefore move the same entry further.
  w.btndownClick();
  EXPECT_EQ(Column(w.lv, 0).mid(0, 2), QStringList({"one.ogg", "long.ogg"}));
  EXPECT_EQ(Column(w.lv, 1).mid(0, 2), QStringList({"00:00 01", "00:03 25"}));
  EXPECT_EQ(w.lv->topLevelItem(1)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(w.lv->topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(w.lv->currentItem(), w.lv->topLevelItem(1));
  w.lv->setCurrentItem(w.lv->topLevelItem(3));
  w.btndownClick();
  EXPECT_EQ(dialogs.LastText(), "The audio file is already at the bottom of the list.");
  w.lv->setCurrentItem(nullptr);
  w.btnupClick();
  EXPECT_EQ(dialogs.LastText(), "No audio file selected.");
  // Three refusals give three boxes; the move that succeeded showed none.
  EXPECT_EQ(dialogs.boxes.size(), 3u);
  EXPECT_EQ(dialogs.boxes[0].kind, platform::BoxKind::Information);
}

TEST_F(Playlists, AUrlThatNeverAnswersIsPassedOverAfterTheStallTime) {
  testsupport::LoopbackHttpServer server;
  // The server takes the request but sends no headers, so the entry neither plays nor fails by
  // itself. Only the stall time can move the list on.
  server.SetPage("/never.ogg", testsupport::HttpPage(200, "x", testsupport::HttpPage::Mode::StallBeforeHeaders));
  std::string one;
  ASSERT_TRUE(base::ReadWholeFile(dir.File("one.ogg"), one));
  testsupport::BookBuilder().Add("net.txt", server.Url("/never.ogg") + "\r\none.ogg\r\n").Add("one.ogg", one).Build(
      dir.File("net.zip"), "");
  book::BookArchive net(dir.File("net.zip"), "");
  media::Tmultiaudiofrm w(ui::WindowContext{nullptr, nullptr, &net});
  // Set before playback starts, and read again below as the least time that the run may take.
  w.stallMs = 1500;
  w.FormInit("net.txt", -1);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(PlayThrough(w), (std::vector<std::string>{server.Url("/never.ogg"), "one.ogg"}));
  EXPECT_GE(clock.elapsed(), w.stallMs) << "the silent entry was not given its stall time";
}

// Live streams (bodies that never end) as rows: Stop, a move to the next
// row and closing the window each leave no connection open at the server.
TEST_F(Playlists, LeftLiveStreamsCloseTheirConnections) {
  testsupport::LoopbackHttpServer server;
  std::string one;
  ASSERT_TRUE(base::ReadWholeFile(dir.File("one.ogg"), one));
  for (const char* path : {"/a.ogg", "/b.ogg"})
    server.SetPage(path, testsupport::DripPage(testsupport::HttpPage::Mode::DripBody, 4096, 5, 200, one));
  testsupport::BookBuilder().Add("live.txt", server.Url("/a.ogg") + "\r\n" + server.Url("/b.ogg") + "\r\n").Build(
      dir.File("live.zip"), "");
  book::BookArchive live(dir.File("live.zip"), "");
  // Counts both streams together, so zero means that nothing is left open on either address.
  auto open = [&] { return server.OpenConnections("/a.ogg") + server.OpenConnections("/b.ogg"); };
  {
    media::Tmultiaudiofrm w(ui::WindowContext{nullptr, nullptr, &live});
    w.FormInit("live.txt", -1);
    w.btnplayClick();
    ASSERT_TRUE(WaitFor([&] { return w.Stream() && w.Stream()->Position() > 200; }));
    w.btnstopClick();
    // The server may notice a closed connection a little later, hence a wait instead of a direct
    // check.
    EXPECT_TRUE(WaitFor([&] { return open() == 0; }));
    // Playing the second row lets go of the first.
    w.btnplayClick();
    ASSERT_TRUE(WaitFor([&] { return server.OpenConnections("/a.ogg") == 1; }));
    w.lv->setCurrentItem(w.lv->topLevelItem(1));
    // The list is enabled by hand and Play is called again without a Stop, so starting the second
    // row must itself release the first.
    w.lv->setEnabled(true);
    w.btnplayClick();
    ASSERT_TRUE(WaitFor([&] { return w.Stream() && w.Stream()->Position() > 200; }));
    EXPECT_TRUE(WaitFor([&] { return server.OpenConnections("/a.ogg") == 0; }));
    EXPECT_EQ(server.OpenConnections("/b.ogg"), 1);
    // Closes the window while the second stream is still running. The count is checked after the
    // block, when the window has been destroyed as well.
    w.reject();
  }
  EXPECT_TRUE(WaitFor([&] { return open() == 0; }));
}

// URL entries served by plain web servers (byte ranges honoured, ignored,
// refused; no length): each one plays in its turn, none is passed over.
TEST_F(Playlists, UrlEntriesPlayHoweverAPlainServerServesThem) {
  testsupport::LoopbackHttpServer server;
  std::string one;
  ASSERT_TRUE(base::ReadWholeFile(dir.File("one.ogg"), one));
  std::string list;
  std::vector<std::string> urls;
  int n = 0;
  for (const auto& served : testsupport::PlainFileServers(one, "audio/ogg")) {
    // Every kind of server gets its own numbered address. A URL's caption is its full text, so the
    // addresses kept here also serve as keys for the positions below.
    const std::string path = "/" + std::to_string(++n) + ".ogg";
    server.SetPage(path, served.page);
    urls.push_back(server.Url(path));
    list += urls.back() + "\r\n";
  }
  testsupport::BookBuilder().Add("net.txt", list).Build(dir.File("net.zip"), "");
  book::BookArchive net(dir.File("net.zip"), "");
  media::Tmultiaudiofrm w(ui::WindowContext{nullptr, nullptr, &net});
  w.FormInit("net.txt", -1);
  std::map<std::string, int64_t> reached;  // the furthest position of each entry
  w.btnplayClick();
  ASSERT_TRUE(WaitFor(
      [&] {
        // Keeps the highest position seen for each caption. Between entries there may be no stream
        // or no caption, and such moments are skipped.
        if (w.Stream() && !w.Playing().empty())
          reached[w.Playing()] = std::max(reached[w.Playing()], w.Stream()->Position());
        return w.btnplay->isEnabled();
      },
      60000));
  // An entry that never played has no position yet; the lookup then yields 0 and the check fails
  // for it.
  for (const std::string& url : urls) EXPECT_GT(reached[url], 200) << url;
}

TEST_F(Playlists, TenThousandLinesLoad) {
  std::string text;
  // Odd rows name the same member and even rows are URLs, with a different line ending for each
  // kind.
  for (int i = 0; i < 10000; ++i) text += (i % 2 ? "one.ogg\r\n" : "http://127.0.0.1:9/" + std::to_string(i) + "\n");
  testsupport::BookBuilder().Add("big.txt", text).Add("one.ogg", Tone(dir, "o.ogg", 0.3, 300)).Build(
      dir.File("big.zip"), "");
  book::BookArchive big(dir.File("big.zip"), "");
  media::Tusermultiaudiofrm w(ui::WindowContext{nullptr, nullptr, &big});
  w.FormInit("big.txt\xE7", 0);
  EXPECT_EQ(w.lv->topLevelItemCount(), 10000);
  // Row 9999 is odd, so it is the 0.3 second tone, which rounds down to zero seconds; a URL row
  // would show N/A.
  EXPECT_EQ(w.lv->topLevelItem(9999)->text(1), "00:00 00");
}

}  // namespace
