// The widgets' files as plain bytes: checklists, the quick form, the text
// input's lines and the animator's fields, each as a table of cases.
#include <gtest/gtest.h>

#include "base/streams.h"
#include "widgets/animatorparam.h"
#include "widgets/textfiles.h"

using namespace widgets;

// Each row is parsed once. Title and items are compared only where a list is expected, since a
// file with a title but no item line yields no value at all.
TEST(CheckListFile, ReadsAsTheFormatSays) {
  struct Case {
    const char* what;
    std::string bytes;
    bool isList;
    std::string title;
    std::vector<CheckItem> items;
  } cases[] = {
      {"flags and texts", "Packing\r\n1;Tent\r\n0;Stove\r\nx;Map\r\n", true, "Packing",
       {{true, "Tent"}, {false, "Stove"}, {false, "Map"}}},
      {"only the first ; separates", "T\r\n1;a;b\r\n", true, "T", {{true, "a;b"}}},
      {"a line without ; is an unticked item", "T\nwhole line\n", true, "T", {{false, "whole line"}}},
      {"LF line ends, no final break", "T\n1;x", true, "T", {{true, "x"}}},
      {"an empty item line", "T\r\n\r\n1;y\r\n", true, "T", {{false, ""}, {true, "y"}}},
      {"title only", "Only a title\r\n", false, "", {}},
      {"empty file", "", false, "", {}},
  };
  for (const auto& c : cases) {
    auto list = ParseCheckList(c.bytes);
    // A mismatch ends the whole test here, so the rows after it are not tried.
    ASSERT_EQ(list.has_value(), c.isList) << c.what;
    if (!list) continue;
    EXPECT_EQ(list->title, c.title) << c.what;
    EXPECT_EQ(list->items, c.items) << c.what;
  }
}

TEST(CheckListFile, WritesFlagsAndPrintsCrosses) {
  // Both texts hold a byte that is special elsewhere: the ; that ends the flag, and 0xE7, which
  // separates fields in the other formats. In a checklist item both are plain text.
  std::vector<CheckItem> items{{true, "a;b"}, {false, "c\xE7"}};
  std::string bytes = FormatCheckList("List", items);
  EXPECT_EQ(bytes, "List\r\n1;a;b\r\n0;c\xE7\r\n");
  // The result is dereferenced unchecked, which holds because two item lines were written; a lone
  // title would parse to no value.
  EXPECT_EQ(ParseCheckList(bytes)->items, items) << "a round trip keeps every item";
  // With no items only the title line is written, and such a file reads back as no list.
  EXPECT_EQ(FormatCheckList("NO LIST AVAILABLE!", {}), "NO LIST AVAILABLE!\r\n");
  // The print text differs from the file: LF instead of CRLF, blank lines around the title, a
  // two-space indent, and (X) or ( ) in place of 1 or 0.
  EXPECT_EQ(CheckListPrintText("List", items), "\n\n  List\n\n  (X)a;b\n  ( )c\xE7\n");
}

// The sixth field, index 5, is a memo of three lines. Its two CRLF pairs each shrink to one 0xE7,
// so the file still has one line per field, and parsing turns them back into CRLF.
TEST(QuickFormFile, MemoLineBreaksTravelAsTheSeparatorByte) {
  QuickForm fields{"one", "two\xE7", "", "four", "five", "line 1\r\nline 2\r\nline 3", "x"};
  std::string bytes = FormatQuickForm(fields);
  EXPECT_EQ(bytes, "one\r\ntwo\xE7\r\n\r\nfour\r\nfive\r\nline 1\xE7line 2\xE7line 3\r\nx\r\n");
  EXPECT_EQ(ParseQuickForm(bytes), fields) << "one-line fields keep a 0xE7 of their own";
  // A memo's own 0xE7 cannot be told from a stored line break: it comes back
  // as one, as the file format has always read.
  QuickForm memo{};
  // The literal is split because a, d and e are hex digits and would otherwise be taken into the
  // \x escape.
  memo[5] = "fa\xE7" "ade";
  EXPECT_EQ(ParseQuickForm(FormatQuickForm(memo))[5], "fa\r\nade");
  // A file of three lines fills the first three fields.
  QuickForm three = ParseQuickForm("a\r\nb\r\nc\r\n");
  EXPECT_EQ(three, (QuickForm{"a", "b", "c", "", "", "", ""}));
}

