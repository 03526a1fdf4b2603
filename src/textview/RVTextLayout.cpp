// The document model as a QTextDocument.
#include "textview/RVTextLayout.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QTextBlock>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cstdio>

#include "platform/qtext.h"
#include "rvf/RVCodePage.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVItem.h"
#include "rvf/RVLabelItem.h"
#include "rvf/RVMarker.h"
#include "rvf/RVNote.h"
#include "rvf/RVSeqItem.h"
#include "rvf/RVTable.h"

namespace textview {

using namespace rvf;

namespace {

// Converts a rich-text item list into a QTextDocument through cursors. Begin resets the document
// and the caches, then repeated Step calls convert top-level items in batches until one returns
// false. Item dispatches each item, opening paragraphs through StartParagraph, while Table sends
// its cells back through Render. A context carries the cursor, the open border box and a "fresh"
// flag, which means that the current block is empty and must be reused instead of adding another.
// Jumps and notes are numbered in the order met, and Notes appends the note bodies after the last
// item.
bool IsNone(TColor c) { return c == clNone; }

// Reads the byte string as UTF-16 units in the machine's byte order. The explicit length keeps
// embedded zeros, and the division drops an odd last byte: 5 bytes give 2 units.
QString FromUnicodeBytes(const std::string& bytes) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), qsizetype(bytes.size() / 2));
}

// Code pages 0 and 1252 go straight through platform::ToQ. Others become UTF-8 first, which is
// what fromStdString expects.
QString FromCodePage(const std::string& text, int cp) {
  if (cp == 0 || cp == 1252) return platform::ToQ(text);
  return QString::fromStdString(AnsiToUtf8(text, cp));
}

// A table nested in a cell is converted with the cell; deeper nesting than
// this shows the inner table's text only.
constexpr int kMaxTableDepth = 16;
// Counts the Table calls now active on this thread. Table raises it before filling cells and
// lowers it afterwards, so a new return between those two points would leave the count too high
// for later tables.
thread_local int tableDepth = 0;

// Room above and below a horizontal line, in pixels.
constexpr int kLineMargin = 6;

// A one-cell table as wide as the text, drawing no edges of its own: its
// cell draws the edges of a bordered paragraph or of a horizontal line.
QTextTableFormat BoxFormat() {
  QTextTableFormat tf;
  tf.setBorderCollapse(true);
  tf.setBorder(0);
  tf.setCellSpacing(0);
  tf.setCellPadding(0);
  tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  return tf;
}

enum class Edge { Top, Left, Bottom, Right };
// Sets width, brush and style for one side only, so a line can show just its top edge and a sunken
// rectangle can use two colours.
void SetEdge(QTextTableCellFormat& f, Edge edge, qreal width, const QColor& color, QTextFrameFormat::BorderStyle style) {
  const QBrush brush(color);
  switch (edge) {
    case Edge::Top: f.setTopBorder(width), f.setTopBorderBrush(brush), f.setTopBorderStyle(style); break;
    case Edge::Left: f.setLeftBorder(width), f.setLeftBorderBrush(brush), f.setLeftBorderStyle(style); break;
    case Edge::Bottom: f.setBottomBorder(width), f.setBottomBorderBrush(brush), f.setBottomBorderStyle(style); break;
    case Edge::Right: f.setRightBorder(width), f.setRightBorderBrush(brush), f.setRightBorderStyle(style); break;
  }
}

}  // namespace

// The control must already have a style sheet, because its Style pointer is dereferenced here. No
// items are converted until Step.
RVTextLayout::RVTextLayout(TCustomRichText& control, QTextDocument& out)
    : control_(control), sheet_(*control.Style), out_(out), root_{&control.RVData(), QTextCursor(&out), true} {}

// Starts a conversion from the first item and may be called again to redo it. Everything gathered
// by an earlier run is dropped, including jump numbers, note indexes and cached formats.
void RVTextLayout::Begin() {
  out_.clear();
  out_.setUndoRedoEnabled(false);
  // This has to come before the frame margins below: Qt applies the document margin to the root
  // frame, so setting it later would overwrite all four.
  out_.setDocumentMargin(0);
  QTextFrameFormat ff = out_.rootFrame()->frameFormat();
  ff.setLeftMargin(ViewLength(control_.LeftMargin));
  ff.setRightMargin(ViewLength(control_.RightMargin));
  ff.setTopMargin(ViewLength(control_.TopMargin));
  ff.setBottomMargin(ViewLength(control_.BottomMargin));
  out_.rootFrame()->setFrameFormat(ff);
  // Clearing the document leaves one empty block, so the new context starts fresh and the first
  // paragraph fills that block instead of leaving a blank line above it.
  root_ = Ctx{&control_.RVData(), QTextCursor(&out_), true};
  next_ = 0;
  done_ = false;
  jumps_.clear();
  notes_.clear();
  // The cache gets one slot for each text style present now. TextStyle checks indexes against this
  // size, so a style added to the sheet later counts as missing until the next Begin.
  charFormats_.assign(size_t(std::max(0, sheet_.TextStyles.Count())), QTextCharFormat());
  charReady_.assign(charFormats_.size(), false);
  reported_ = 0;
  images_.clear();
  imageCount_ = 0;
}

