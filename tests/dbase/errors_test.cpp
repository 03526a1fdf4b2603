// Error texts, recording and dispatch.
#include "support.h"

namespace dbase::test {
namespace {

// A code's full text is "Error # ", the number and the message in parentheses, while code 0 gives
// an empty text. Codes 1203, 1250 and 1299 stand for a range that shares one message.
TEST(ErrorTexts, CodesRangesAndGaps) {
  struct Case {
    uint16_t code;
    const char* text;
  } cases[] = {
      {0, ""},
      {2, "Error # 2 (File not found)"},
      {101, "Error # 101 (Disk write error (probable cause: Disk Full).)"},
      {162, "Error # 162 (File sharing violation)"},
      {212, "Error # 212 (Request beyond range)"},
      {227, "Error # 227 (Insufficient disk space )"},
      {1103, "Error # 1103 (Invalid Operation )"},
      {1203, "Error # 1203 (Network Error)"},
      {1250, "Error # 1250 (Network Error)"},
      {1299, "Error # 1299 (Network Error)"},
      {1300, "Error # 1300 (File format not supported)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorCodeText(c.code), c.text) << c.code;
  // These codes lie between or beyond the defined ones, so a table lookup must not fall through to
  // a neighbour's text.
  for (uint16_t gap : {7, 37, 49, 61, 99, 107, 149, 163, 199, 232, 238, 244, 253, 255, 265, 267, 1002, 1006,
                       1020, 1104, 1301, 65535})
    EXPECT_EQ(ErrorMessage(gap), "Undefined error") << gap;
}

TEST(ErrorTexts, EveryListedCodeHasItsOwnText) {
  int defined = 0;
  // The shared network range is left out of the count, or its 97 codes would swamp it. Adding or
  // removing a message changes the total expected below.
  for (int code = 1; code < 1400; ++code)
    if (ErrorMessage(uint16_t(code)) != "Undefined error" && (code < 1203 || code > 1299)) ++defined;
  EXPECT_EQ(defined, 121);
}

struct ErrorState : EngineFixture {};

// LastErrorText is asked first on purpose: with code 0 it returns nothing and leaves the detail
// for TakeErrorDetail.
TEST_F(ErrorState, CodeZeroStoresDetailButShowsNothing) {
  engine.SetError(0, "quiet");
  EXPECT_TRUE(gui.halts.empty());
  EXPECT_EQ(engine.LastErrorText(), "");
  EXPECT_EQ(engine.TakeErrorDetail(), "quiet");
}

TEST_F(ErrorState, DispatchShowsHaltBoxAndKeepsRunning) {
  engine.SetError(2, "Failure to open /data/NOTES.DBF [USE/OpenDbf]");
  ASSERT_EQ(gui.halts.size(), 1u);
  // The recorded entry is the box's caption and its text joined by '|'.
  EXPECT_EQ(gui.halts[0], "Program halted.|Error # 2 (File not found)\r\nFailure to open /data/NOTES.DBF [USE/OpenDbf]");
  EXPECT_EQ(engine.ErrorCode(), 2);
  EXPECT_FALSE(engine.Halting());
  // The dispatch took the detail: nothing is left to read out.
  EXPECT_EQ(engine.LastErrorText(), "");
}

TEST_F(ErrorState, LongTextIsCutTo255InTheBox) {
  engine.SetError(212, std::string(400, 'x'));
  ASSERT_EQ(gui.halts.size(), 1u);
  // The limit covers heading and detail together but not the caption. The heading and line break
  // take 36 characters, which leaves room for 219 of the 400.
  EXPECT_EQ(gui.halts[0].size(), std::string("Program halted.|").size() + 255);
}

TEST_F(ErrorState, LastErrorTextOnceWhenNotDispatched) {
  bool previous = engine.SetDispatchErrors(false);
  EXPECT_TRUE(previous);
  engine.SetError(212, "Invalid record number = 9 [GO]");
  EXPECT_TRUE(gui.halts.empty());
  EXPECT_EQ(engine.LastErrorText(), "Error # 212 (Request beyond range)\r\nInvalid record number = 9 [GO]");
  // Reading the text consumes it, but the code stays set.
  EXPECT_EQ(engine.LastErrorText(), "");
  EXPECT_EQ(engine.ErrorCode(), 212);
}

TEST_F(ErrorState, ExceptionModeRaisesWithFullText) {
  engine.SetRaiseErrors(true);
  try {
    engine.SetError(215, "No database in use [GO]  WorkArea = 1");
    // Reached only if SetError returns instead of throwing.
    FAIL() << "no exception";
  } catch (const EDevivError& e) {
    EXPECT_STREQ(e.what(), "Error # 215 (No database in use)\r\nNo database in use [GO]  WorkArea = 1");
  }
  EXPECT_TRUE(gui.halts.empty());
}

// A GUI whose box calls back into the engine, as a message loop may.
struct ReentrantGui : EngineGui {
  Engine* engine = nullptr;
  int shown = 0;
  void ShowHalt(const std::string&, const std::string&) override {
    ++shown;
    // Raises a second error while the first box is still open. If the engine dispatched it,
    // ShowHalt would call itself without end.
    engine->SetError(5, "from inside the box");
  }
  void ShowNotice(const std::string&) override {}
};

TEST(ErrorDispatch, SecondDispatchWhileBoxIsOpenDoesNothing) {
  ReentrantGui gui;
  FixedClock clock{CivilTime{2026, 1, 1}};
  Engine engine(gui, clock, Locale{});
  // Must be set before the first error, because ShowHalt uses the pointer. The GUI is declared
  // before the engine and so outlives it.
  gui.engine = &engine;
  engine.SetError(2, "first");
  EXPECT_EQ(gui.shown, 1);
}

TEST_F(ErrorState, NoticeIsConvertedFromOem) {
  engine.ShowNotice("Lock failed [\x82t\x82]");  // OEM 0x82 is e-acute
  // In the literals the hex escapes end at 't', which is not a hex digit; a letter from a to f
  // there would be read into the escape.
  ASSERT_EQ(gui.notices.size(), 1u);
  EXPECT_EQ(gui.notices[0], "Lock failed [\xE9t\xE9]");
}

}  // namespace
}  // namespace dbase::test
