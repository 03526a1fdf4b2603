// bookinfo on a book beside it and on one appended to an executable.
#include <gtest/gtest.h>

#include "base/streams.h"
#include "book/settings.h"
#include "support/bookbuilder.h"

using testsupport::AppendArchive;
using testsupport::BookBuilder;

using testsupport::TempDir;

// Runs the bookinfo program as a separate process and checks its exit status and printed text. One
// book is built, read first as a zip and then again from the tail of a stub, and last comes a file
// without any archive, which must give a nonzero status.
TEST(BookInfo, PrintsWhereTheBookIsItsValuesScreensAndHotspots) {
  BookBuilder b;
  b.Add("settings.dat", "BookTitle=Caf\xE9\r\nSizeTitle=30\r\nBoldTitle=1\r\n")
      .Add("pageorder.dat", "one.jpg\r\ntwo.jpg\r\n")
      .Add("one.cfg", "TocEntry=First\r\nGroup=G\r\n")
      .Add("one.act",
           "BEGINOVER:TOOLTIP=Hi:ENDOVEROVERPOS:3BEGINCLICK:PAGE=two.jpg:ENDCLICKCLICKPOS:4\r\nRECT:1,2,3,4\r\n"
           "BEGINCLICK:TEXT=a\xE7RED:ENDCLICK\r\nELLIPSE:100,100,51,31\r\n"
           "bad\r\nCIRCLE:1,1,1,1\r\n")
      .Add("startaction.act", "BEGINCLICK:PAGE=two.jpg:ENDCLICK");
  TempDir dir;
  // The program gets only a path, so the book must be locked with the engine's default password.
  std::string password = book::DefaultEngineSettings().archivePassword;
  b.Build(dir.File("book.zip"), password);
  std::string out;
  ASSERT_EQ(testsupport::Run({BOOKINFO_PATH, dir.File("book.zip")}, &out), 0) << out;
  EXPECT_EQ(out.substr(0, out.find('\n')), "archive: book.zip");
  EXPECT_NE(out.find("BookTitle=Caf\xC3\xA9\n"), std::string::npos);  // UTF-8
  EXPECT_NE(out.find("SizeTitle=30\nNameTitle=arial\nStyleTitle=bold\n"), std::string::npos);
  // An ellipse is given by its centre and printed by its corner: 100 - 51/2 = 75 and 100 - 31/2 =
  // 85 in whole numbers. The pair starting with "bad" yields no hotspot, and -1 marks an absent
  // action or position.
  const char* screens =
      "screen 0 one.jpg toc=\"First\" group=\"G\"\n"
      "hotspot 0 RECT 1 2 3 4 over=11/3 \"Hi\" click=5/4 \"two.jpg\"\n"
      "hotspot 1 ELLIPSE 75 85 51 31 over=-1/-1 \"\" click=6/-1 \"a\xC3\xA7RED\"\n"
      "screen 1 two.jpg toc=\"two\" group=\"\"\n"
      "startaction: 5/-1 \"two.jpg\"\n";
  EXPECT_NE(out.find(screens), std::string::npos) << out;

  std::string zip;
  base::ReadWholeFile(dir.File("book.zip"), zip);
  // The stub has 4 bytes and the bias is 100, so the offsets must be shifted by -96.
  base::WriteWholeFile(dir.File("engine"), AppendArchive("\x7f" "ELF", zip, 100));
  ASSERT_EQ(testsupport::Run({BOOKINFO_PATH, dir.File("engine")}, &out), 0) << out;
  EXPECT_EQ(out.substr(0, out.find('\n')), "archive: appended");

  base::WriteWholeFile(dir.File("plain"), "no archive here");
  EXPECT_NE(testsupport::Run({BOOKINFO_PATH, dir.File("plain")}, &out), 0);
}
