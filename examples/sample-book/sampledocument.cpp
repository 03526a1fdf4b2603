// The sample documents.
#include "sampledocument.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "base/streams.h"
#include "rvf/RVItem.h"
#include "rvf/RVTable.h"

namespace sample {

using namespace rvf;

// Composes sample documents item by item and turns them into RVF bytes. Each Build function
// empties the document, sets the tag option, installs the shared styles and then appends text,
// links, tables and pictures in reading order. Styles are referred to by index, so the enums and
// the function that fills the style lists have to agree. The picture is drawn and JPEG-encoded in
// memory here, so no image file is needed.
std::string SampleJpeg(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(120, 180, 235));
  sky.setColorAt(1, QColor(220, 235, 250));
  p.fillRect(img.rect(), sky);
  p.setBrush(QColor(250, 210, 60));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPoint(w * 3 / 4, h / 4), h / 7, h / 7);
  p.setBrush(QColor(90, 150, 70));
  // Both hills are ellipses as large as the picture, pushed down so that the edge cuts them off.
  // At 240 by 150 this one starts at (-60, 100) and the next at (80, 112), leaving only their tops
  // visible.
  p.drawEllipse(QRect(-w / 4, h * 2 / 3, w, h));
  p.setBrush(QColor(60, 120, 50));
  p.drawEllipse(QRect(w / 3, h * 3 / 4, w, h));
  p.end();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG", 85);
  return bytes.toStdString();
}