// Converts items until the time budget is spent and returns true while more remain. With 200 items
// and a budget of 0, four calls finish the work, ending at items 64, 128, 192 and 200, and the
// fourth returns false.
bool RVTextLayout::Step(int budgetMs) {
  if (done_) return false;
  QElapsedTimer clock;
  clock.start();
  TCustomRVData& doc = *root_.doc;
  // One edit block around the batch lets Qt handle its many insertions as a single change instead
  // of updating the layout after each.
  root_.cursor.beginEditBlock();
  do {
    // The clock is read only between batches of up to 64 items, so even a zero budget makes
    // progress, and one slow batch can overrun the budget.
    for (int k = 0; k < 64 && next_ < doc.CountItems(); ++k) Item(root_, next_++);
  } while (next_ < doc.CountItems() && clock.elapsed() < budgetMs);
  if (next_ >= doc.CountItems()) {
    Notes();
    done_ = true;
  }
  root_.cursor.endEditBlock();
  return !done_;
}

// Converts a whole nested document, such as a table cell, at a cursor standing in an empty block.
// Its own context keeps a border opened inside from affecting the caller, while jumps and notes
// still join the shared lists in reading order.
void RVTextLayout::Render(TCustomRVData& doc, QTextCursor cursor) {
  Ctx c{&doc, cursor, true};
  for (int i = 0; i < doc.CountItems(); ++i) Item(c, i);
}

// Numbers run on from the control's FirstJumpNo: if that is 100, the first jump gets 100 and the
// second 101. Skipping or reordering a call would shift the number of every later jump.
int RVTextLayout::AddJump(TCustomRVData* doc, int itemNo) {
  jumps_.push_back({doc, itemNo});
  return control_.RVData().FirstJumpNo + int(jumps_.size()) - 1;
}

// ---------------------------------------------------------------- formats

int RVTextLayout::TextStyle(int32_t styleNo, int32_t paraNo) {
  int32_t s = styleNo;
  if (s == 0x7FFFFFFF) {
    // The default text style of the item's paragraph.
    const int para = ParaStyle(paraNo);
    s = para >= 0 ? sheet_.ParaStyles[para].DefStyleNo : 0;
    if (s < 0) s = 0;
  }
  const int count = int(charFormats_.size());
  if (s >= 0 && s < count) return s;
  Report(kTextStyleFault, "text style " + std::to_string(s) + " is not in the style sheet");
  return count > 0 ? 0 : -1;
}

// Checks a paragraph style number in the same way: a bad one is reported and falls back to style
// 0, or to -1 when the sheet has no paragraph styles.
int RVTextLayout::ParaStyle(int32_t paraNo) {
  const int count = sheet_.ParaStyles.Count();
  if (paraNo >= 0 && paraNo < count) return paraNo;
  Report(kParaStyleFault, "paragraph style " + std::to_string(paraNo) + " is not in the style sheet");
  return count > 0 ? 0 : -1;
}

// Returns null when the marker has no usable level, so callers must test the result and keep the
// marker's plain look in that case.
const TRVListLevel* RVTextLayout::ListLevel(const TRVMarkerItemInfo& m) {
  // A marker of no list (the sheet had none when it was read) is no fault.
  if (m.ListNo < 0) return nullptr;
  const TRVListLevel* level = FindListLevel(&sheet_, m.ListNo, m.Level);
  if (!level)
    Report(kListFault, "list " + std::to_string(m.ListNo) + " has no level " + std::to_string(m.Level));
  return level;
}

// Each kind of fault owns one bit in reported_, so a damaged document prints one line per kind
// rather than one per item. Begin clears the bits.
void RVTextLayout::Report(Fault fault, const std::string& what) {
  if (reported_ & fault) return;
  reported_ |= fault;
  std::fprintf(stderr, "textview: %s; drawn with the default\n", what.c_str());
}

