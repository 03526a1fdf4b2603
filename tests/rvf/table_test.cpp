#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/streams.h"
#include "fixture_lang.h"
#include "nested_docs.h"
#include "support/deadline.h"
#include "rvf/RVError.h"
#include "rvf/RVFMisc.h"
#include "rvf/RVTable.h"
#include "rvf/RichText.h"

using namespace rvf;

namespace {
std::string Fixture(const std::string& name) {
  return rvftest::CompileFixtureFile(VANTLE_SOURCE_DIR "/tests/rvf/fixtures", name);
}

std::string Short(std::string_view s) { return std::string(1, char(s.size())) + std::string(s); }
std::string Int(int32_t v) {
  std::string out = "\x04";
  for (int k = 0; k < 4; ++k) out += char((uint32_t(v) >> (8 * k)) & 0xFF);
  return out;
}
// A table record whose cells list is `cells` (rows, cols, entries...).
std::string TableDoc(const std::string& cells) {
  std::string body = "TPF0" + Short("TRVTableSW") + Short("") + Short("C") + cells + std::string(2, '\0');
  return "-8 1 3\r\n-60 3 0 0 0 0\r\nt\r\n1\r\n" + StringToHex(body) + "\r\n";
}
std::string Entry(int cs, int rs) { return Int(cs) + Int(rs) + Short("TD") + Short("") + std::string(2, '\0'); }

struct Loaded {
  TCustomRichText rich;
  bool ok;
  explicit Loaded(const std::string& bytes) {
    rich.Options |= rvoTagsArePChars;
    base::MemoryStream m(bytes);
    ok = rich.LoadRVFStream(m);
  }
  TRVTableItemInfo* Table() {
    return rich.RVData().CountItems() ? dynamic_cast<TRVTableItemInfo*>(rich.RVData().ItemObject(0)) : nullptr;
  }
};
}  // namespace

TEST(RVFTable, PropertiesRowsAndCellsOfTheBody) {
  Loaded l(Fixture("table-2x2-span"));
  ASSERT_TRUE(l.ok);
  TRVTableItemInfo* t = l.Table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->BorderWidth, 1);
  EXPECT_EQ(t->CellHPadding, 3);  // one padding property sets both
  EXPECT_EQ(t->CellVPadding, 3);
  EXPECT_EQ(t->Color, clNone);
  EXPECT_EQ(t->Options, 0x1Fu);  // absent: the default
  EXPECT_EQ(t->Rows[0].VAlign, rvcMiddle);
  EXPECT_EQ(t->Rows[1].VAlign, rvcTop);
  EXPECT_EQ(t->Cell(0, 1), nullptr);  // covered by the merged cell
  ASSERT_NE(t->Cell(1, 0), nullptr);
  EXPECT_EQ(t->Cell(1, 0)->VAlign, rvcMiddle);
  EXPECT_TRUE(t->Cell(1, 1)->IsEmptyCell());
  EXPECT_FALSE(t->Cell(1, 0)->IsEmptyCell());
  EXPECT_EQ(t->Cell(0, 0)->RootDocument(), &l.rich.RVData());
}

TEST(RVFTable, MergesFollowTheRule) {
  // Spans are clamped at the edges: a 2 x 2 table whose first cell asks for
  // 5 x 5 is one cell.
  Loaded clamped(TableDoc(Int(2) + Int(2) + "\x01" + Entry(5, 5) + std::string(1, '\0')));
  ASSERT_TRUE(clamped.ok);
  EXPECT_EQ(clamped.Table()->Cell(0, 0)->RowSpan, 2);
  EXPECT_EQ(clamped.Table()->Cell(0, 0)->ColSpan, 2);
  // A cell reaching into an earlier merge stays unmerged: (0,1) spans two
  // rows, so (1,0) asking for two columns would cover part of it.
  Loaded blocked(TableDoc(Int(2) + Int(2) + "\x01" + Entry(1, 1) + Entry(1, 2) + Entry(2, 1) +
                          std::string(1, '\0')));
  ASSERT_TRUE(blocked.ok);
  EXPECT_EQ(blocked.Table()->Cell(1, 0)->ColSpan, 1);
  EXPECT_EQ(blocked.Table()->Cell(1, 1), nullptr);
  // Negative spans beside a 1 do nothing.
  Loaded negative(TableDoc(Int(1) + Int(1) + "\x01" + Entry(-3, 1) + std::string(1, '\0')));
  EXPECT_TRUE(negative.ok);
}

