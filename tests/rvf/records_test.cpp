/*
 * Checks that items written one record at a time read back through the stream loader as the same
 * items, and pins the exact bytes of three small records. Build fills a document with five items,
 * WriteRecords turns them into a stream, and a second, empty Side loads it. The round trip runs
 * under three settings for picture bodies, which must be set before writing. Rich plays the
 * application's part, answering questions about image lists and pictures.
 */
#include <gtest/gtest.h>

#include "base/streams.h"
#include "rvf/RVDump.h"
#include "rvf/RVItem.h"
#include "rvf/RichText.h"

using namespace rvf;

namespace {
class Rich : public TCustomRichText {
 public:
  using TCustomRichText::TCustomRichText;
  // The hotspot made in Build uses list 2 with indices 3 and 4, both below the 10 reported here.
  int ImageListCount(int number) override { return number == 2 ? 10 : -1; }
  bool PictureNeeded(const std::string& name, const RVTag&, RVPicture& p) override {
    // Returns the same class and bytes that Build gives the "ref" item, so a picture asked for
    // again equals the one left out.
    if (name != "known.jpg") return false;
    p = RVPicture{"TJPEGImage", "\xFF\xD8", 0, 0};
    return true;
  }
};

struct Side {
  // Must stay above rich, which takes its address: members are built in this order and destroyed
  // in reverse.
  TRVStyle style;
  Rich rich{&style};
  TCustomRVData& d() { return rich.RVData(); }
};

// Writes every item's own record after a version record.
std::string WriteRecords(TCustomRVData& d) {
  base::MemoryStream m;
  WriteRVFTextLine(m, "-8 1 3");
  for (int i = 0; i < d.CountItems(); ++i) {
    TCustomRVItemInfo* it = d.ItemObject(i);
    it->WriteItemRecord(m, &d, false, 0, d.TextOfItem(i),
                        d.StartsPara(i) || it->QueryFlag(0) ? std::to_string(it->ParaNo) : "-1", i);
  }
  return m.Bytes();
}

void Build(Side& s) {
  auto add = [&](int kind, int para) {
    auto it = CreateItemByStyleNo(kind, &s.d());
    it->ParaNo = para;
    return it;
  };
  auto pic = add(-3, 1);
  // The raw pointer serves to fill in the item while pic still owns it; AppendItem then takes the
  // ownership.
  auto* g = static_cast<TRVGraphicItemInfo*>(pic.get());
  g->HasImage = true;
  g->Image = RVPicture{"TBitmap", std::string("BM") + std::string(12, '\x01'), 0, 0};
  g->Transparent = true;
  g->TransparentMode = 1;
  g->TransparentColor = 0xFF00FF;
  g->ImageWidth = 32;
  g->Alt = "an image";
  g->Spacing = 4;
  g->Hint = "tip";
  g->VAlign = 2;
  s.d().AppendItem("pic", std::move(pic));
  auto line = add(-1, 0);
  static_cast<TRVBreakItemInfo*>(line.get())->Color = 255;
  static_cast<TRVBreakItemInfo*>(line.get())->LineWidth = 3;
  s.d().AppendItem("", std::move(line));
  auto hot = add(-4, 0);
  auto* h = static_cast<TRVHotspotItemInfo*>(hot.get());
  h->ImageList = 2;
  h->HasImageList = true;
  h->ImageIndex = 3;
  h->HotImageIndex = 4;
  h->Alt = "hot";
  s.d().AppendItem("hs", std::move(hot));
  // Paragraph -1 makes the tab, and the picture after it, continue the hotspot's paragraph.
  auto tab = add(-12, -1);
  static_cast<TRVTabItemInfo*>(tab.get())->TextStyleNo = 2;
  s.d().AppendItem("", std::move(tab));
  auto ref = add(-10, -1);
  static_cast<TRVGraphicItemInfo*>(ref.get())->ImageFileName = "known.jpg";
  static_cast<TRVGraphicItemInfo*>(ref.get())->HasImage = true;
  static_cast<TRVGraphicItemInfo*>(ref.get())->Image = RVPicture{"TJPEGImage", "\xFF\xD8", 0, 0};
  s.d().AppendItem("ref", std::move(ref));
}
}  // namespace

