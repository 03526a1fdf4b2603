#include "sheet/window/sheetprint.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "sheet/window/sheetmodel.h"

namespace sheetwindow {

using namespace sheet;

namespace {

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
      double y = band;
      for (int r = rb.first; r <= rb.second; ++r) {
        double x = 0, h = RowHeight(s, r);
        for (int c = cb.first; c <= cb.second; ++c) {
          double w = ColWidth(s, c);
          QRectF cell(x, y, w, h);
          const Range* m = s.MergeAt(r, c);
          if (m && (m->top != r || m->left != c)) {
            x += w;
            continue;
          }
          if (m) {
            double mw = 0, mh = 0;
            for (int k = m->left; k <= m->right; ++k) mw += ColWidth(s, k);
            for (int k = m->top; k <= m->bottom; ++k) mh += RowHeight(s, k);
            cell.setSize(QSizeF(mw, mh));
          }
          const Cell* cl = s.Find(r, c);
          if (cl) PaintFill(p, cell, wb, wb.StyleOf(*cl).fill);
          p.setPen(QPen(QColor(210, 210, 210), 0));
          p.drawRect(cell);
          if (cl) {
            const CellStyle& st = wb.StyleOf(*cl);
            p.setFont(paper(CellFont(st.font)));
            p.setPen(st.font.colour >= 0 ? PaletteColour(wb, st.font.colour) : QColor(Qt::black));
            HAlign a = SheetModel::Displayed(wb, cl);
            int align = Qt::AlignVCenter | (a == HAlign::Right ? Qt::AlignRight : a == HAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft);
            p.save();
            p.setClipRect(cell);
            p.drawText(cell.adjusted(2, 0, -2, 0), align, QString::fromStdString(wb.Shown(*cl).text));
            p.restore();
            DrawEdge(p, st.left, cell.topLeft(), cell.bottomLeft(), true);
            DrawEdge(p, st.top, cell.topLeft(), cell.topRight(), false);
            DrawEdge(p, st.right, cell.topRight(), cell.bottomRight(), true);
            DrawEdge(p, st.bottom, cell.bottomLeft(), cell.bottomRight(), false);
          }
          x += w;
        }
        y += h;
      }
    }
  }
  p.end();
  return pages;
}

}  // namespace sheetwindow
