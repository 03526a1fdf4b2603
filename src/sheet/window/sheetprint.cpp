#include "sheet/window/sheetprint.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <QFontMetricsF>
#include <functional>
#include <map>
#include <vector>

#include "sheet/editor.h"
#include "sheet/window/sheetmodel.h"

namespace sheetwindow {

using namespace sheet;

namespace {

constexpr double kPaperPad = 2;       // points between a cell's text and its edges
constexpr double kPaperPixel = 0.75;  // a screen pixel on paper, in points: the unit of an edge's style

// Sizes in points. A column's width is in 1/256 of a character (about 7
// pixels at 96 dpi, plus 5 pixels of padding); a row's height in twips.
double ColWidth(const Sheet& s, int col) {
  auto it = s.colWidths.find(col);
  double px = it == s.colWidths.end() ? 64 : it->second / 256.0 * 7 + 5;
  return px * 0.75;
}
double RowHeight(const Sheet& s, int row) {
  auto it = s.rowHeights.find(row);
  return (it == s.rowHeights.end() ? 255 : it->second) / 20.0;
}

}  // namespace

void SetUpPrinter(QPrinter& printer) {
  printer.setPageSize(QPageSize(QPageSize::A4));
  // The printing system's units are thousandths of an inch: margins 500.
  printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
  printer.setDocName(kReportCaption);
}

int PrintSheet(QPrinter& printer, const Workbook& wb, int sheetIndex) {
  if (sheetIndex < 0 || size_t(sheetIndex) >= wb.sheets.size()) return 0;
  const Sheet& s = wb.sheets[size_t(sheetIndex)];
  QPainter p;
  if (!p.begin(&printer)) return 0;
  // Drawing in points: the painter scales them to the printer's dots. Fonts
  // are sized by the device already, so they are shrunk by the same scale.
  const double scale = printer.resolution() / 72.0;
  p.scale(scale, scale);
  auto paper = [scale](QFont f) {
    f.setPointSizeF(f.pointSizeF() / scale);
    return f;
  };
  const QRectF page = printer.pageLayout().paintRect(QPageLayout::Point);
  const double width = page.width(), height = page.height();
  const double band = 0.2 * 72;   // header and footer bands

  Range used{0, 0, 0, 0};
  bool any = s.Bounds(used);
  for (const auto& m : s.merges) used = Range::Of(std::min(used.top, m.top), std::min(used.left, m.left),
                                                  std::max(used.bottom, m.bottom), std::max(used.right, m.right));
  // Texts run on over empty neighbours past the used area too: the pages
  // take those columns in, as the screen shows them.
  auto runOf = [&](int r, int c, const Cell& cell, const std::function<bool(int)>& free, TextRun& run) {
    RunWay way;
    if (!RunWayOf(wb, s, r, c, cell, way)) return false;
    p.setFont(paper(CellFont(wb.StyleOf(cell).font)));
    const double need =
        QFontMetricsF(p.font(), p.device()).horizontalAdvance(QString::fromStdString(wb.Shown(cell).text)) + 2 * kPaperPad;
    run = SpreadText(c, way, need, [&](int k) { return ColWidth(s, k); }, free);
    return run.first != run.last;
  };
  if (any) {
    const Range cells = used;
    for (const auto& [key, cell] : s.cells) {
      const int r = KeyRow(key), c = KeyCol(key);
      TextRun run;
      if (!cells.Contains(r, c) || !runOf(r, c, cell, [&](int k) { return FreeForText(s, r, k); }, run)) continue;
      used.left = std::min(used.left, run.first);
      used.right = std::max(used.right, run.last);
    }
  }
  // Cut columns and rows into page bands.
  std::vector<std::pair<int, int>> colBands, rowBands;
  for (int c = used.left; c <= used.right;) {
    int first = c;
    double w = ColWidth(s, c++);
    while (c <= used.right && w + ColWidth(s, c) <= width) w += ColWidth(s, c++);
    colBands.push_back({first, c - 1});
  }
  for (int r = used.top; r <= used.bottom;) {
    int first = r;
    double h = RowHeight(s, r++);
    while (r <= used.bottom && h + RowHeight(s, r) <= height - 2 * band) h += RowHeight(s, r++);
    rowBands.push_back({first, r - 1});
  }
  int pages = 0;
  for (const auto& cb : colBands) {
    for (const auto& rb : rowBands) {
      if (pages > 0) printer.newPage();
      ++pages;
      QFont caption("Arial");
      caption.setPointSizeF(9);
      p.setFont(paper(caption));
      p.setPen(Qt::black);
      p.drawText(QRectF(0, 0, width, band), Qt::AlignCenter, kReportCaption);
      p.drawText(QRectF(0, height - band, width, band), Qt::AlignCenter, QString("Page %1").arg(pages));
      if (!any) continue;
      // Where each column and row of the page begins (and the last ends).
      std::vector<double> xs{0}, ys{band};
      for (int c = cb.first; c <= cb.second; ++c) xs.push_back(xs.back() + ColWidth(s, c));
      for (int r = rb.first; r <= rb.second; ++r) ys.push_back(ys.back() + RowHeight(s, r));
      auto colX = [&](int c) { return xs[size_t(c - cb.first)]; };
      auto rowY = [&](int r) { return ys[size_t(r - rb.first)]; };
      // Texts too wide for their cells run on over empty neighbours on
      // the page, as on the screen.
      std::map<uint32_t, TextRun> runs;
      for (int r = rb.first; r <= rb.second; ++r) {
        for (auto it = s.cells.lower_bound(CellKey(r, cb.first)); it != s.cells.end() && it->first <= CellKey(r, cb.second);
             ++it) {
          TextRun run;
          if (runOf(r, KeyCol(it->first), it->second,
                    [&](int k) { return k >= cb.first && k <= cb.second && FreeForText(s, r, k); }, run))
            runs[it->first] = run;
        }
      }
      // Whether the grid line right of column c in row r lies inside a run.
      auto runsOver = [&](int r, int c) {
        for (auto it = runs.lower_bound(CellKey(r, 0)); it != runs.end() && KeyRow(it->first) == r; ++it)
          if (it->second.first <= c && c < it->second.last) return true;
        return false;
      };
      // The area a cell prints in: a merged area's first cell takes all of it.
      auto areaOf = [&](int r, int c, const Range* m) {
        QRectF cell(colX(c), rowY(r), ColWidth(s, c), RowHeight(s, r));
        if (m) {
          double mw = 0, mh = 0;
          for (int k = m->left; k <= m->right; ++k) mw += ColWidth(s, k);
          for (int k = m->top; k <= m->bottom; ++k) mh += RowHeight(s, k);
          cell.setSize(QSizeF(mw, mh));
        }
        return cell;
      };
      // Fills first, so that a text running on over a filled neighbour stays on top.
      for (int r = rb.first; r <= rb.second; ++r) {
        for (int c = cb.first; c <= cb.second; ++c) {
          const Range* m = s.MergeAt(r, c);
          if (m && (m->top != r || m->left != c)) continue;
          if (const Cell* cl = s.Find(r, c)) PaintFill(p, areaOf(r, c, m), wb, wb.StyleOf(*cl).fill);
        }
      }
      const QPen grid(QColor(210, 210, 210), 0);
      for (int r = rb.first; r <= rb.second; ++r) {
        for (int c = cb.first; c <= cb.second; ++c) {
          const Range* m = s.MergeAt(r, c);
          if (m && (m->top != r || m->left != c)) continue;
          const QRectF cell = areaOf(r, c, m);
          p.setPen(grid);
          p.drawLine(cell.topLeft(), cell.topRight());
          p.drawLine(cell.bottomLeft(), cell.bottomRight());
          if (m || !runsOver(r, c - 1)) p.drawLine(cell.topLeft(), cell.bottomLeft());
          if (m || !runsOver(r, c)) p.drawLine(cell.topRight(), cell.bottomRight());
          const Cell* cl = s.Find(r, c);
          if (!cl || cl->value.IsEmpty()) continue;
          const CellStyle& st = wb.StyleOf(*cl);
          p.setFont(paper(CellFont(st.font)));
          p.setPen(st.font.colour >= 0 ? PaletteColour(wb, st.font.colour) : QColor(Qt::black));
          HAlign a = SheetModel::Displayed(wb, cl);
          int align = Qt::AlignVCenter | (a == HAlign::Right ? Qt::AlignRight : a == HAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft);
          QRectF clip = cell;
          if (auto run = runs.find(CellKey(r, c)); run != runs.end())
            clip = QRectF(QPointF(colX(run->second.first), cell.top()), QPointF(colX(run->second.last + 1), cell.bottom()));
          // A number too wide for its cell: fewer digits, or "#", as on the screen.
          const ShownValue shown = wb.Shown(*cl);
          const QFontMetricsF metrics(p.font(), p.device());
          const QString text = FittedText(wb, *cl, shown, QString::fromStdString(shown.text), cell.width() - 2 * kPaperPad,
                                          [&](const QString& t) { return metrics.horizontalAdvance(t); });
          p.save();
          p.setClipRect(clip);
          p.drawText(cell.adjusted(kPaperPad, 0, -kPaperPad, 0), align | Qt::TextDontClip, text);
          p.restore();
        }
      }
      // Each edge once, in its style, after the texts: the line between
      // two cells is the heavier of the edges that meet there. Lines inside
      // a merged area are not drawn.
      auto ink = [&](uint8_t colour) { return NumberedColour(wb, colour, 0x000000); };
      auto inMerge = [&](int r1, int c1, int r2, int c2) {
        for (const Range& m : s.merges)
          if (m.Contains(r1, c1) && m.Contains(r2, c2)) return true;
        return false;
      };
      for (int r = rb.first; r <= rb.second; ++r) {
        for (int c = cb.first; c <= cb.second; ++c) {
          const QPointF topLeft(colX(c), rowY(r)), bottomRight(colX(c + 1), rowY(r + 1));
          const QPointF topRight(bottomRight.x(), topLeft.y()), bottomLeft(topLeft.x(), bottomRight.y());
          uint8_t colour = kEdgeColour;
          if (!inMerge(r, c, r, c + 1)) {
            const Edge e = SheetEditor::LineRightOf(wb, s, r, c, &colour);
            DrawEdge(p, e, topRight, bottomRight, true, kPaperPixel, ink(colour));
          }
          if (!inMerge(r, c, r + 1, c)) {
            const Edge e = SheetEditor::LineBelow(wb, s, r, c, &colour);
            DrawEdge(p, e, bottomLeft, bottomRight, false, kPaperPixel, ink(colour));
          }
          // The page's first column and row: the line before them too.
          const Cell* own = s.Find(r, c);
          if (c == cb.first) {
            Edge e = own ? wb.StyleOf(*own).left : Edge::Default;
            colour = own ? wb.StyleOf(*own).leftColour : kEdgeColour;
            if (c > 0) e = SheetEditor::LineRightOf(wb, s, r, c - 1, &colour);
            DrawEdge(p, e, topLeft, bottomLeft, true, kPaperPixel, ink(colour));
          }
          if (r == rb.first) {
            Edge e = own ? wb.StyleOf(*own).top : Edge::Default;
            colour = own ? wb.StyleOf(*own).topColour : kEdgeColour;
            if (r > 0) e = SheetEditor::LineBelow(wb, s, r - 1, c, &colour);
            DrawEdge(p, e, topLeft, topRight, false, kPaperPixel, ink(colour));
          }
        }
      }
    }
  }
  p.end();
  return pages;
}

}  // namespace sheetwindow