TEST(ItemRecords, WrittenRecordsReadBackTheSameInEveryBodyForm) {
  for (uint32_t bodies : {0u, uint32_t(rvfoSavePicturesBody),
                          uint32_t(rvfoSavePicturesBody | rvfoSaveBinary)}) {
    Side a;
    // Clears both bits before setting the tested ones, so the control's default options cannot
    // change a case.
    a.rich.RVFOptions = (a.rich.RVFOptions & ~uint32_t(rvfoSavePicturesBody | rvfoSaveBinary)) | bodies;
    Build(a);
    std::string bytes = WriteRecords(a.d());
    Side b;
    base::MemoryStream m(bytes);
    ASSERT_TRUE(b.rich.LoadRVFStream(m)) << bytes;
    if (bodies == 0) {
      // Without bodies only the picture the application supplies comes back
      // (asked again by its file name).
      ASSERT_EQ(b.d().CountItems(), 4);
      // Build makes five items; the bitmap "pic" has no file name to ask by and is gone, which
      // moves "ref" from index 4 to 3.
      auto* ref = static_cast<TRVGraphicItemInfo*>(b.d().ItemObject(3));
      EXPECT_EQ(ref->Image.ClassName, "TJPEGImage");
      EXPECT_EQ(b.d().TextOfItem(3), "ref");
      continue;
    }
    EXPECT_EQ(DumpItems(b.d()), DumpItems(a.d())) << bytes;
    auto* g = static_cast<TRVGraphicItemInfo*>(b.d().ItemObject(0));
    EXPECT_EQ(g->Image.Data, std::string("BM") + std::string(12, '\x01'));
    EXPECT_TRUE(g->Transparent);
    EXPECT_EQ(g->TransparentColor, 0xFF00FF);
    EXPECT_EQ(g->ImageWidth, 32);
    EXPECT_EQ(g->Alt, "an image");
    EXPECT_EQ(g->Spacing, 4);
    EXPECT_EQ(g->Hint, "tip");
    EXPECT_EQ(g->VAlign, 2);
    EXPECT_EQ(static_cast<TRVBreakItemInfo*>(b.d().ItemObject(1))->Color, 255);
    EXPECT_EQ(static_cast<TRVBreakItemInfo*>(b.d().ItemObject(1))->LineWidth, 3);
    auto* h = static_cast<TRVHotspotItemInfo*>(b.d().ItemObject(2));
    EXPECT_EQ(h->HotImageIndex, 4);
    EXPECT_EQ(h->Alt, "hot");
    EXPECT_EQ(static_cast<TRVTabItemInfo*>(b.d().ItemObject(3))->TextStyleNo, 2);
    EXPECT_EQ(static_cast<TRVGraphicItemInfo*>(b.d().ItemObject(4))->Image.ClassName, "TJPEGImage");
  }
}

TEST(ItemRecords, PinnedForms) {
  Side a;
  a.rich.Options |= rvoTagsArePChars;
  auto line = CreateItemByStyleNo(-1, &a.d());
  line->Tag = RVTag::String("say \"hi\"");
  // Shared by the three records, so it is cleared before the second and third.
  base::MemoryStream m;
  line->WriteItemRecord(m, &a.d(), true, 0, "", "3", 0);
  // Lines never continue a paragraph; the tag is quoted with doubled quotes.
  EXPECT_EQ(m.Bytes(), "-1 0 3 0 0 \"say \"\"hi\"\"\" 536870911 0 1\r\n");
  auto bullet = CreateItemByStyleNo(-6, &a.d());
  bullet->Tag = RVTag::NoString();
  m.Clear();
  // The same true argument as for the line, but a bullet can continue a paragraph: -1 is written
  // in place of the "0" passed. The second field, 1, goes with the one text line that follows.
  bullet->WriteItemRecord(m, &a.d(), true, 0, "b", "0", 0);
  EXPECT_EQ(m.Bytes(), "-6 1 -1 1 0 0 -1 0\r\nb\r\n");
  auto tab = CreateItemByStyleNo(-12, &a.d());
  tab->Tag = RVTag::NoString();
  tab->Hint = "not stored";
  m.Clear();
  tab->WriteItemRecord(m, &a.d(), false, 0, "", "0", 0);
  EXPECT_EQ(m.Bytes(), "-12 0 0 0 0 0 0\r\n");
}