// The merge rule, checked the plain way against random tables: a cell's
// rectangle (clamped to the table) is merged when no earlier merged cell
// reaches into it.
TEST(RVFTable, MergesOfRandomTablesFollowTheRule) {
  unsigned seed = 7;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % unsigned(n));
  };
  for (int round = 0; round < 300; ++round) {
    const int nr = 1 + next(6), nc = 1 + next(6);
    struct Rect { int r, c, rs, cs; };
    std::vector<Rect> merged;
    std::vector<bool> covered(size_t(nr * nc));
    std::vector<std::pair<int, int>> expected(size_t(nr * nc), {0, 0});  // spans; 0 0 for no cell
    std::string entries;
    for (int r = 0; r < nr; ++r)
      for (int c = 0; c < nc; ++c) {
        if (covered[size_t(r * nc + c)]) continue;
        const int cs = 1 + next(4), rs = 1 + next(4);
        entries += Entry(cs, rs);
        const int crs = std::min(rs, nr - r), ccs = std::min(cs, nc - c);
        expected[size_t(r * nc + c)] = {1, 1};
        if (crs == 1 && ccs == 1) continue;
        const bool free = std::none_of(merged.begin(), merged.end(), [&](const Rect& m) {
          return m.r < r + crs && r < m.r + m.rs && m.c < c + ccs && c < m.c + m.cs;
        });
        if (!free) continue;
        merged.push_back({r, c, crs, ccs});
        expected[size_t(r * nc + c)] = {crs, ccs};
        for (int y = r; y < r + crs; ++y)
          for (int x = c; x < c + ccs; ++x)
            if (y != r || x != c) covered[size_t(y * nc + x)] = true;
      }
    Loaded l(TableDoc(Int(nr) + Int(nc) + "\x01" + entries + std::string(1, '\0')));
    ASSERT_TRUE(l.ok) << round;
    for (int r = 0; r < nr; ++r)
      for (int c = 0; c < nc; ++c) {
        TRVTableCellData* cell = l.Table()->Cell(r, c);
        const auto [rs, cs] = expected[size_t(r * nc + c)];
        ASSERT_EQ(cell != nullptr, rs > 0) << round << " at " << r << "," << c;
        if (cell) {
          EXPECT_EQ(cell->RowSpan, rs) << round << " at " << r << "," << c;
          EXPECT_EQ(cell->ColSpan, cs) << round << " at " << r << "," << c;
        }
      }
  }
}

TEST(RVFTable, SizeCapsBoundTheWork) {
  // At the cap one entry covering everything reads; one past it fails.
  const int side = 512;  // 512 x 512 = the position cap
  auto start = std::chrono::steady_clock::now();
  Loaded big(TableDoc(Int(side) + Int(side) + "\x01" + Entry(side, side) + std::string(1, '\0')));
  EXPECT_TRUE(big.ok);
  // Writing it meets each covered position once, and reads back the same.
  base::MemoryStream saved;
  ASSERT_TRUE(big.rich.SaveRVFStream(saved));
  Loaded again(std::string(saved.Bytes()));
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.Table()->Cell(0, 0)->RowSpan, side);
  EXPECT_EQ(again.Table()->Cell(side - 1, side - 1), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, testsupport::kHang);
  Loaded over(TableDoc(Int(side) + Int(side + 1) + "\x01" + Entry(side + 1, side) + std::string(1, '\0')));
  EXPECT_FALSE(over.ok);
  Loaded negativeCols(TableDoc(Int(1) + Int(-1) + "\x01" + std::string(1, '\0')));
  EXPECT_FALSE(negativeCols.ok);
}

