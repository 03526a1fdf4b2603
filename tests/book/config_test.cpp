// Book configuration and the screen list as read from real archives.
#include <gtest/gtest.h>

#include "book/bookarchive.h"
#include "book/actions.h"
#include "book/config.h"
#include "platform/base/ZipArchive.h"
#include "support/bookbuilder.h"

using testsupport::BookBuilder;
using testsupport::TempDir;

namespace {
// Writes books with chosen settings files, reads them through the real archive code and compares
// the resulting TConfig. ReadConfig fills the general settings, while ReadPageList and
// ReadStartAction add the screens and the opening action to the same object in separate calls.
// Tests that need only the settings use Read; the others keep a Book alive, because its temporary
// directory holds the archive they go on reading.
const std::string kPassword = "pw";

// The directory must be declared before the archive: members are built in that order, and the
// archive's path comes from it. The zip itself is written only in the constructor's body, so the
// archive object exists before its file does.
struct Book {
  TempDir dir;
  book::BookArchive archive;
  explicit Book(const BookBuilder& b) : archive(dir.File("book.zip"), kPassword) {
    b.Build(dir.File("book.zip"), kPassword);
  }
};

// The book and its directory are gone when this returns, so the result may not depend on the file;
// the background audio is still read from it afterwards.
book::TConfig Read(const BookBuilder& b, bool* ok = nullptr, book::ConfigExtras* extras = nullptr) {
  Book book(b);
  book::TConfig c;
  book::ConfigExtras e;
  bool r = book::ReadConfig(book.archive, c, e);
  if (ok) *ok = r;
  if (extras) *extras = e;
  return c;
}
}  // namespace

TEST(Config, MissingSettingsIsTheOnlyFailure) {
  BookBuilder b;
  b.Add("pageorder.dat", "a.jpg\r\n");
  // Starts as the opposite of the expected value, so the check cannot pass unless the call sets
  // it.
  bool ok = true;
  Read(b, &ok);
  EXPECT_FALSE(ok);
}

