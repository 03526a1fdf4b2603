// Number formats: what a value shows through a cell's format code.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sheet/numformat.h"

using namespace sheet;

TEST(NumberFormat, ValuesShowAsTheirCodesSay) {
  struct Case {
    double value;
    const char* code;
    const char* shown;
  } cases[] = {
      {1234.5, "", "1234.5"},
      {1234.5, "General", "1234.5"},
      {1234.5, "0.00", "1234.50"},
      {1234.5, "0", "1235"},
      {-1234.5, "0", "-1235"},
      {1234.5, "#,##0", "1,235"},
      {1234567.891, "#,##0.00", "1,234,567.89"},
      {999.999, "#,##0.00", "1,000.00"},   // rounding carries into a new group
      {12, "#,##0", "12"},
      {0.256, "0%", "26%"},
      {0.256, "0.0%", "25.6%"},
      {1234.5, "\"$\"#,##0.00", "$1,234.50"},
      {-5, "\"$\"#,##0.00", "-$5.00"},
      {1234.5, "#,##0.00_);[Red]\\(#,##0.00\\)", "1,234.50 "},
      {-1234.5, "#,##0.00_);[Red]\\(#,##0.00\\)", "(1,234.50)"},
      {-3, "0;(0)", "(3)"},
      {0, "0.00;-0.00;\"zero\"", "zero"},
      {-2, "0.00;;\"zero\"", ""},
      {1234.5, "[$\xE2\x82\xAC-407] #,##0.00", "\xE2\x82\xAC 1,234.50"},
      {12345.678, "0.00E+00", "1.23E+04"},
      {0.000123, "0.00E+00", "1.23E-04"},
      {12345.678, "##0.0E+0", "12.3E+3"},
      {5, "000", "005"},
      {5551234, "000-0000", "555-1234"},
      {0.5, "#.##", ".5"},
      {1, "#.##", "1."},
      {1.5, "0.0#", "1.5"},
      {1.526, "0.0#", "1.53"},
      {0.5, "?.??", " .5 "},
      {1.005, "0.00", "1.01"},
      {2.5, "0", "3"},
      {0.0004, "0.00", "0.00"},
      {9.9999, "0.00", "10.00"},
      {1234567, "#,##0,\"K\"", "1,235K"},
      {1.25, "# ?/?", "1 1/4"},
      {0.75, "?/8", "6/8"},
      {150, "[>=100]\"big\";[<0]\"neg\";0", "big"},
      {-5, "[>=100]\"big\";[<0]\"neg\";0", "neg"},
      {5, "[>=100]\"big\";[<0]\"neg\";0", "5"},
      {7, "0 \"items\"", "7 items"},
      // Dates and times: day 1 is 1 January 1900; day 60 the 29 February
      // that the file format counts.
      {1, "yyyy-mm-dd", "1900-01-01"},
      {60, "yyyy-mm-dd", "1900-02-29"},
      {61, "yyyy-mm-dd", "1900-03-01"},
      {45356, "yyyy-mm-dd", "2024-03-05"},
      {45356, "m/d/yy", "3/5/24"},
      {45356, "d-mmm-yy", "5-Mar-24"},
      {45356, "mmm-yy", "Mar-24"},
      {45356, "dddd, mmmm d, yyyy", "Tuesday, March 5, 2024"},
      {45356, "ddd dd/mm", "Tue 05/03"},
      {45356, "mmmmm", "M"},
      {45356.75, "h:mm AM/PM", "6:00 PM"},
      {45356.25, "h:mm a/p", "6:00 a"},
      {0.5, "h:mm AM/PM", "12:00 PM"},
      {0, "h:mm AM/PM", "12:00 AM"},
      {45356.5, "m/d/yy h:mm", "3/5/24 12:00"},
      {45356.5 + 65.0 / 86400, "yyyy-mm-dd hh:mm:ss", "2024-03-05 12:01:05"},
      {0.999999999, "h:mm:ss", "0:00:00"},   // rounds into the next day
      {1.25, "[h]:mm:ss", "30:00:00"},
      {0.0001, "mm:ss.0", "00:08.6"},
      // Day counts outside the calendar show the overflow mark: before
      // its first day, past 31 December 9999 (rounding into 10000 too).
      {-1, "yyyy-mm-dd", "########"},
      {2958465, "m/d/yy", "12/31/99"},
      {2958465.99999999, "m/d/yy", "########"},
      {2958466, "yyyy-mm-dd", "########"},
      {2958466, "[h]:mm", "########"},
      // What is not finite is #NUM!, and -0 is 0.
      {std::numeric_limits<double>::quiet_NaN(), "", "#NUM!"},
      {std::numeric_limits<double>::infinity(), "0.00", "#NUM!"},
      {-std::numeric_limits<double>::infinity(), "General", "#NUM!"},
      {-0.0, "", "0"},
      {-0.0, "0.0", "0.0"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.code) + " " + std::to_string(k.value));
    const ShownValue shown = FormatValue(Value::Num(k.value), k.code);
    EXPECT_EQ(shown.text, k.shown);
    EXPECT_EQ(shown.overflow, std::string(k.shown) == "########");
  }
  // The other calendar ends on the same day, fewer days after its start.
  EXPECT_EQ(FormatValue(Value::Num(2957003), "yyyy-mm-dd", true).text, "9999-12-31");
  EXPECT_TRUE(FormatValue(Value::Num(2957004), "yyyy-mm-dd", true).overflow);
  // A number no section takes.
  EXPECT_TRUE(FormatValue(Value::Num(5), "[>10]0;[<0]0").overflow);
}