TEST(TextMeUser, FieldsOptionsAndTheLinesWritten) {
  // Six fields separated by 0xE7: question, text before, text after, file, colour and the options.
  // The options are separated by semicolons, each a name, a colon and a value.
  const std::string param =
      "Your name?\xE7" "Dear diary,\xE7" "The end.\xE7notes\\me.txt\xE7" "BLUE\xE7" "BEFORE:YES;AFTER:NO;CLIP:YES;FILE:ADD";
  TextMeUserParam p = CutTextMeUser(param);
  EXPECT_EQ(p.question, "Your name?");
  EXPECT_EQ(p.before, "Dear diary,");
  EXPECT_EQ(p.after, "The end.");
  // The folder part is still there after cutting, unlike the animator's names, which lose theirs.
  EXPECT_EQ(p.file, "notes\\me.txt");
  EXPECT_EQ(p.colour, "BLUE");
  EXPECT_TRUE(p.writeBefore);
  EXPECT_FALSE(p.writeAfter);
  EXPECT_TRUE(p.clip);
  EXPECT_TRUE(p.add);
  EXPECT_FALSE(CutTextMeUser("q\xE7" "b\xE7" "a\xE7" "f\xE7" "c\xE7" "BEFORE:YES;AFTER:YES;CLIP:YES;FILE:NEW").add);

  struct Case {
    bool before, after;
    std::string beforeText, afterText, answer, lines;
  } cases[] = {
      {true, true, "B", "A", "text", "B\r\ntext\r\nA\r\n"},
      {true, false, "", "A", "text", "text\r\n"},  // an empty text before writes no empty line
      {false, true, "B", "", "text", "text\r\n"},
      {false, false, "B", "A", "", "\r\n"},  // an empty answer still ends its line
  };
  for (const auto& c : cases) {
    // Only the two flags and the two texts are set, as the lines are built from these and the
    // answer. A text gets a line when its flag is on and it is not empty: in the second row the
    // flag before is on but the text is empty, so the answer comes first.
    TextMeUserParam q;
    q.writeBefore = c.before;
    q.writeAfter = c.after;
    q.before = c.beforeText;
    q.after = c.afterText;
    EXPECT_EQ(TextMeUserLines(q, c.answer), c.lines);
  }
}

// Seconds and count are read after the colon whatever stands before it, so SEC:3 and S:1 both
// work. The names follow the count.
TEST(AnimatorFields, ParsedAsTheActionGivesThem) {
  struct Case {
    const char* what;
    std::string param;
    bool fullScreen, center;
    int seconds;
    int64_t count;
    std::vector<std::string> names;
  } cases[] = {
      {"two pictures every 3 s at their own size", "NO\xE7" "CENTER:YES\xE7SEC:3\xE7" "COUNT:2\xE7" "a.jpg\xE7" "b.jpg",
       false, true, 3, 2, {"a.jpg", "b.jpg"}},
      {"full screen, folders dropped", "FULLSCREEN:YES\xE7NO\xE7S:1\xE7N:1\xE7pics\\one.jpg", true, false, 1, 1,
       {"one.jpg"}},
      {"seconds without a number", "\xE7\xE7S:soon\xE7N:1\xE7x.jpg", false, false, 5, 1, {"x.jpg"}},
      {"zero or negative seconds take the default", "\xE7\xE7S:0\xE7N:1\xE7x.jpg", false, false, 5, 1, {"x.jpg"}},
      {"", "\xE7\xE7S:-4\xE7N:1\xE7x.jpg", false, false, 5, 1, {"x.jpg"}},
      {"more names than the count", "\xE7\xE7S:2\xE7N:1\xE7x.jpg\xE7y.jpg", false, false, 2, 1, {"x.jpg"}},
      {"a count above the names given", "\xE7\xE7S:2\xE7N:4\xE7x.jpg", false, false, 2, 4, {"x.jpg"}},
      {"a count of millions allocates nothing", "\xE7\xE7S:2\xE7N:900000000\xE7x.jpg", false, false, 2, 900000000,
       {"x.jpg"}},
      {"count without a number", "\xE7\xE7S:2\xE7N:?\xE7" "a\xE7" "b", false, false, 2, 5, {"a", "b"}},
  };
  for (const auto& c : cases) {
    AnimatorParam p = CutAnimator(c.param);
    EXPECT_EQ(p.fullScreen, c.fullScreen) << c.what;
    EXPECT_EQ(p.center, c.center) << c.what;
    // Anything but a positive number gives 5 seconds: soon, 0 and -4 all do.
    EXPECT_EQ(p.seconds, c.seconds) << c.what;
    // The count is kept as given even when fewer names follow; without a number it becomes 5.
    EXPECT_EQ(p.count, c.count) << c.what;
    // The names kept are those given, cut off at the count: N:1 with two names keeps x.jpg, N:4
    // with one name still keeps just one.
    EXPECT_EQ(p.names, c.names) << c.what;
  }
  // Count 3 with a single name: indexes 1 and 2 lie within the count but have no stored name, and
  // NameAt has to answer for them.
  AnimatorParam p = CutAnimator("\xE7\xE7S:2\xE7N:3\xE7x.jpg");
  EXPECT_EQ(p.NameAt(0), "x.jpg");
  EXPECT_EQ(p.NameAt(2), "") << "the added names are empty";
}

TEST(ReplaceWholeFile, ReplacesOrLeavesTheOldFile) {
  // mkdtemp writes the real name over the X's, so this must be a writable array, not a pointer to
  // a literal.
  char folder[] = "/tmp/widgets-replace-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/list.ckl";
  ASSERT_TRUE(base::ReplaceWholeFile(path, "first"));
  // The second write meets an existing file and must replace its content, not add to it.
  ASSERT_TRUE(base::ReplaceWholeFile(path, "second"));
  std::string bytes;
  ASSERT_TRUE(base::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, "second");
  // A folder that does not exist: nothing written, a failure reported.
  EXPECT_FALSE(base::ReplaceWholeFile(std::string(folder) + "/none/list.ckl", "x"));
  std::string cleanup = std::string("rm -rf ") + folder;
  ASSERT_EQ(std::system(cleanup.c_str()), 0);
}