namespace {

// These values are indexes into TextStyles. The first six name the default entries; kCode and
// kWhite are 6 and 7 because Styles adds them in that order, so the defaults must number exactly
// six.
enum Text { kNormal, kHeading, kSubheading, kKeywords, kJump1, kJump2, kCode, kWhite };
// Indexes into ParaStyles: two defaults, then the three that Styles adds, in the same order.
enum Para { kPara, kCentered, kList, kBoxed, kCell };

void Styles(TRVStyle& s) {
  s.DefaultTextStyles();
  s.DefaultParaStyles();
  // The common size is set first, so that the two heading sizes below override it.
  for (int i = 0; i < s.TextStyles.Count(); ++i) s.TextStyles[i].Size = 11;
  s.TextStyles[kHeading].Size = 18;
  s.TextStyles[kSubheading].Size = 13;
  TFontInfo& code = s.TextStyles.Add();
  code.StyleName = "Code";
  code.FontName = "Courier New";
  code.Size = 10;
  code.BackColor = 0xEEEEEE;
  TFontInfo& white = s.TextStyles.Add();
  white.StyleName = "Table heading";
  white.Style = fsBold;
  white.Color = 0xFFFFFF;
  white.Size = 11;
  s.ParaStyles[kPara].SpaceAfter = 6;
  s.ParaStyles[kCentered].SpaceAfter = 8;
  TParaInfo& list = s.ParaStyles.Add();
  list.StyleName = "List";
  list.SpaceAfter = 2;
  TParaInfo& boxed = s.ParaStyles.Add();
  boxed.StyleName = "Boxed";
  boxed.Border.Style = rvbSingle;
  boxed.Border.Width = 1;
  boxed.Border.Color = 0x808080;
  boxed.Border.BorderOffsets = {6, 4, 6, 4};
  boxed.Background.Color = 0xE0F8FF;
  boxed.SpaceBefore = 6;
  boxed.SpaceAfter = 6;
  TParaInfo& cell = s.ParaStyles.Add();
  cell.StyleName = "Cell";
  TRVListInfo& numbers = s.ListStyles.Add();
  numbers.StyleName = "Numbers";
  TRVListLevel& level = numbers.Levels.emplace_back();
  level.ListType = rvlstDecimal;
  // A Delphi-style format: "%0:s" stands for the first level's number, so the items read "1.",
  // "2." and so on.
  level.FormatString = "%0:s.";
  level.LeftIndent = 28;
  level.MarkerIndent = 8;
  level.FirstIndent = 0;
}

RVTag NoTag() { return RVTag::NoString(); }

// A para of -1 continues the current paragraph; a Para value starts a new one in that style.
void Text(TCustomRVData& d, const std::string& text, int style, int para) { d.AppendText8(text, style, NoTag(), para); }

// The target travels in the item's tag as a string, which is why the Build functions turn on
// rvoTagsArePChars. A link continues a paragraph, so some text must have opened one before it.
void Link(TCustomRVData& d, const std::string& text, int style, const std::string& target) {
  d.AppendText8(text, style, RVTag::String(target), -1);
}

void Marker(TCustomRVData& d, int listNo) {
  auto m = CreateItemByStyleNo(-11, &d);
  // The cast is unchecked: it relies on style number -11 creating a marker item. The same holds
  // for -3 and the graphic item in Body.
  auto* marker = static_cast<TRVMarkerItemInfo*>(m.get());
  marker->ListNo = listNo;
  marker->Level = 0;
  // The marker itself opens the list paragraph, so the text after it is added with para -1; a Para
  // value there would break it away from its number.
  m->ParaNo = kList;
  m->Tag = NoTag();
  d.AppendItem({}, std::move(m));
  // ListMarker takes an item index, so the marker has to be in the document first. After the move
  // m is empty, and the last index finds the item again.
  d.ListMarker(d.CountItems() - 1);
}

void Cell(TRVTableItemInfo& t, int r, int c, const std::string& text, int style, TColor color) {
  TRVTableCellData* cell = t.Cell(r, c);
  // Removes what the cell already holds, so that the new text is its only content.
  cell->DropItems(0, cell->CountItems());
  cell->AppendText8(text, style, NoTag(), kCell);
  cell->Color = color;
}

void Body(TCustomRVData& d, const std::string& jpeg) {
  Text(d, "A sample document", kHeading, kCentered);
  Text(d, "This document was written by the engine's own RVF writer when the book was built. It shows ", kNormal, kPara);
  Text(d, "text styles", kKeywords, -1);
  Text(d, ", paragraph styles, a numbered list, a table with merged cells, a picture and links.", kNormal, -1);
  Text(d, "A numbered list", kSubheading, kPara);
  const char* steps[] = {"Open the book and go to the Documents screen.", "Click a hotspot to open a document.",
                         "Select some text and copy it with Ctrl+C."};
  for (const char* s : steps) {
    Marker(d, 0);
    Text(d, s, kNormal, -1);
  }
  Text(d, "A table with merged cells", kSubheading, kPara);
  auto table = std::make_unique<TRVTableItemInfo>(&d);
  table->StyleNo = -60;
  // Four rows of three columns. The grid is made before the cells are filled, since Cell looks
  // them up by row and column.
  table->Reset(4, 3);
  table->CellBorderWidth = 1;
  table->CellBorderColor = 0x808080;
  table->BorderWidth = 1;
  table->CellHSpacing = table->CellVSpacing = 0;
  table->CellHPadding = 4;
  table->Color = clNone;
  Cell(*table, 0, 0, "Fruit", kWhite, 0x805020);
  Cell(*table, 0, 1, "Season and colour", kWhite, 0x805020);
  table->Cell(0, 1)->ColSpan = 2;
  // The heading at column 1 now spans columns 1 and 2, so the covered slot is emptied. It must not
  // be passed to Cell afterwards, which would use a null pointer.
  table->Rows[0].Cells[2].reset();
  Cell(*table, 1, 0, "Apple", kNormal, 0xF0F0FF);
  Cell(*table, 1, 1, "Autumn", kNormal, clNone);
  Cell(*table, 1, 2, "Red or green", kNormal, clNone);
  Cell(*table, 2, 0, "Citrus", kNormal, 0xE0FFFF);
  table->Cell(2, 0)->RowSpan = 2;
  // Citrus covers rows 2 and 3 of column 0, so row 3 is filled from column 1 on.
  table->Rows[3].Cells[0].reset();
  Cell(*table, 2, 1, "Orange: winter", kNormal, clNone);
  Cell(*table, 2, 2, "Orange", kNormal, clNone);
  Cell(*table, 3, 1, "Lemon: all year", kNormal, clNone);
  Cell(*table, 3, 2, "Yellow", kNormal, clNone);
  table->ParaNo = kPara;
  table->Tag = NoTag();
  // Ownership passes to the document here and table becomes null, so every table setting has to be
  // made above.
  d.AppendItem({}, std::move(table));
  Text(d, "A picture", kSubheading, kPara);
  auto pic = CreateItemByStyleNo(-3, &d);
  auto* g = static_cast<TRVGraphicItemInfo*>(pic.get());
  g->Image = RVPicture{"TJPEGImage", jpeg, 0, 0};
  g->HasImage = true;
  pic->ParaNo = kCentered;
  pic->Tag = NoTag();
  d.AppendItem("landscape", std::move(pic));
  Text(d, "Links", kSubheading, kPara);
  Text(d, "A web link opens in the browser: ", kNormal, kPara);
  Link(d, "visit example.com", kJump1, "https://example.com/");
  Text(d, ". A mail link does nothing here: ", kNormal, -1);
  Link(d, "write to us", kJump2, "mailto:reader@example.com");
  Text(d, ".", kNormal, -1);
  // Opens the boxed paragraph; the pieces after it use -1, which keeps them inside one frame
  // despite their different text styles.
  Text(d, "Tip: ", kKeywords, kBoxed);
  Text(d, "a double click selects a word; ", kNormal, -1);
  Text(d, "Ctrl+C", kCode, -1);
  Text(d, " copies the selection as plain and rich text.", kNormal, -1);
}

}  // namespace