// A code of a million thousands commas shows a number as one of four does,
// in time that grows with its length (each comma looked at once): were it
// the square, the test would not end.
TEST(NumberFormat, LongCodesTakeTimeInProportionToTheirLength) {
  std::string code;
  for (int i = 0; i < 1000000; ++i) code += "#,";
  code += "0";
  for (double v : {1234567.0, -0.5}) EXPECT_EQ(FormatValue(Value::Num(v), code).text, FormatValue(Value::Num(v), "#,#,0").text) << v;
}

// A number in General too wide for its cell: the texts it may take there,
// each with fewer digits, in the scientific form where its whole part or its
// leading zeros would not fit.
TEST(NumberFormat, GeneralNumbersNarrowToFewerDigits) {
  struct Case {
    double value;
    std::vector<std::string> texts;
  } cases[] = {
      {1234567.891, {"1234567.891", "1234567.89", "1234567.9", "1234568", "1.23457E+06", "1.2346E+06", "1.235E+06",
                     "1.23E+06", "1.2E+06", "1E+06"}},
      {-0.000123456, {"-0.000123456", "-0.00012346", "-0.0001235", "-0.000123", "-0.00012", "-0.0001"}},
      {1.5e-7, {"1.5E-07", "2E-07"}},
      {99.96, {"99.96", "100", "1E+02"}},
      {3e100, {"3E+100"}},
      {0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(NarrowerGeneral(c.value), c.texts) << c.value;
}

TEST(NumberFormat, TextTruthErrorsColoursAndTheOtherCalendar) {
  EXPECT_EQ(FormatValue(Value::Str("abc"), "@").text, "abc");
  EXPECT_EQ(FormatValue(Value::Str("abc"), "0;0;0;\"<\"@\">\"").text, "<abc>");
  EXPECT_EQ(FormatValue(Value::Str("abc"), "0.00").text, "abc");
  EXPECT_EQ(FormatValue(Value::Bool(true), "0.00").text, "TRUE");
  EXPECT_EQ(FormatValue(Value::Err(ErrorCode::Div0), "0%").text, "#DIV/0!");
  EXPECT_EQ(FormatValue(Value(), "0.00").text, "");
  EXPECT_EQ(FormatValue(Value::Num(-1), "0;[Red]0").colour, 0xFF0000);
  EXPECT_EQ(FormatValue(Value::Num(-1), "0;[Red]0").text, "1");
  EXPECT_EQ(FormatValue(Value::Num(1), "[Blue]0;[Red]0").colour, 0x0000FF);
  EXPECT_EQ(FormatValue(Value::Num(1), "0").colour, -1);
  EXPECT_EQ(FormatValue(Value::Num(0), "yyyy-mm-dd", true).text, "1904-01-01");
  EXPECT_EQ(FormatValue(Value::Num(1), "yyyy-mm-dd", true).text, "1904-01-02");
}

TEST(NumberFormat, BuiltInNumbersAndDateCodes) {
  struct Case {
    int index;
    const char* code;
  } cases[] = {{0, ""}, {2, "0.00"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"}, {14, "m/d/yy"},
               {15, "d-mmm-yy"}, {20, "h:mm"}, {22, "m/d/yy h:mm"}, {49, "@"}};
  for (const auto& k : cases) {
    EXPECT_EQ(BuiltinFormat(k.index), k.code);
    EXPECT_EQ(BuiltinFormatIndex(k.code), k.index);
  }
  EXPECT_EQ(BuiltinFormatIndex("0.000"), -1);
  EXPECT_EQ(BuiltinFormat(30), "");
  EXPECT_EQ(BuiltinFormat(200), "");
  for (const char* d : {"yyyy-mm-dd", "h:mm", "[h]:mm", "mm:ss", "d-mmm"}) EXPECT_TRUE(IsDateFormat(d)) << d;
  for (const char* n : {"0.00", "#,##0", "0%", "\"day\" 0", "@", ""}) EXPECT_FALSE(IsDateFormat(n)) << n;
}

TEST(NumberFormat, EveryCodeShowsEveryDoubleWithoutOverflow) {
  // Codes as files and readers write them: every built-in one, and the
  // shapes that scale the value (percent, thousands, exponents), split it
  // (fractions, conditions, sections), or read it as a day count.
  std::vector<std::string> codes;
  for (int i = 0; i < 50; ++i) codes.emplace_back(BuiltinFormat(i));
  for (const char* c : {"0%%%%%%%%", "0.0,,,,,,", "#,##0,,\"M\"", "0.000E-00", "##0.0E+0", "0E+0", "#E+#", ".0E+0",
                        "00000.00000E+000", "# ?/?", "?/8", "# ?\?/16", "#/99999999999999999999", "0 ??\?/??\?",
                        "[>=1E+308]\"huge\";[<-1E+308]\"tiny\";0.00", "[<0]0;[=0]\"z\";#,##0.00%",
                        "0;-0;\"zero\";@", "General", "0 General", "[h]:mm:ss", "[s].000", "yyyy-mm-dd hh:mm:ss.000",
                        "mmmmm d, yyyy AM/PM", "\"x\"@", "[Red]-#,##0.00_);[Blue](#,##0.00)", "0.00E+00%"})
    codes.emplace_back(c);
  const double kValues[] = {0.0,
                            -0.0,
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::min(),
                            -std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(),
                            -std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            1e307,
                            9.99999e307,
                            5e-324,
                            1e-300,
                            0.5,
                            9007199254740993.0,
                            2958465.999999,
                            -1e15};
  for (const auto& code : codes)
    for (double v : kValues)
      for (bool date1904 : {false, true}) {
        SCOPED_TRACE("\"" + code + "\" " + FormatNumber(v));
        const std::string shown = FormatValue(Value::Num(v), code, date1904).text;
        // A day count far outside the calendar shows as a full cell; a
        // number shows all its digits (DBL_MAX in thousands of percent signs
        // is long, but never runaway).
        EXPECT_LT(shown.size(), 1000u);
        EXPECT_EQ(shown.find("inf"), std::string::npos);
        EXPECT_EQ(shown.find("nan"), std::string::npos);
      }

  // The values that overflowed or divided by zero show their digits.
  struct Case {
    double value;
    const char* code;
    std::string shown;
  } cases[] = {
      {1e307, "0%", "1" + std::string(309, '0') + "%"},
      {5e-324, "0.00E+00", "4.94E-324"},
      {-5e-324, "0.00E+00", "-4.94E-324"},
      {std::numeric_limits<double>::max(), "0.00E+00", "1.80E+308"},
      {9.99999e307, "0.00E+00", "1.00E+308"},
      {1e-300, "0.00E+00", "1.00E-300"},
      {1e-300, "##0.0E+0", "1.0E-300"},
      {2e-300, "##0.0E+0", "2.0E-300"},
      {2e-299, "##0.0E+0", "20.0E-300"},
      {std::numeric_limits<double>::max(), "#,##0", "179,769,313,486,232" + [] {
         std::string s;
         for (int i = 0; i < 98; ++i) s += ",000";
         return s;
       }()},
      {-std::numeric_limits<double>::denorm_min(), "0.00", "0.00"},
      {1e-300, "0.00%", "0.00%"},
      {std::numeric_limits<double>::max(), "yyyy-mm-dd", "########"},
      {-2.5, "# ?/?", "-2 1/2"},
      {0.75, "?/99999999999999999999", "750000000/1000000000"},
      {1234.5, "[>=1.5E+3]\"big\";0", "1235"},
      {1500, "[>=1.5E+3]\"big\";0", "big"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.code) + " " + FormatNumber(k.value));
    EXPECT_EQ(FormatValue(Value::Num(k.value), k.code).text, k.shown);
  }
}
