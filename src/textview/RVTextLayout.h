// Turning a document of the model into a QTextDocument that shows it as its
// author wrote it: text styles as character formats, paragraph styles as
// block formats (a run of bordered paragraphs of one style inside a one-cell
// table whose cell has the style's borders, offsets and background), list markers
// with the text they display, labels, sequences and note numbers as text,
// pictures as images (anything that does not decode shows the style sheet's
// invalid-picture image), tables with spans, cell colours and borders, lines
// as bars, outlines, sunken boxes, dots or dashes in their colour and width,
// page breaks as a rule before the paragraph. Note texts follow the
// document under a rule; a note's number links to its text.
//
// Any model the readers make is drawn: a text, paragraph or list style, or a
// list level, that the style sheet does not hold is drawn with the default
// (style 0, or no list level), and each kind of such fault is reported once
// per conversion on stderr.
//
// Links: every jump (text of a jump style, a clickable picture, a hotspot)
// becomes an anchor "rvjump:N", numbered in document order from the root's
// FirstJumpNo, nested documents included; Jumps() maps N back to the item.
//
// Converting runs in steps so a large document shows its first page before
// the rest is converted: Step converts the next top-level items until the
// budget is spent, and reports whether more remain.
#pragma once

#include <QImage>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rvf/CRVData.h"
#include "rvf/RVItem.h"
#include "rvf/RVMarker.h"
#include "rvf/RichText.h"

namespace textview {

// Lengths a document gives in pixels (margins, indents, spacing, widths)
// are drawn at most this long: more than any screen, and far inside the
// range Qt's text layout computes in (values near 2^31 make it loop for
// good).
inline constexpr int kMaxViewLength = 1 << 15;
inline int ViewLength(int64_t v, int64_t least = 0) { return int(std::clamp<int64_t>(v, least, kMaxViewLength)); }

struct JumpTarget {
  rvf::TCustomRVData* document = nullptr;
  int itemNo = -1;
};

class RVTextLayout {
 public:
  RVTextLayout(rvf::TCustomRichText& control, QTextDocument& out);

  // Clears the output and sets its margins; conversion starts at item 0.
  void Begin();
  // Converts top-level items for about `budgetMs` milliseconds (at least
  // one item); false once everything, notes included, is converted.
  bool Step(int budgetMs);
  bool Done() const { return done_; }

  const std::vector<JumpTarget>& Jumps() const { return jumps_; }
  // The picture a picture record shows (decoded, or the invalid-picture image).
  QImage PictureImage(const rvf::RVPicture& picture) const;

 private:
  struct Ctx {
    rvf::TCustomRVData* doc;
    QTextCursor cursor;
    bool fresh;               // the cursor's block is empty and unused
    QTextFrame* border = nullptr;
    int borderPara = -1;
  };
  void Item(Ctx& c, int i);
  void Text(Ctx& c, int i);
  void Line(Ctx& c, const rvf::TRVBreakItemInfo& line);
  void StartParagraph(Ctx& c, int i);
  void LeaveBorder(Ctx& c);
  void Table(Ctx& c, int i);
  void Render(rvf::TCustomRVData& doc, QTextCursor cursor);
  void Notes();
  QString TextOf(rvf::TCustomRVData& doc, int i, int style);

  // Indexes into the style sheet, checked: a text style (the paragraph's
  // default for the largest number) and a paragraph style that the sheet
  // holds, or style 0 (-1 when the sheet has none of that kind); the level
  // that draws a list marker, or null.
  int TextStyle(int32_t styleNo, int32_t paraNo);
  int ParaStyle(int32_t paraNo);
  const rvf::TRVListLevel* ListLevel(const rvf::TRVMarkerItemInfo& marker);
  enum Fault : unsigned { kTextStyleFault = 1, kParaStyleFault = 2, kListFault = 4 };
  void Report(Fault fault, const std::string& what);

  const QTextCharFormat& CharFormat(int style);
  QTextBlockFormat BlockFormat(int para) const;
  QString AddImage(const rvf::RVPicture& picture);
  int AddJump(rvf::TCustomRVData* doc, int itemNo);

  rvf::TCustomRichText& control_;
  rvf::TRVStyle& sheet_;
  QTextDocument& out_;
  Ctx root_;
  int next_ = 0;
  bool done_ = false;
  std::vector<JumpTarget> jumps_;
  std::vector<QTextCharFormat> charFormats_;
  std::vector<bool> charReady_;
  unsigned reported_ = 0;
  std::map<const void*, QString> images_;
  int imageCount_ = 0;
  struct Note {
    rvf::TCustomRVData* doc;
    QString number;
  };
  std::vector<Note> notes_;
};

}  // namespace textview