// Builds a style's format on first use and then returns the cached one. The reference points into
// the cache and is lost at the next Begin. Callers that add a link or a tooltip change a copy,
// since changing the cached format would affect all later text in that style.
const QTextCharFormat& RVTextLayout::CharFormat(int style) {
  static const QTextCharFormat none;
  // Indexes come checked (TextStyle); -1 stands for a sheet without styles.
  if (style < 0 || size_t(style) >= charFormats_.size()) return none;
  QTextCharFormat& f = charFormats_[size_t(style)];
  if (charReady_[size_t(style)]) return f;
  charReady_[size_t(style)] = true;
  const TFontInfo& s = sheet_.TextStyles[style];
  f.setFontFamilies({platform::ToQ(s.FontName)});
  f.setFontPointSize(std::clamp(s.Size, 1, 1638));
  f.setFontWeight(s.Style & fsBold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(s.Style & fsItalic);
  f.setFontUnderline(s.Style & fsUnderline);
  f.setFontStrikeOut(s.Style & fsStrikeOut);
  f.setFontOverline(s.StyleEx & rvfsOverline);
  if (s.StyleEx & rvfsAllCaps) f.setFontCapitalization(QFont::AllUppercase);
  f.setForeground(platform::WinColor(s.Color));
  if (!IsNone(s.BackColor)) f.setBackground(platform::WinColor(s.BackColor));
  if (s.SubSuperScriptType == 1) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  else if (s.SubSuperScriptType == 2) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  // Zero and 100 both leave the normal glyph width, so no stretch is stored for them.
  if (s.CharScale > 0 && s.CharScale != 100) f.setFontStretch(std::clamp(s.CharScale, 1, 4000));
  if (s.CharSpacing != 0) {
    f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    f.setFontLetterSpacing(std::clamp(s.CharSpacing, -100, 100));
  }
  return f;
}

// Translates a paragraph style into block settings. StartParagraph then adjusts the result for
// border boxes, page breaks and list levels, so this holds only what the style itself says.
QTextBlockFormat RVTextLayout::BlockFormat(int para) const {
  QTextBlockFormat b;
  if (para < 0) return b;
  const TParaInfo& p = sheet_.ParaStyles[para];
  switch (p.Alignment) {
    case rvaRight: b.setAlignment(Qt::AlignRight); break;
    case rvaCenter: b.setAlignment(Qt::AlignHCenter); break;
    case rvaJustify: b.setAlignment(Qt::AlignJustify); break;
    default: b.setAlignment(Qt::AlignLeft); break;
  }
  b.setLeftMargin(ViewLength(p.LeftIndent));
  b.setRightMargin(ViewLength(p.RightIndent));
  // The first-line indent may be negative for a hanging indent, so a negative limit is passed
  // here, unlike for the margins.
  b.setTextIndent(ViewLength(p.FirstIndent, -kMaxViewLength));
  b.setTopMargin(ViewLength(p.SpaceBefore));
  b.setBottomMargin(ViewLength(p.SpaceAfter));
  // Two readings of the same number: in the "space between" type it is a distance added between
  // lines, otherwise a percentage. So 150 gives one and a half line heights, 100 is left to the
  // default, and 5 is raised to 10.
  if (p.LineSpacingType == rvlsSpaceBetween)
    b.setLineHeight(std::clamp(p.LineSpacing, 0, 1000), QTextBlockFormat::LineDistanceHeight);
  else if (p.LineSpacing > 0 && p.LineSpacing != 100)
    b.setLineHeight(std::clamp(p.LineSpacing, 10, 1000), QTextBlockFormat::ProportionalHeight);
  if (!IsNone(p.Background.Color)) b.setBackground(platform::WinColor(p.Background.Color));
  if (p.Options & rvpaoNoWrap) b.setNonBreakableLines(true);
  // Tab stops, and the stop a hanging indent makes where its lines start.
  QList<QTextOption::Tab> tabs;
  for (const TRVTabInfo& t : p.Tabs) tabs << QTextOption::Tab(ViewLength(t.Position), QTextOption::LeftTab);
  // The extra stop is added only if the style has none at or before the left indent. With
  // LeftIndent 40 and FirstIndent -20, a stop at 60 gives stops 40 and 60, while a stop at 30
  // suppresses the extra one.
  if (p.FirstIndent < 0 && std::none_of(p.Tabs.begin(), p.Tabs.end(), [&](const TRVTabInfo& t) {
        return t.Position <= p.LeftIndent;
      }))
    tabs << QTextOption::Tab(ViewLength(p.LeftIndent), QTextOption::LeftTab);
  // The hanging stop was appended last, so the list is put back in ascending order.
  std::sort(tabs.begin(), tabs.end(), [](const QTextOption::Tab& a, const QTextOption::Tab& b) {
    return a.position < b.position;
  });
  if (!tabs.isEmpty()) b.setTabPositions(tabs);
  return b;
}

// ---------------------------------------------------------------- items

QString RVTextLayout::TextOf(TCustomRVData& doc, int i, int style) {
  // The encoding is chosen per item: the Unicode flag decides first, and only unflagged text uses
  // the code page of its style.
  const RVItemEntry& e = doc.Items[size_t(i)];
  if (e.Item->ItemFlags & rvifUnicode) return FromUnicodeBytes(e.Text);
  return FromCodePage(e.Text, doc.CodePageOfStyle(style));
}

// Steps out of the border box into the block Qt keeps after a table. Marking that block fresh lets
// the next paragraph use it, which avoids an empty line below the box. Does nothing when no box is
// open.
void RVTextLayout::LeaveBorder(Ctx& c) {
  if (!c.border) return;
  c.cursor.setPosition(c.border->lastPosition());
  c.cursor.movePosition(QTextCursor::NextBlock);
  c.border = nullptr;
  c.borderPara = -1;
  c.fresh = true;
}

// Opens the block for item i. Consecutive paragraphs of the same bordered style share one box; a
// different style closes it first. The order matters: leave the old box, draw the page-break rule,
// open a new box, then format the block the text will go into.
void RVTextLayout::StartParagraph(Ctx& c, int i) {
  TCustomRVItemInfo* item = c.doc->Items[size_t(i)].Item.get();
  const int para = ParaStyle(item->ParaNo);
  const TParaInfo& p = sheet_.ParaStyles[std::max(para, 0)];
  const bool bordered = para >= 0 && p.Border.Style != rvbNone && p.Border.Width > 0;
  // A paragraph that leaves a bordered run steps out of its frame.
  if (c.border && (!bordered || c.borderPara != para)) LeaveBorder(c);
  if (c.doc->ItemPageBreak(i)) {
    // A page break shows as a rule above the paragraph.
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    if (c.fresh) c.cursor.setBlockFormat(rule);
    else c.cursor.insertBlock(rule);
    // The rule now occupies this block, so the paragraph or box that follows must insert its own.
    c.fresh = false;
  }
  if (bordered && !c.border) {
    // A one-cell table: its cell has a border of its own on each side.
    QTextTableFormat tf = BoxFormat();
    tf.setLeftMargin(ViewLength(p.LeftIndent));
    tf.setRightMargin(ViewLength(p.RightIndent));
    if (!c.fresh) c.cursor.insertBlock(QTextBlockFormat());
    QTextTable* box = c.cursor.insertTable(1, 1, tf);
    QTextTableCell cell = box->cellAt(0, 0);
    QTextTableCellFormat cf = cell.format().toTableCellFormat();
    // A double border needs room for two strokes and the gap, so its width is tripled after
    // clamping: 2 becomes 6.
    const qreal w = std::clamp(p.Border.Width, 1, 50) * (p.Border.Style == rvbDouble ? 3 : 1);
    const QBrush brush(platform::WinColor(p.Border.Color));
    const TRVBooleanRect& v = p.Border.VisibleBorders;
    cf.setLeftBorder(v.Left ? w : 0);
    cf.setTopBorder(v.Top ? w : 0);
    cf.setRightBorder(v.Right ? w : 0);
    cf.setBottomBorder(v.Bottom ? w : 0);
    cf.setLeftBorderBrush(brush);
    cf.setTopBorderBrush(brush);
    cf.setRightBorderBrush(brush);
    cf.setBottomBorderBrush(brush);
    cf.setBorderStyle(p.Border.Style == rvbDouble ? QTextFrameFormat::BorderStyle_Double
                                                  : QTextFrameFormat::BorderStyle_Solid);
    const TRVRect& o = p.Border.BorderOffsets;
    cf.setLeftPadding(ViewLength(o.Left, 1));
    cf.setTopPadding(ViewLength(o.Top, 1));
    cf.setRightPadding(ViewLength(o.Right, 1));
    cf.setBottomPadding(ViewLength(o.Bottom, 1));
    if (!IsNone(p.Background.Color)) cf.setBackground(platform::WinColor(p.Background.Color));
    cell.setFormat(cf);
    // The context's cursor moves into the cell, so later items land inside the box until
    // LeaveBorder moves it out.
    c.cursor = cell.firstCursorPosition();
    c.border = box;
    c.borderPara = para;
    c.fresh = true;
  }
  QTextBlockFormat b = BlockFormat(para);
  // The box already carries the paragraph's indents as table margins; keeping them here too would
  // indent the text twice.
  if (c.border) {
    b.setLeftMargin(0);
    b.setRightMargin(0);
  }
  if (c.doc->ItemPageBreak(i)) b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  // A list marker sets the indents of its level.
  if (item->StyleNo == -11) {
    if (const TRVListLevel* found = ListLevel(*static_cast<TRVMarkerItemInfo*>(item))) {
      const TRVListLevel& level = *found;
      b.setLeftMargin(ViewLength(level.LeftIndent));
      // The text indent is relative to the left margin. A LeftIndent of 48 and a MarkerIndent of
      // 24 give -24, so the marker's line starts at 24 and wrapped lines at 48. Subtracting in 64
      // bits avoids overflow with extreme stored values.
      b.setTextIndent(ViewLength(int64_t(level.MarkerIndent) - level.LeftIndent, -kMaxViewLength));
      QList<QTextOption::Tab> tabs;
      tabs << QTextOption::Tab(ViewLength(int64_t(level.LeftIndent) + level.FirstIndent), QTextOption::LeftTab);
      b.setTabPositions(tabs);
    }
  }
  if (c.fresh) {
    c.cursor.setBlockFormat(b);
  } else {
    c.cursor.insertBlock(b);
  }
  c.fresh = false;
}

// A StyleNo of zero or more is a text style, and a negative one selects the item kind. Tables and
// horizontal lines return early because they place their own blocks; other items first make sure a
// paragraph is open, then insert at the cursor.
void RVTextLayout::Item(Ctx& c, int i) {
  TCustomRVData& doc = *c.doc;
  TCustomRVItemInfo* item = doc.Items[size_t(i)].Item.get();
  const int kind = item->StyleNo;
  if (kind == -60) {
    Table(c, i);
    return;
  }
  if (kind == -1) {
    Line(c, *static_cast<TRVBreakItemInfo*>(item));
    return;
  }
  // The fresh test matters after a table or line: an item that claims to continue a paragraph
  // still needs its block formatted there.
  if (doc.StartsPara(i) || c.fresh) StartParagraph(c, i);
  else if (item->StartsNewLine()) c.cursor.insertText(QString(QChar::LineSeparator));

  if (kind >= 0) {
    Text(c, i);
    return;
  }
  switch (kind) {
    case -3:
    case -10: {
      auto* g = static_cast<TRVGraphicItemInfo*>(item);
      QTextImageFormat f;
      f.setName(AddImage(g->HasImage ? g->Image : sheet_.InvalidPicture));
      QImage img = PictureImage(g->HasImage ? g->Image : sheet_.InvalidPicture);
      // Each dimension falls back on its own to the decoded picture's size when the item gives
      // none.
      int w = g->ImageWidth > 0 ? g->ImageWidth : img.width();
      int h = g->ImageHeight > 0 ? g->ImageHeight : img.height();
      if (w > 0) f.setWidth(ViewLength(w));
      if (h > 0) f.setHeight(ViewLength(h));
      if (g->VAlign == 1) f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
      else if (g->VAlign == 2) f.setVerticalAlignment(QTextCharFormat::AlignTop);
      if (!g->Alt.empty()) f.setToolTip(platform::ToQ(g->Alt));
      if (kind == -10) {
        f.setAnchor(true);
        f.setAnchorHref(QStringLiteral("rvjump:%1").arg(AddJump(&doc, i)));
      }
      c.cursor.insertImage(f);
      return;
    }
    case -4: {
      // A hotspot without its image list still takes a jump number.
      AddJump(&doc, i);
      return;
    }
    case -12: {
      auto* tab = static_cast<TRVTabItemInfo*>(item);
      c.cursor.insertText(QStringLiteral("\t"), CharFormat(TextStyle(tab->TextStyleNo, item->ParaNo)));
      return;
    }
    case -11: {
      auto* m = static_cast<TRVMarkerItemInfo*>(item);
      QString shown = platform::ToQ(m->DisplayString);
      QTextCharFormat f;
      int32_t textStyle = 0;
      // The marker borrows the look of the text right after it, or of style 0 when no text item
      // follows. The level's own font, if it has one, then overrides the family, size, colour,
      // weight and italics.
      if (i + 1 < doc.CountItems() && doc.Items[size_t(i + 1)].Item->StyleNo >= 0)
        textStyle = doc.Items[size_t(i + 1)].Item->StyleNo;
      f = CharFormat(TextStyle(textStyle, item->ParaNo));
      f.setFontUnderline(false);
      if (const TRVListLevel* found = ListLevel(*m)) {
        const TRVListLevel& level = *found;
        if (level.HasFont) {
          f.setFontFamilies({platform::ToQ(level.Font.Name)});
          // A negative height is in pixels and is converted at 96 pixels per inch, so -16 becomes
          // 12 points. Otherwise the size borrowed from the text stays.
          if (level.Font.Height < 0) f.setFontPointSize(std::clamp(-double(level.Font.Height) * 72.0 / 96.0, 1.0, 1000.0));
          f.setForeground(platform::WinColor(level.Font.Color));
          f.setFontWeight(level.Font.Style & fsBold ? QFont::Bold : QFont::Normal);
          f.setFontItalic(level.Font.Style & fsItalic);
        }
        if (level.ListType == rvlstUnicodeBullet)
          shown = QString::fromStdU16String(level.FormatStringW);
        else if (level.ListType == rvlstPicture || level.ListType == rvlstImageList)
          shown = QString(QChar(0x2022));
        // Symbol fonts put the bullet at 0xB7.
        if (shown == QString(QChar(0xB7))) shown = QString(QChar(0x2022));
      }
      // The tab carries the text from the marker to the stop that StartParagraph set for this
      // level.
      c.cursor.insertText(shown + QStringLiteral("\t"), f);
      return;
    }
    case -200:
    case -202:
    case -205: {
      auto* label = static_cast<TRVLabelItemInfo*>(item);
      c.cursor.insertText(platform::ToQ(label->Text), CharFormat(TextStyle(label->TextStyleNo, item->ParaNo)));
      return;
    }
    case -203:
    case -204: {
      auto* note = static_cast<TCustomRVNoteItemInfo*>(item);
      QTextCharFormat f = CharFormat(TextStyle(note->TextStyleNo, item->ParaNo));
      QString number = platform::ToQ(note->Text);
      if (note->Document()) {
        // The note's position in this list ties the link here to the anchor that Notes writes with
        // the same index. A note without a document shows its number but gets no link or entry.
        notes_.push_back({note->Document(), number});
        f.setAnchor(true);
        f.setAnchorHref(QStringLiteral("rvnote:%1").arg(notes_.size() - 1));
      }
      c.cursor.insertText(number, f);
      return;
    }
    default:
      return;  // controls and image-list items have nothing to draw here
  }
}

// Inserts a text item into the open paragraph. Styles marked as jumps also register a jump number
// and carry it in the link address.
void RVTextLayout::Text(Ctx& c, int i) {
  TCustomRVData& doc = *c.doc;
  TCustomRVItemInfo* item = doc.Items[size_t(i)].Item.get();
  const int style = TextStyle(item->StyleNo, item->ParaNo);
  const QString text = TextOf(doc, i, style);
  if (style >= 0 && sheet_.TextStyles[style].Jump) {
    QTextCharFormat f = CharFormat(style);
    f.setAnchor(true);
    f.setAnchorHref(QStringLiteral("rvjump:%1").arg(AddJump(&doc, i)));
    if (!item->Hint.empty()) f.setToolTip(platform::ToQ(item->Hint));
    c.cursor.insertText(text, f);
  } else {
    c.cursor.insertText(text, CharFormat(style));
  }
}

// A horizontal line is a one-cell table as wide as the text: its edges draw
// the line (Qt's own rule has one colour and one width), and its empty cell
// is as high as the shape needs.
void RVTextLayout::Line(Ctx& c, const TRVBreakItemInfo& line) {
  LeaveBorder(c);
  if (!c.fresh) c.cursor.insertBlock(QTextBlockFormat());
  const int width = std::max(1, int(line.LineWidth));
  // A line without a colour of its own takes that of text style 0, or black when the sheet has no
  // text styles.
  QColor color = IsNone(line.Color) ? (sheet_.TextStyles.Count() > 0 ? platform::WinColor(sheet_.TextStyles[0].Color)
                                                                      : QColor(Qt::black))
                                    : platform::WinColor(line.Color);
  QTextTableFormat tf = BoxFormat();
  tf.setTopMargin(kLineMargin);
  tf.setBottomMargin(kLineMargin);
  QTextTable* table = c.cursor.insertTable(1, 1, tf);
  QTextTableCell cell = table->cellAt(0, 0);
  QTextTableCellFormat cf = cell.format().toTableCellFormat();
  const auto solid = QTextFrameFormat::BorderStyle_Solid;
  int inner = 0;  // the height inside the edges
  switch (line.Style) {
    case 1:    // a rectangle outline
    case 2: {  // a sunken rectangle: shadow above and left, light below and right
      const bool sunken = line.Style == 2;
      const QColor dark = sunken ? QColor(128, 128, 128) : color, light = sunken ? QColor(Qt::white) : color;
      SetEdge(cf, Edge::Top, 1, dark, solid);
      SetEdge(cf, Edge::Left, 1, dark, solid);
      SetEdge(cf, Edge::Bottom, 1, light, solid);
      SetEdge(cf, Edge::Right, 1, light, solid);
      // The outline takes one pixel above and one below, so a width of 10 leaves 8 inside. Widths
      // of 1 or 2 leave nothing.
      inner = std::max(0, width - 2);
      break;
    }
    case 3: SetEdge(cf, Edge::Top, width, color, QTextFrameFormat::BorderStyle_Dotted); break;
    case 4: SetEdge(cf, Edge::Top, width, color, QTextFrameFormat::BorderStyle_Dashed); break;
    default: SetEdge(cf, Edge::Top, width, color, solid); break;  // a line, a bar when wider
  }
  cell.setFormat(cf);
  QTextCursor in = cell.firstCursorPosition();
  QTextBlockFormat empty;
  // Without a fixed height the empty block would be as tall as a line of text and push the edges
  // apart.
  empty.setLineHeight(inner, QTextBlockFormat::FixedHeight);
  in.setBlockFormat(empty);
  // Go on after the line, in the block Qt keeps there.
  c.cursor.setPosition(table->lastPosition());
  c.cursor.movePosition(QTextCursor::NextBlock);
  c.fresh = true;
}

// Builds the grid in a fixed order: table format and column widths, insertion, merging of spans,
// then cell formats and contents. Merging comes before filling so that cellAt returns the final
// cell.
void RVTextLayout::Table(Ctx& c, int i) {
  auto* t = static_cast<TRVTableItemInfo*>(c.doc->Items[size_t(i)].Item.get());
  const int rows = t->RowCount(), cols = t->ColCount();
  LeaveBorder(c);
  if (rows <= 0 || cols <= 0) return;
  if (c.doc->ItemPageBreak(i)) {
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    if (c.fresh) c.cursor.setBlockFormat(rule);
    else c.cursor.insertBlock(rule);
    c.fresh = false;
  }
  if (!c.fresh) c.cursor.insertBlock(QTextBlockFormat());
  QTextTableFormat tf;
  tf.setBorderCollapse(true);
  tf.setBorder(ViewLength(t->CellBorderWidth));
  tf.setBorderBrush(platform::WinColor(t->CellBorderColor));
  tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  tf.setCellSpacing(ViewLength(t->CellHSpacing));
  tf.setCellPadding(ViewLength(t->CellHPadding));
  tf.setAlignment(Qt::AlignLeft);
  // The sign carries the unit: 300 is a fixed length, -50 means 50 percent, and -150 is cut to
  // 100. Zero leaves the width to Qt. Cell widths below follow the same rule.
  if (t->BestWidth > 0) tf.setWidth(QTextLength(QTextLength::FixedLength, ViewLength(t->BestWidth)));
  else if (t->BestWidth < 0) tf.setWidth(QTextLength(QTextLength::PercentageLength, std::min<qreal>(100, -qreal(t->BestWidth))));
  if (!IsNone(t->Color) && t->Color != clWindow) tf.setBackground(platform::WinColor(t->Color));
  // Column widths from cells that span one column.
  QList<QTextLength> widths;
  bool anyWidth = false;
  for (int col = 0; col < cols; ++col) {
    QTextLength w(QTextLength::VariableLength, 0);
    for (int r = 0; r < rows; ++r)
      if (TRVTableCellData* cell = t->Cell(r, col); cell && cell->ColSpan == 1 && cell->BestWidth != 0) {
        // The first row with a usable width decides the column; later rows are not consulted.
        w = cell->BestWidth > 0 ? QTextLength(QTextLength::FixedLength, ViewLength(cell->BestWidth))
                                : QTextLength(QTextLength::PercentageLength, std::min<qreal>(100, -qreal(cell->BestWidth)));
        anyWidth = true;
        break;
      }
    widths << w;
  }
  if (anyWidth) tf.setColumnWidthConstraints(widths);
  QTextTable* table = c.cursor.insertTable(rows, cols, tf);
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < cols; ++col)
      if (TRVTableCellData* cell = t->Cell(r, col); cell && (cell->RowSpan > 1 || cell->ColSpan > 1))
        table->mergeCells(r, col, std::min(cell->RowSpan, rows - r), std::min(cell->ColSpan, cols - col));
  ++tableDepth;
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < cols; ++col) {
      TRVTableCellData* cell = t->Cell(r, col);
      // A place without a cell is left alone. Where a span covers it, cellAt would return the
      // merged cell, whose format must not be overwritten.
      if (!cell) continue;
      QTextTableCell qc = table->cellAt(r, col);
      QTextTableCellFormat cf = qc.format().toTableCellFormat();
      if (!IsNone(cell->Color)) cf.setBackground(platform::WinColor(cell->Color));
      if (t->CellBorderWidth > 0) {
        QBrush brush(platform::WinColor(IsNone(cell->BorderColor) ? t->CellBorderColor : cell->BorderColor));
        qreal w = ViewLength(t->CellBorderWidth);
        cf.setLeftBorder(cell->VisibleBorders.Left ? w : 0);
        cf.setTopBorder(cell->VisibleBorders.Top ? w : 0);
        cf.setRightBorder(cell->VisibleBorders.Right ? w : 0);
        cf.setBottomBorder(cell->VisibleBorders.Bottom ? w : 0);
        cf.setLeftBorderBrush(brush);
        cf.setTopBorderBrush(brush);
        cf.setRightBorderBrush(brush);
        cf.setBottomBorderBrush(brush);
        cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      }
      // Rules between rows and between columns (not around the table unless
      // the outermost ones are asked for).
      const int lastRow = r + std::max(1, std::min(cell->RowSpan, rows - r)) - 1;
      // Last row and column covered, after cutting the span to the grid. In a three-column table,
      // a cell at column 0 spanning 2 ends at column 1, so it still gets a rule on its right.
      const int lastCol = col + std::max(1, std::min(cell->ColSpan, cols - col)) - 1;
      // Rules are applied after the cell borders, so where both exist on a side the rule's width
      // and colour win.
      if (t->HRuleWidth > 0) {
        const qreal w = std::min(t->HRuleWidth, 50);
        const QBrush rule(platform::WinColor(t->HRuleColor));
        if (lastRow < rows - 1 || t->HOutermostRule) cf.setBottomBorder(w), cf.setBottomBorderBrush(rule);
        if (r == 0 && t->HOutermostRule) cf.setTopBorder(w), cf.setTopBorderBrush(rule);
        cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      }
      if (t->VRuleWidth > 0) {
        const qreal w = std::min(t->VRuleWidth, 50);
        const QBrush rule(platform::WinColor(t->VRuleColor));
        if (lastCol < cols - 1 || t->VOutermostRule) cf.setRightBorder(w), cf.setRightBorderBrush(rule);
        if (col == 0 && t->VOutermostRule) cf.setLeftBorder(w), cf.setLeftBorderBrush(rule);
        cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      }
      if (cell->VAlign == rvcMiddle) cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
      else if (cell->VAlign == rvcBottom) cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
      qc.setFormat(cf);
      // The outermost table has depth 1, so cells are filled down to depth 16. Beyond that the
      // grid is still drawn but its cells stay empty, which ends the recursion.
      if (tableDepth <= kMaxTableDepth) Render(*cell, qc.firstCursorPosition());
    }
  --tableDepth;
  // Go on after the table, in the block Qt keeps there.
  c.cursor.setPosition(table->lastPosition());
  c.cursor.movePosition(QTextCursor::NextBlock);
  c.fresh = true;
}