// Repeats the whole body the given number of times in one document. The picture is encoded once
// and its bytes are used for each repeat; zero copies leave an empty document with its styles set.
void BuildSampleDocument(TCustomRichText& rich, int copies) {
  rich.RVData().Clear();
  rich.Options |= rvoTagsArePChars;
  Styles(*rich.Style);
  std::string jpeg = SampleJpeg(240, 150);
  for (int i = 0; i < copies; ++i) Body(rich.RVData(), jpeg);
}

void BuildCaptionDocument(TCustomRichText& rich) {
  rich.RVData().Clear();
  rich.Options |= rvoTagsArePChars;
  Styles(*rich.Style);
  TCustomRVData& d = rich.RVData();
  Text(d, "A green valley", kHeading, kCentered);
  Text(d, "The picture above was drawn when the book was built; this text below it is an RVF document. ", kNormal, kPara);
  Text(d, "Links work here too: ", kNormal, kPara);
  Link(d, "example.com", kJump1, "https://example.com/");
  Text(d, ".", kNormal, -1);
}

void BuildGuideNotes(TCustomRichText& rich) {
  rich.RVData().Clear();
  rich.Options |= rvoTagsArePChars;
  Styles(*rich.Style);
  TCustomRVData& d = rich.RVData();
  Text(d, "Guided tour: ", kKeywords, kPara);
  Text(d, "these notes come with the page below. Read the page, then click ", kNormal, -1);
  Text(d, "Image", kKeywords, -1);
  Text(d, " for the picture that goes with it, or ", kNormal, -1);
  Text(d, "Video", kKeywords, -1);
  Text(d, " for a short Flash movie.", kNormal, -1);
  Text(d, "The buttons on the right move through the pages; Hide closes the tour and keeps your place.", kNormal,
       kPara);
}

// Returns the bytes without touching the disk; the caller decides where they go.
std::string SaveRVF(TCustomRichText& rich) {
  base::MemoryStream out;
  rich.SaveRVFStream(out, false);
  return out.Bytes();
}

}  // namespace sample