TEST(RVFTable, TablesNestedPastTheCapKeepTheOuterOnesAndWhatFollows) {
  for (int depth : {TCustomRVData::kMaxNesting - 1, TCustomRVData::kMaxNesting}) {
    Loaded l(rvftest::NestedTablesRVF(depth));
    ASSERT_TRUE(l.ok) << depth;
    const bool cut = depth >= TCustomRVData::kMaxNesting;
    EXPECT_EQ(l.rich.ReadCut, cut) << depth;
    ASSERT_EQ(l.rich.RVData().CountItems(), 2) << depth;
    EXPECT_EQ(l.rich.RVData().TextOfItem(1), "after") << depth;
    // Every table down to the cap; the cell of the last one is left empty.
    TCustomRVData* d = &l.rich.RVData();
    int tables = 0;
    while (d->CountItems() > 0 && d->ItemObject(0)->StyleNo == -60) {
      d = static_cast<TRVTableItemInfo*>(d->ItemObject(0))->Cell(0, 0);
      ASSERT_NE(d, nullptr);
      ++tables;
    }
    EXPECT_EQ(tables, depth) << depth;
    if (cut)
      EXPECT_EQ(d->CountItems(), 0) << depth;
    else
      EXPECT_EQ(d->TextOfItem(0), "innermost") << depth;
  }
}

TEST(RVFTable, BodyBytes) {
  const std::string head = "TPF0" + Short("TRVTableSW") + Short("") + Short("T.TextRowSeparator") +
                           "\x06\x02\r\n" + Short("T.TextColSeparator") + "\x06\x02\r\n";
  auto i8 = [](int v) { return std::string("\x02") + char(v); };
  TRVTableItemInfo t(nullptr);
  t.Rows.clear();
  // No rows: "C" is the integer 0 alone.
  EXPECT_EQ(t.SaveBody(), head + Short("C") + i8(0) + std::string(2, '\0'));

  // Paddings: equal and not 1 write one property; unequal write both.
  t.CellHPadding = t.CellVPadding = 3;
  EXPECT_NE(t.SaveBody().find(Short("T.CellPadding") + i8(3)), std::string::npos);
  t.CellVPadding = 4;
  std::string body = t.SaveBody();
  EXPECT_EQ(body.find(Short("T.CellPadding")), std::string::npos);
  EXPECT_NE(body.find(Short("T.CellHPadding") + i8(3) + Short("T.CellVPadding") + i8(4)), std::string::npos);
  t.CellHPadding = t.CellVPadding = 1;

  // One row of two new cells, all rows at the top, no page breaks: the
  // cells carry no data and no row lists follow.
  t.Reset(1, 2);
  const std::string td = Short("TD") + Short("") + std::string(2, '\0');
  EXPECT_EQ(t.SaveBody(), head + Short("C") + i8(1) + i8(2) + "\x01" + i8(1) + i8(1) + td + i8(1) +
                              i8(1) + td + std::string(1, '\0') + std::string(2, '\0'));
  // The same empty item in paragraph 1 is content.
  t.Cell(0, 1)->ItemObject(0)->ParaNo = 1;
  body = t.SaveBody();
  EXPECT_NE(body.find(Short("C.Data")), std::string::npos);
  t.Rows[0].PageBreakBefore = true;
  EXPECT_NE(t.SaveBody().find(Short("RowPageBreakBefore") + "\x01\x09\x00"), std::string::npos);
}

TEST(RVFTable, CellDocumentsLeaveTheRootSettingsAlone) {
  const std::string cellDoc = "-8 1 3\r\n-9 1 0 0 0 0 5\r\ninner property\r\n-9 1 0 0 0 0 7\r\n"
                              "units=1\r\n0 1 0 0 0 0\r\ninside\r\n";
  auto le = [](uint32_t n) {
    return std::string{char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24)};
  };
  const std::string entry = Int(1) + Int(1) + Short("TD") + Short("") + Short("C.Data") + "\x0a" +
                            le(uint32_t(cellDoc.size() + 4)) + le(uint32_t(cellDoc.size())) + cellDoc +
                            std::string(2, '\0');
  std::string doc = TableDoc(Int(1) + Int(1) + "\x01" + entry + std::string(1, '\0'));
  doc.insert(8, "-9 1 0 0 0 0 5\r\nouter property\r\n");
  Loaded l(doc);
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.rich.DocProperties.size(), 1u);
  EXPECT_EQ(l.rich.DocProperties[0], "outer property");
  EXPECT_EQ(l.Table()->Cell(0, 0)->TextOfItem(0), "inside");
}

namespace {
// A document whose view reports a table's selected cells as the selection.
struct SelectingDoc : TRVRootData {
  using TRVRootData::TRVRootData;
  TCustomRVItemInfo* partial = nullptr;
  SaveRangeInfo SaveRange(int scope) override {
    SaveRangeInfo r = TRVRootData::SaveRange(scope);
    if (scope == 1) r.PartialItem = partial;
    return r;
  }
};

void SetCellText(TRVTableCellData& cell, const std::string& text) {
  cell.Clear();
  cell.AppendText(text, 0, RVTag::NoString(), 0);
}
}  // namespace