// Lists the collected notes below a short rule. Step calls it once, after the last item, inside
// the same edit block.
void RVTextLayout::Notes() {
  if (notes_.empty()) return;
  QTextCursor& cur = root_.cursor;
  // If the document ends in a bordered paragraph, the cursor is still inside its box; the list
  // must start outside it.
  LeaveBorder(root_);
  QTextBlockFormat rule;
  rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 30));
  if (root_.fresh) cur.setBlockFormat(rule);
  else cur.insertBlock(rule);
  // Notes may hold notes; each is listed once, in the order met.
  for (size_t k = 0; k < notes_.size() && k < 100000; ++k) {
    cur.insertBlock(QTextBlockFormat());
    QTextCharFormat target;
    target.setAnchor(true);
    target.setAnchorNames({QStringLiteral("rvnote-%1").arg(k)});
    target.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    cur.insertText(notes_[k].number, target);
    cur.insertText(QStringLiteral(" "), QTextCharFormat());
    // Not fresh, because the block already holds the note's number; a paragraph opened through
    // Item must start a new block instead of reformatting this one.
    Ctx c{notes_[k].doc, cur, false};
    // This refers to the note's document, not to the list entry, so it stays valid when a nested
    // note makes the list grow and move.
    TCustomRVData& d = *notes_[k].doc;
    for (int i = 0; i < d.CountItems(); ++i) {
      // The note's first paragraph continues the number's line.
      if (i == 0 && d.StartsPara(0) && d.Items[0].Item->StyleNo >= 0) {
        Text(c, 0);
        continue;
      }
      Item(c, i);
    }
    // The next note continues from where this one ended, which may be past a table.
    cur = c.cursor;
  }
}