TEST(Config, DefaultsWhenKeysAreMissing) {
  BookBuilder b;
  // An empty settings.dat still counts as present, so reading succeeds and the defaults stand.
  b.Add("settings.dat", "");
  bool ok = false;
  book::TConfig c = Read(b, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(c.Title.size, 24);
  EXPECT_EQ(c.SubTitle.size, 20);
  EXPECT_EQ(c.Copyright.name, "arial");
  EXPECT_TRUE(c.TransitionEffects);
  EXPECT_EQ(c.HotspotInactiveColor, 255);
  EXPECT_EQ(c.HotspotActiveColor, 0xFF0000);
  EXPECT_FALSE(c.BookAutoPlayBGAudio);
  EXPECT_FALSE(c.BGAudioStream);
}

TEST(Config, ParseRulesOfSettingsAndHotspots) {
  BookBuilder b;
  // Keys match in any case but only at the very start of a line, and the first match wins, so the
  // second line gives the title. Its spaces are kept. Switches are strict: "yes" does not turn one
  // on, and "false" does not turn TransitionEffects off.
  b.Add("settings.dat",
        " BookTitle=not me\r\n"
        "booktitle= My Book \r\n"
        "BookTitle=second\r\n"
        "BookAutoSlide=yes\r\n"
        "BookMatchAudio=YES\r\n"
        "BookAutoPlayBGAudio=YES\r\n"
        "BookSlideDelay=3\r\n"
        "TransitionEffects=false\r\n"
        "SizeTitle=abc\r\n"
        "NameCopyright=\r\n"
        "NameTitle=Liberation Serif\r\n"
        "BoldTitle=2\r\nItalicTitle=0\r\nUnderlineTitle=-1\r\n"
        "ColorSubTitle=255\r\n");
  b.Add("hotspot.cfg", "OutLine=YES\r\nInactive=\r\nActive=xyz\r\nToolTips=Yes\r\n");
  b.Add("br_bgaudio.ogg", "OggS");
  b.Add("exitupurl.txt", "ExitUpURL=http://127.0.0.1/up.htm\r\n");
  b.Add("adl.ini", "  http://127.0.0.1/ads.txt \r\n");
  book::ConfigExtras e;
  book::TConfig c = Read(b, nullptr, &e);
  EXPECT_EQ(c.BookTitle, " My Book ");
  EXPECT_FALSE(c.BookAutoSlide);
  EXPECT_TRUE(c.BookMatchAudio);
  EXPECT_TRUE(c.BookAutoPlayBGAudio);
  EXPECT_EQ(c.BookSlideDelay, 3);
  EXPECT_TRUE(c.TransitionEffects);
  // A value that is no number, or is empty, leaves the default, here and for the two hotspot
  // colours.
  EXPECT_EQ(c.Title.size, 24);
  EXPECT_EQ(c.Title.name, "Liberation Serif");
  EXPECT_EQ(c.Copyright.name, "arial");
  // A style number counts as set when it is not zero, so 2 and -1 both turn their style on.
  EXPECT_EQ(c.Title.style, (book::FontStyle{true, false, true}));
  EXPECT_EQ(c.SubTitle.color, 255);
  EXPECT_TRUE(c.HotspotOutLine);
  EXPECT_EQ(c.HotspotInactiveColor, 255);
  EXPECT_EQ(c.HotspotActiveColor, 0xFF0000);
  EXPECT_FALSE(c.HotspotToolTips);
  ASSERT_TRUE(c.BGAudioStream);
  EXPECT_EQ(c.BGAudioStream->Bytes(), "OggS");
  EXPECT_EQ(e.exitUpUrl, "http://127.0.0.1/up.htm");
  // The whole file is the value, without a key, and the blanks around it are trimmed, unlike those
  // of a title.
  EXPECT_EQ(c.AdListUrl, "http://127.0.0.1/ads.txt");

  BookBuilder off;
  off.Add("settings.dat", "TransitionEffects=FALSE\r\nBookAutoPlayBGAudio=YES\r\n");
  // A leading dollar sign marks a hexadecimal number, so $FF is 255.
  off.Add("hotspot.cfg", "Inactive=65280\r\nActive=$FF\r\n");
  c = Read(off);
  EXPECT_FALSE(c.TransitionEffects);
  EXPECT_FALSE(c.BookAutoPlayBGAudio);  // no background audio
  EXPECT_EQ(c.HotspotInactiveColor, 65280);
  EXPECT_EQ(c.HotspotActiveColor, 255);
}

TEST(Config, AdvertisementStepSeesTheOfflineList) {
  BookBuilder b;
  b.Add("settings.dat", "").Add("vorplank.tap", "auth=x\r\n");
  Book book(b);
  book::TConfig c;
  book::ConfigExtras e;
  std::string seen;
  bool had = false;
  // The step is called during ReadConfig with the text of vorplank.tap and a flag telling whether
  // the member was there; both are copied out to be checked after the call.
  book::ReadConfig(book.archive, c, e, [&](book::TConfig&, const std::string& list, bool has) {
    seen = list;
    had = has;
  });
  EXPECT_TRUE(had);
  EXPECT_EQ(seen, "auth=x\r\n");
}

TEST(PageList, PageOrderAndItsTitles) {
  BookBuilder b;
  b.Add("settings.dat", "")
      .Add("pageorder.dat", "intro.jpg\r\nmissing.jpg\r\nnotitle.jpg\r\n")
      .Add("intro.jpg", "j")
      .Add("intro.cfg", "TocEntry=Welcome\r\nGroup=Start\r\nPassword=secret\r\n")
      .Add("notitle.jpg", "j")
      .Add("notitle.cfg", "Group=Start\r\n");
  Book book(b);
  book::TConfig c;
  book::ReadPageList(book.archive, c);
  // The four lists run in parallel, one row per screen. A listed screen keeps its row even when
  // the archive lacks it, or later rows would slip against their names.
  EXPECT_EQ(c.PageNames, (base::StringList{"intro.jpg", "missing.jpg", "notitle.jpg"}));
  // Without a TocEntry, or without a .cfg at all, the title is the file's name less its extension.
  EXPECT_EQ(c.TocEntries, (base::StringList{"Welcome", "missing", "notitle"}));
  EXPECT_EQ(c.TocGroups, (base::StringList{"Start", "", "Start"}));
  EXPECT_EQ(c.PagePasswords, (base::StringList{"secret", "", ""}));
}

TEST(PageList, WithoutPageOrderEveryKzvInArchiveOrder) {
  BookBuilder b;
  b.Add("settings.dat", "")
      .Add("z.kzv", "j")
      .Add("z.cfg", "Group=G\r\n")  // no TocEntry: stays empty here
      .Add("a.kzv", "j")            // no .cfg: its name
      .Add("other.jpg", "j");
  Book book(b);
  book::TConfig c;
  book::ReadPageList(book.archive, c);
  // Archive order, not alphabetical, and other.jpg is left out because only .kzv members count as
  // screens here.
  EXPECT_EQ(c.PageNames, (base::StringList{"z.kzv", "a.kzv"}));
  EXPECT_EQ(c.TocEntries, (base::StringList{"", "a"}));
  EXPECT_EQ(c.TocGroups, (base::StringList{"G", ""}));
}

// A long book's screens are read in runs side by side: the table still comes
// out in reading order, and a screen whose settings cannot be read ends the
// reading with that screen's error, wherever it lies.
TEST(PageList, ALongBookReadsInOrderAndStopsAtADamagedScreen) {
  const int pages = 4500;
  BookBuilder b;
  std::string order;
  b.Add("settings.dat", "");
  for (int i = 0; i < pages; ++i) {
    const std::string n = 's' + std::to_string(i);
    order += n + ".jpg\r\n";
    // Three different cycles make a shifted row show up. Screen 10 has a .cfg with T10, G3 and
    // p10; screen 5 has none, since 5 % 3 is 2, so its title is s5 and its password empty although
    // 5 divides by 5.
    if (i % 3 != 2) b.Add(n + ".cfg", "TocEntry=T" + std::to_string(i) + "\r\nGroup=G" + std::to_string(i % 7) +
                                            (i % 5 == 0 ? "\r\nPassword=p" + std::to_string(i) : std::string()) + "\r\n");
  }
  b.Add("pageorder.dat", order);
  Book book(b);
  book::TConfig c;
  book::ReadPageList(book.archive, c);
  ASSERT_EQ(c.PageNames.size(), static_cast<size_t>(pages));
  ASSERT_EQ(c.TocEntries.size(), c.PageNames.size());
  for (int i = 0; i < pages; ++i) {
    const size_t k = static_cast<size_t>(i);
    // Must repeat the condition used when the book was built.
    const bool has = i % 3 != 2;
    ASSERT_EQ(c.TocEntries[k], has ? 'T' + std::to_string(i) : 's' + std::to_string(i)) << i;
    ASSERT_EQ(c.TocGroups[k], has ? 'G' + std::to_string(i % 7) : "") << i;
    ASSERT_EQ(c.PagePasswords[k], has && i % 5 == 0 ? 'p' + std::to_string(i) : "") << i;
  }

  // Damage two screens' settings far apart (in different runs): the error
  // names the earlier screen, as reading them one by one would.
  std::string zip;
  base::ReadWholeFile(book.dir.File("book.zip"), zip);
  // Both numbers leave 1 when divided by 3, so both screens do have a .cfg. The later one is
  // damaged first, which shows that the order of damage plays no part.
  for (const char* name : {"s4000.cfg", "s1501.cfg"}) {
    const auto m = testsupport::FindMember(zip, name);
    ASSERT_TRUE(m.found) << name;
    // The high byte of the CRC is left alone because the password check may use it; the member
    // then fails for its content, not for its password.
    zip[m.central + 16] = static_cast<char>(zip[m.central + 16] ^ 1);  // the CRC's low byte
  }
  base::WriteWholeFile(book.dir.File("book.zip"), zip);
  try {
    // The same archive object is used again, so it has to read the rewritten file and not what it
    // saw before.
    book::ReadPageList(book.archive, c);
    FAIL() << "a damaged screen was read";
  } catch (const platform::ArchiveError& e) {
    EXPECT_NE(std::string(e.what()).find("s1501.cfg"), std::string::npos) << e.what();
  }
}

TEST(PageList, StartActionAndAudioPresence) {
  BookBuilder b;
  b.Add("settings.dat", "").Add("startaction.act", "  BEGINCLICK:PAGE=b.jpg:ENDCLICK \r\n");
  Book book(b);
  book::TConfig c;
  book::ReadStartAction(book.archive, c);
  // Blanks and the line end around the action are trimmed.
  EXPECT_EQ(c.StartAction, "BEGINCLICK:PAGE=b.jpg:ENDCLICK");
  EXPECT_FALSE(book::ReadBookHasAudio(book.archive));

  BookBuilder a;
  a.Add("settings.dat", "").Add("page.OGG", "x");
  Book withAudio(a);
  // The extension counts in capitals too.
  EXPECT_TRUE(book::ReadBookHasAudio(withAudio.archive));
  c.StartAction = "kept";
  book::ReadStartAction(withAudio.archive, c);
  // Without a startaction.act the field is left as it was, not cleared.
  EXPECT_EQ(c.StartAction, "kept");
}

TEST(Config, ValuesAreCappedCaptionsCutAndNamesDropped) {
  const std::string huge(100000, 'v');
  BookBuilder b;
  b.Add("settings.dat", "BookTitle=" + huge + "\r\nBookSubTitle=Short\r\nBookCopyright=" + huge +
                            "\r\nBookMainBannerUrl=http://x/" + huge + "\r\nNameTitle=" + huge +
                            "\r\nBookPassword=" + huge + "\r\n")
      .Add("adl.ini", "http://ads/" + huge)
      .Add("exitupurl.txt", "ExitUpURL=http://up/" + huge + "\r\n")
      .Add("pageorder.dat", "a.kzv\r\n")
      .Add("a.cfg", "TocEntry=" + huge + "\r\nGroup=" + huge + "\r\n")
      .Add("startaction.act", "BEGINCLICK:TEXT=" + std::string(book::kMaxActionLineBytes, 't') + ":ENDCLICK");
  Book book(b);
  book::TConfig c;
  book::ConfigExtras e;
  ASSERT_TRUE(book::ReadConfig(book.archive, c, e));
  // Too long a caption is cut to the limit, while too long an address or font name is dropped
  // whole: the addresses become empty and the font falls back to arial.
  EXPECT_EQ(c.BookTitle, std::string(book::kMaxCaptionBytes, 'v'));
  EXPECT_EQ(c.BookSubTitle, "Short");
  EXPECT_EQ(c.BookCopyright.size(), book::kMaxCaptionBytes);
  EXPECT_EQ(c.BookPassword, huge);  // compared, never shown
  EXPECT_EQ(c.BookMainBannerUrl, "");
  EXPECT_EQ(c.Title.name, "arial");
  EXPECT_EQ(c.AdListUrl, "");
  EXPECT_EQ(e.exitUpUrl, "");
  book::ReadPageList(book.archive, c);
  EXPECT_EQ(c.TocEntries, base::StringList{std::string(book::kMaxCaptionBytes, 'v')});
  EXPECT_EQ(c.TocGroups, base::StringList{std::string(book::kMaxCaptionBytes, 'v')});
  c.StartAction.clear();
  book::ReadStartAction(book.archive, c);
  // The wrapping adds 25 bytes to a text that already fills the limit, so the line is too long and
  // is dropped whole, not cut.
  EXPECT_EQ(c.StartAction, "");
}
