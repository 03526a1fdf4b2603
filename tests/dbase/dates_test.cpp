// Date settings, the century rule and the date functions.
#include "dbase/timedate.h"

#include "support.h"

namespace dbase::test {
namespace {

// The default base of 1956 matches a clock in 2026, since the tests take the base as the year less
// 70. Two-digit years from 56 up then fall in the 1900s and 00 to 55 in the 2000s.
Dates MakeDates(int type, bool four, int base = 1956) {
  Dates d;
  d.SetDateType(type);
  d.SetFourDigitYears(four);
  d.SetCenturyBase(base);
  return d;
}

// The locale's format and separator only select a date type and the year width. The published
// picture and separator then come from that type, so "yyyy-MM-dd" with '-' selects type 1 and is
// published as "yyyy.MM.dd" with '.'.
TEST(Dates, LocaleGivesTypeAndPublishedPicture) {
  struct Case {
    const char* format;
    char sep;
    int type;
    bool four;
    const char* picture;
    char published;
  } cases[] = {
      {"d/M/yyyy", '/', 2, true, "dd/MM/yyyy", '/'},
      {"yyyy-MM-dd", '-', 1, true, "yyyy.MM.dd", '.'},
      {"M/d/yy", '/', 0, false, "MM/dd/yy", '/'},
      {"dd-MM-yyyy", '-', 3, true, "dd-MM-yyyy", '-'},
      {"dd.MM.yyyy", '.', 5, true, "dd.MM.yyyy", '.'},
  };
  for (const auto& c : cases) {
    SilentGui gui;
    // The year matters here: 2026 less 70 is the century base of 1956 checked at the end of the
    // loop.
    FixedClock clock{CivilTime{2026, 3, 1}};
    Engine engine(gui, clock, Locale{c.format, c.sep, '.'});
    EXPECT_EQ(engine.dates.DateType(), c.type) << c.format;
    EXPECT_EQ(engine.dates.FourDigitYears(), c.four) << c.format;
    EXPECT_EQ(engine.dates.ShortDateFormat(), c.picture) << c.format;
    EXPECT_EQ(engine.dates.DateSeparator(), c.published) << c.format;
    EXPECT_EQ(engine.dates.CenturyBase(), 1956);
  }
}

// A two-digit year below the last two digits of the base belongs to the century after the base's
// own. With base 2010, "05" is below 10 and gives 2100, while "12" stays in 2000.
TEST(Dates, CenturyRuleFollowsTheClock) {
  Dates d = MakeDates(0, true, 2026 - 70);
  EXPECT_EQ(d.CenturyOfYear("05"), 2000);
  EXPECT_EQ(d.CenturyOfYear("55"), 2000);
  EXPECT_EQ(d.CenturyOfYear("56"), 1900);
  EXPECT_EQ(d.CenturyOfYear("57"), 1900);
  Dates later = MakeDates(0, true, 2080 - 70);
  EXPECT_EQ(later.CenturyOfYear("05"), 2100);
  EXPECT_EQ(later.CenturyOfYear("12"), 2000);
  EXPECT_EQ(later.ExpandYear("05"), "2105");
}

// ValidDate both judges and rewrites its argument. A valid date is padded and its year brought to
// the set width, so "1.2.26" becomes "01.02.2026"; a refused one keeps its text. A blank date
// counts as valid, and 29/02/00 passes because the year expands to 2000, a leap year.
TEST(Dates, ValidDateTable) {
  struct Case {
    int type;
    bool four;
    const char* in;
    bool valid;
    const char* out;
  } cases[] = {
      {5, true, "1.2.26", true, "01.02.2026"},
      {5, false, "01.02.2026", true, "01.02.26"},
      {2, true, "29/02/2023", false, "29/02/2023"},
      {2, true, "29/02/2024", true, "29/02/2024"},
      {2, true, "31/04/2024", false, "31/04/2024"},
      {2, true, "00/01/2024", false, "00/01/2024"},
      {2, true, "29/02/00", true, "29/02/2000"},
      {0, true, "12/31/1999", true, "12/31/1999"},
      {0, true, "13/01/1999", false, "13/01/1999"},
      {0, true, "  /  /    ", true, "  /  /    "},
      {5, false, "  .  .  ", true, "  .  .  "},
      {1, true, "2026.1.5", true, "2026.01.05"},
      {3, true, "5-1-2026", true, "05-01-2026"},
      {0, true, "ab/cd/efgh", false, "ab/cd/efgh"},
      {0, true, "20260101", false, "20260101"},
  };
  for (const auto& c : cases) {
    Dates d = MakeDates(c.type, c.four);
    // A modifiable copy is needed because the call changes the text in place.
    std::string text = c.in;
    EXPECT_EQ(d.ValidDate(text), c.valid) << c.type << " " << c.in;
    EXPECT_EQ(text, c.out) << c.type << " " << c.in;
  }
}

TEST(Dates, TypeAboveEightIsZero) {
  Dates d = MakeDates(9, true);
  EXPECT_EQ(d.DateType(), 0);
  EXPECT_EQ(d.EmptyDatePicture(), "  /  /    ");
  EXPECT_EQ(d.ShortDateFormat(), "MM/dd/yyyy");
}

TEST(Dates, EmptyPictures) {
  EXPECT_EQ(MakeDates(0, true).EmptyDatePicture(), "  /  /    ");
  EXPECT_EQ(MakeDates(5, false).EmptyDatePicture(), "  .  .  ");
  EXPECT_EQ(MakeDates(1, true).EmptyDatePicture(), "    .  .  ");
  EXPECT_EQ(MakeDates(3, false).EmptyDatePicture(), "  -  -  ");
}

// Values count days with 1 January 1900 as day 2. A blank date and an impossible one such as
// 31/02/2026 both give 0, so zero alone can't tell them apart.
TEST(Dates, DateTimeValues) {
  Dates d = MakeDates(2, true);
  EXPECT_EQ(d.DateTextToDateTime("  /  /    ", false), 0);
  EXPECT_EQ(d.DateTextToDateTime("01/01/1900", false), 2);
  EXPECT_EQ(d.DateTextToDateTime("15/01/26", false), EncodeDate(2026, 1, 15));
  EXPECT_EQ(d.DateTextToDateTime("31/02/2026", false), 0);
  EXPECT_EQ(d.DateTimeToDateText(EncodeDate(2024, 2, 29)), "29/02/2024");
  int y, m, dd;
  DecodeDate(EncodeDate(1999, 12, 31), y, m, dd);
  EXPECT_EQ(y * 10000 + m * 100 + dd, 19991231);
}

// Days are numbered from Sunday as 1, so Thursday is 5. Short names are padded with spaces,
// "Thursday" to 9 characters for instance, yet a blank date gives 10 spaces for the day and 9 for
// the month. Names are in OEM bytes, hence the escapes.
TEST(Dates, DayAndMonthNames) {
  Dates us = MakeDates(0, true);
  EXPECT_EQ(us.DowOf("01/01/2026"), 5);
  EXPECT_EQ(us.CDowOf("01/01/2026"), "Thursday ");
  EXPECT_EQ(us.CMonthOf("01/01/2026"), "January  ");
  EXPECT_EQ(us.CDowOf("  /  /    "), std::string(10, ' '));
  EXPECT_EQ(us.CMonthOf("  /  /    "), std::string(9, ' '));
  Dates de = MakeDates(5, true);
  EXPECT_EQ(de.CDowOf("01.01.2026"), "Donnerstag");
  EXPECT_EQ(de.CMonthOf("01.03.2026"), "M\x84rz     ");  // OEM 437 a-umlaut
  Dates fr = MakeDates(4, true);
  EXPECT_EQ(fr.CMonthOf("01.08.2026"), "Ao\x96t     ");
  Dates ru = MakeDates(8, true);
  EXPECT_EQ(ru.CDowOf("04.01.2026"), "\x82\xAE\xE1\xAA\xE0\xA5\xE1\xA5\xAD\xEC\xA5");  // CP866
  EXPECT_EQ(ru.CDowOf("04.01.2026").size(), 11u);
  // Every day of a week, and the leap day.
  const int expected[] = {5, 6, 7, 1, 2, 3, 4};
  // 1 January 2026 is a Thursday, so the numbers run up to 7 and wrap to 1 on the 4th, a Sunday.
  for (int day = 1; day <= 7; ++day)
    EXPECT_EQ(us.DowOf("01/0" + std::to_string(day) + "/2026"), expected[day - 1]);
  EXPECT_EQ(us.DowOf("02/29/2000"), 3);
}

TEST(Dates, PartsAndDtos) {
  Dates d = MakeDates(2, true);
  EXPECT_EQ(d.DayOf("15/01/2026"), 15);
  EXPECT_EQ(d.MonthOf("15/01/2026"), 1);
  EXPECT_EQ(d.YearOf("15/01/2026"), 2026);
  EXPECT_EQ(d.DtosOf("15/01/2026"), "20260115");
  EXPECT_EQ(d.DtosOf("  /  /    "), "        ");
  // With two-digit years YearOf returns the bare 26, but DtosOf still applies the century rule: 26
  // becomes 2026 and 57, not below 56, becomes 1957.
  Dates two = MakeDates(2, false);
  EXPECT_EQ(two.YearOf("15/01/26"), 26);
  EXPECT_EQ(two.DtosOf("15/01/26"), "20260115");
  EXPECT_EQ(two.DtosOf("15/01/57"), "19570115");
}

TEST(Dates, HelpersAndClock) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_EQ(FloorMod(10, 7), 3);
  EXPECT_EQ(FloorMod(-3, 7), 4);
  EXPECT_EQ(FloorMod(-14, 7), 7);  // an exact negative multiple gives b
  FixedClock clock{CivilTime{2026, 1, 1}};
  TodayInfo today = TodayParts(clock);
  EXPECT_EQ(today.dayOfWeek, 5);
  // Ticks are milliseconds and the fraction is dropped: 12345 gives 12.
  clock.ticks = 12345;
  EXPECT_EQ(SecondsSinceStart(clock), 12u);
  // The date sits in the high 16 bits, with years counted from 1980, and the time in the low 16.
  // Seconds are stored in units of two, so the packed 10 reads back as 20.
  CivilTime t = UnpackFileDate((uint32_t((2026 - 1980) << 9 | 3 << 5 | 14) << 16) | (13 << 11 | 45 << 5 | 10));
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 14);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 20);
}

}  // namespace
}  // namespace dbase::test
