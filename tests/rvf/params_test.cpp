#include <gtest/gtest.h>

#include "rvf/RVDocParams.h"
#include "rvf/RVError.h"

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
  EXPECT_EQ(p.LengthToTwips(210), 11906);
  TRVDocParameters q;
  for (const char* line : {"Units=2", "Orientation=1", "PageWidth=210", "LeftMargin=12.5", "MirrorMargins=yes"})
    q.ApplyLine(line);
  EXPECT_EQ(q.PageWidth, 210);
  EXPECT_EQ(q.LeftMargin, 12.5L);
  EXPECT_TRUE(q.MirrorMargins);
  q.ApplyLine("MirrorMargins=0");
  EXPECT_FALSE(q.MirrorMargins);
  q.ApplyLine("units=5");          // keys are case-sensitive
  q.ApplyLine("no equals sign");
  q.ApplyLine("=3");
  EXPECT_EQ(q.Units, rvuMillimeters);
  EXPECT_THROW(q.ApplyLine("PageWidth=wide"), ERichTextError);
  EXPECT_THROW(q.ApplyLine("ZoomPercent=1.5"), ERichTextError);
  EXPECT_THROW(q.ApplyLine("PageWidth=inf"), ERichTextError);
}

TEST(LayoutBlock, KindsLengthsAndCuts) {
  auto le = [](std::initializer_list<int32_t> v) {
    std::string b;
    for (int32_t x : v)
      for (int i = 0; i < 4; ++i) b += char(uint32_t(x) >> (8 * i));
    return b;
  };
  TRVLayoutInfo l;
  l.LeftMargin = 77;
  l.LoadFromBytes(le({1, 16, 1, 0, 3, 2}), false);  // without margins: only the paragraph fields
  EXPECT_EQ(l.LeftMargin, 77);
  EXPECT_EQ(l.FirstParaCut, 1);
  EXPECT_EQ(l.CutParaListNo, 3);
  EXPECT_TRUE(l.SectionRead);
  TRVLayoutInfo k;
  k.LoadFromBytes(le({0, 30, 1, 2, 3, 4, 5, 6}) + std::string("\x01" "12345", 6), false);
  EXPECT_EQ(k.MaxTextWidth, 6);
  EXPECT_EQ(k.BiDiMode, 1);
  EXPECT_EQ(k.FirstParaCut, 0);
  TRVLayoutInfo bad;
  EXPECT_THROW(bad.LoadFromBytes(le({0, 24}) + std::string(24, '\0'), false), ERichTextError);
  EXPECT_THROW(bad.LoadFromBytes(le({1, 1000}), false), ERichTextError);
  // Round trip with the total length in front.
  base::MemoryStream m;
  l.SaveToStream(m, true, false);
  EXPECT_EQ(m.Bytes().substr(0, 12), le({49, 0, 41}));
  TRVLayoutInfo r;
  r.LoadFromBytes(m.Bytes(), true);
  EXPECT_EQ(r.LeftMargin, 77);
  EXPECT_EQ(r.CutParaLevel, 2);
}
