// The program runs in the reader's locale (Qt sets the C library's from the
// environment), where the decimal point may be a comma. Numbers in the
// files the spreadsheet reads and writes, in formulas and in what number
// formats show keep the point, whatever the process locale says.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "dump.h"
#include "sheet/xlsfile.h"

using namespace sheet;

namespace {

// The process in a German locale for the test's length, as the program is
// under one.
struct GermanLocale : ::testing::Test {
  std::string before = std::setlocale(LC_ALL, nullptr);
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "de_DE.UTF-8 is not generated here (scripts/install-deps.sh makes it with localedef)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }
  void TearDown() override { std::setlocale(LC_ALL, before.c_str()); }
};

}  // namespace

TEST_F(GermanLocale, CsvNumbersFormulasAndFormatsKeepTheDecimalPoint) {
  Workbook wb;
  ASSERT_TRUE(ReadCsv("1.5,2.25,\"=A1*B1+0.125\"\n", wb).ok);
  wb.SetInput(0, 0, 3, "=TEXT(C1,\"0.00\")");
  wb.SetInput(0, 0, 4, "=VALUE(\"2.5\")*2");
  CellStyle threePlaces;
  threePlaces.format = "[>=3.5]0.000;0.0";
  wb.sheets[0].At(0, 2).style = wb.StyleIndex(threePlaces);
  const std::string dump =
      "sheet 1 \"Sheet1\"\n"
      "A1 n 1.5\n"
      "B1 n 2.25\n"
      "C1 n 3.5 formula=\"=A1*B1+0.125\"\n"
      "D1 s \"3.50\" formula=\"=TEXT(C1,\\\"0.00\\\")\"\n"
      "E1 n 5 formula=\"=VALUE(\\\"2.5\\\")*2\"\n";
  wb.SetInput(0, 1, 0, "=0.5*3");
  wb.Recalculate();
  EXPECT_EQ(sheettool::Dump(wb), dump + "A2 n 1.5 formula=\"=0.5*3\"\n");
  EXPECT_EQ(wb.Shown(*wb.sheets[0].Find(0, 2)).text, "3.500");
  EXPECT_EQ(DisplayText(wb.sheets[0].Find(1, 0)->value), "1.5");
  EXPECT_EQ(wb.InputText(0, 1, 0), "=0.5*3");
  // Through a saved file and back.
  std::string bytes;
  ASSERT_TRUE(WriteXls(wb, bytes).ok);
  Workbook back;
  ASSERT_TRUE(ReadXls(bytes, back).ok);
  EXPECT_EQ(sheettool::Dump(back), sheettool::Dump(wb));
}