TEST(RVFTable, ASelectionOfCellsSavesHeadingRowsFirstAndOnlySelectedContent) {
  // 4 x 3, one heading row; (1,1) spans two rows and so begins above the
  // selection of rows 2-3, columns 1-2.
  TRVStyle style;
  TRVDocumentOwner owner;
  owner.Style = &style;
  owner.Options = rvoTagsArePChars;
  SelectingDoc doc(&owner);
  auto t = std::make_unique<TRVTableItemInfo>(&doc);
  t->Reset(4, 3);
  t->HeadingRowCount = 1;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      SetCellText(*t->Cell(r, c), r == 0 ? "H" + std::to_string(c) : std::to_string(r) + "," + std::to_string(c));
  t->Cell(1, 1)->RowSpan = 2;
  t->Rows[2].Cells[1].reset();
  t->Rows[3].VAlign = rvcBottom;
  t->SelectCells(2, 1, 2, 2);
  TRVTableItemInfo* table = t.get();
  doc.AppendItem("grid", std::move(t));
  doc.partial = table;

  base::MemoryStream m;
  ASSERT_TRUE(doc.WriteRVF(m, 1, nullptr, nullptr, clNone));
  Loaded back(std::string(m.Bytes()));
  ASSERT_TRUE(back.ok);
  ASSERT_EQ(back.rich.RVData().CountItems(), 1);
  EXPECT_EQ(back.rich.RVData().TextOfItem(0), "grid");
  TRVTableItemInfo* got = back.Table();
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->RowCount(), 3);  // the heading row, then rows 2 and 3
  ASSERT_EQ(got->ColCount(), 2);
  const char* expected[3][2] = {{"H1", "H2"}, {nullptr, "2,2"}, {"3,1", "3,2"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) {
      TRVTableCellData* cell = got->Cell(r, c);
      ASSERT_NE(cell, nullptr) << r << "," << c;
      EXPECT_EQ(cell->RowSpan, 1);  // the span is cut at the selection's top
      if (expected[r][c]) {
        EXPECT_EQ(cell->TextOfItem(0), expected[r][c]) << r << "," << c;
      } else {
        EXPECT_TRUE(cell->IsEmptyCell()) << "a cell begun outside the selection keeps no content";
      }
    }
  EXPECT_EQ(got->Rows[2].VAlign, rvcBottom);
  EXPECT_EQ(got->HeadingRowCount, 1);

  // Without a selected part, the whole document is written.
  doc.partial = nullptr;
  base::MemoryStream whole;
  ASSERT_TRUE(doc.WriteRVF(whole, 1, nullptr, nullptr, clNone));
  Loaded all(std::string(whole.Bytes()));
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.Table()->RowCount(), 4);
  EXPECT_EQ(all.Table()->Cell(1, 1)->RowSpan, 2);
}

TEST(RVFTable, PartsOfATableCutSpansAtTheirEdges) {
  TRVTableItemInfo t(nullptr);
  t.Reset(3, 3);
  t.HeadingRowCount = 2;
  t.Cell(0, 0)->ColSpan = 3;  // the whole first row
  t.Rows[0].Cells[1].reset();
  t.Rows[0].Cells[2].reset();
  struct Case {
    TRVTableStreamSaveInfo part;
    int rows, cols;
    int firstColSpan;  // of the entry written first
  } cases[] = {
      {{0, 0, -1, -1, false, false}, 3, 3, 3},
      {{0, 1, 1, 2, false, false}, 1, 2, 2},  // met at column 1, cut to two
      {{2, 0, 1, 2, true, false}, 3, 2, 2},   // heading rows 0-1, then row 2
      {{1, 0, 2, 3, true, false}, 3, 3, 3},   // row 1 is a heading row: not twice
  };
  for (const auto& c : cases) {
    const std::string body = t.SaveBody(c.part);
    TRVTableItemInfo back(nullptr);
    ASSERT_NO_THROW(back.LoadBody(body));
    EXPECT_EQ(back.RowCount(), c.rows);
    EXPECT_EQ(back.ColCount(), c.cols);
    EXPECT_EQ(back.Cell(0, 0)->ColSpan, c.firstColSpan);
  }
}
