/*
 * Checks the pieces of document state that the reader stores beside the text: the parameter lines,
 * their number format and the binary layout block. Parameters travel as Key=value text, written by
 * WriteLines and taken back one line at a time by ApplyLine. Layout blocks are built by hand as
 * little-endian integers and also saved and reloaded. Each test goes through an in-memory stream
 * or string, and malformed numbers or lengths must raise ERichTextError.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "base/streams.h"
#include "rvf/RVDocParams.h"
#include "rvf/RVError.h"
#include "rvf/RichText.h"

using namespace rvf;

TEST(DocParameters, DefaultsWriteNothing) {
  TRVDocParameters p;
  EXPECT_TRUE(p.AllDefault());
  EXPECT_EQ(p.LineCount(), 0);
  base::MemoryStream m;
  p.WriteLines(m);
  EXPECT_EQ(m.Bytes(), "");
}

TEST(DocParameters, LinesInOrderAndBack) {
  TRVDocParameters p;
  p.Units = rvuMillimeters;
  p.Orientation = poLandscape;
  p.PageWidth = 210;
  p.LeftMargin = 12.5L;
  p.MirrorMargins = true;
  base::MemoryStream m;
  p.WriteLines(m);
  EXPECT_EQ(m.Bytes(), "Units=2\r\nOrientation=1\r\nPageWidth=210\r\nLeftMargin=12.5\r\nMirrorMargins=1\r\n");
  EXPECT_EQ(p.LineCount(), 5);
  // LengthToTwips works in the current Units: 210 mm / 25.4 * 1440 = 11905.5, which rounds up to
  // 11906.
  EXPECT_EQ(p.LengthToTwips(210), 11906);
  TRVDocParameters q;
  for (const char* line : {"Units=2", "Orientation=1", "PageWidth=210", "LeftMargin=12.5", "MirrorMargins=yes"})
    q.ApplyLine(line);
  EXPECT_EQ(q.PageWidth, 210);
  EXPECT_EQ(q.LeftMargin, 12.5L);
  EXPECT_TRUE(q.MirrorMargins);
  q.ApplyLine("MirrorMargins=0");
  EXPECT_FALSE(q.MirrorMargins);
  // An unknown key, a line without an equals sign and an empty key are passed over without an
  // exception, so Units keeps its earlier value.
  q.ApplyLine("units=5");          // keys are case-sensitive
  q.ApplyLine("no equals sign");
  q.ApplyLine("=3");
  EXPECT_EQ(q.Units, rvuMillimeters);
  EXPECT_THROW(q.ApplyLine("PageWidth=wide"), ERichTextError);
  EXPECT_THROW(q.ApplyLine("ZoomPercent=1.5"), ERichTextError);
  EXPECT_THROW(q.ApplyLine("PageWidth=inf"), ERichTextError);
}

// The engine runs under the reader's locale (Qt sets the C library's from
// the environment); the parameters' decimals must not follow it.
TEST(DocParameters, DecimalsReadAndWriteTheSameUnderAnyLocale) {
  // Sets both the C and the C++ global locale, and the destructor puts both back even when an
  // ASSERT leaves the test early. An unknown name would make std::locale throw, hence the check of
  // ok first.
  struct ProcessLocale {
    explicit ProcessLocale(const char* name) : ok(std::setlocale(LC_ALL, name) != nullptr) {
      if (ok) std::locale::global(std::locale(name));
    }
    ~ProcessLocale() {
      std::setlocale(LC_ALL, "C");
      std::locale::global(std::locale::classic());
    }
    bool ok;
  };
  const std::string document =
      "-8 1 3\r\n-9 2 0 0 0 0 7\r\nPageWidth=8.5\r\nLeftMargin=0.75\r\n0 1 0 0 0 0\r\nHello\r\n";
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
    ProcessLocale locale(name);
    ASSERT_TRUE(locale.ok) << name << " is not generated (scripts/install-deps.sh makes it)";
    TRVStyle style;
    TCustomRichText rich(&style);
    base::MemoryStream in(document);
    ASSERT_TRUE(rich.LoadRVFStream(in)) << name;
    EXPECT_EQ(rich.RVData().CountItems(), 1) << name;
    TRVDocParameters* p = rich.RVData().DocParameters(false);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->PageWidth, 8.5L) << name;
    EXPECT_EQ(p->LeftMargin, 0.75L) << name;
    base::MemoryStream out;
    p->WriteLines(out);
    EXPECT_EQ(out.Bytes(), "PageWidth=8.5\r\nLeftMargin=0.75\r\n") << name;
    // The locale's own separator is no decimal point of the format.
    EXPECT_THROW(p->ApplyLine("PageWidth=8,5"), ERichTextError) << name;
    // Besides the decimal point, this catches digit grouping: a locale-aware C++ stream could put
    // a separator after the 1.
    EXPECT_EQ(FloatToRVFText(1234.0625L), "1234.0625") << name;
  }
}

TEST(LayoutBlock, KindsLengthsAndCuts) {
  auto le = [](std::initializer_list<int32_t> v) {
    std::string b;
    for (int32_t x : v)
      for (int i = 0; i < 4; ++i) b += char(uint32_t(x) >> (8 * i));
    return b;
  };
  TRVLayoutInfo l;
  // 77 is a marker: a block without margins must leave it alone.
  l.LeftMargin = 77;
  // The integers are kind 1, a payload length of 16, then four fields of four bytes.
  l.LoadFromBytes(le({1, 16, 1, 0, 3, 2}), false);  // without margins: only the paragraph fields
  EXPECT_EQ(l.LeftMargin, 77);
  EXPECT_EQ(l.FirstParaCut, 1);
  EXPECT_EQ(l.CutParaListNo, 3);
  EXPECT_TRUE(l.SectionRead);
  TRVLayoutInfo k;
  // Kind 0 with 30 bytes: six integers make 24, the sixth being MaxTextWidth, and six single bytes
  // follow, the first being BiDiMode.
  k.LoadFromBytes(le({0, 30, 1, 2, 3, 4, 5, 6}) + std::string("\x01" "12345", 6), false);
  EXPECT_EQ(k.MaxTextWidth, 6);
  EXPECT_EQ(k.BiDiMode, 1);
  EXPECT_EQ(k.FirstParaCut, 0);
  TRVLayoutInfo bad;
  // Kind 0 is refused with only 24 bytes, and kind 1 when it announces 1000 bytes that do not
  // follow.
  EXPECT_THROW(bad.LoadFromBytes(le({0, 24}) + std::string(24, '\0'), false), ERichTextError);
  EXPECT_THROW(bad.LoadFromBytes(le({1, 1000}), false), ERichTextError);
  // Round trip with the total length in front.
  base::MemoryStream m;
  l.SaveToStream(m, true, false);
  // 49 is 4 bytes of kind, 4 of length and 41 of payload; the leading total leaves out its own
  // four bytes.
  EXPECT_EQ(m.Bytes().substr(0, 12), le({49, 0, 41}));
  TRVLayoutInfo r;
  r.LoadFromBytes(m.Bytes(), true);
  EXPECT_EQ(r.LeftMargin, 77);
  EXPECT_EQ(r.CutParaLevel, 2);
}