// ---------------------------------------------------------------- pictures

QImage RVTextLayout::PictureImage(const RVPicture& picture) const {
  QImage img;
  if (!picture.Data.empty()) {
    // The byte array borrows the picture's data without copying it, so it must not outlive this
    // call.
    QByteArray bytes = QByteArray::fromRawData(picture.Data.data(), qsizetype(picture.Data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // A picture's claimed size never buys more than a screenful of pixels.
    QSize size = reader.size();
    // The limit is 67,108,864 pixels: 8192 by 8192 is just decoded, 10000 by 10000 is not. The
    // product is taken in 64 bits so that huge claimed sizes cannot wrap to a small number.
    // Formats that report no size in advance are still read.
    if (!size.isValid() || int64_t(size.width()) * size.height() <= 64LL * 1024 * 1024) img = reader.read();
  }
  if (img.isNull() && &picture != &sheet_.InvalidPicture) return PictureImage(sheet_.InvalidPicture);
  return img;
}

// Registers a picture with the document once and returns the resource name that image formats
// refer to. The key is the picture's address, so repeated use of one object, such as the
// placeholder, shares a resource, and pictures must stay in place during the conversion.
QString RVTextLayout::AddImage(const RVPicture& picture) {
  auto it = images_.find(&picture);
  if (it != images_.end()) return it->second;
  QString name = QStringLiteral("rvimg:%1").arg(imageCount_++);
  out_.addResource(QTextDocument::ImageResource, QUrl(name), PictureImage(picture));
  images_.emplace(&picture, name);
  return name;
}

}  // namespace textview
