// Formulas as deep as they come: a chain of 50,000 binary operators (or
// 50,000 "%") is a tree 50,000 levels deep. Reading it from a CSV cell,
// calculating it, printing it, moving its references, writing it to a file,
// copying and freeing it all run on a thread with a small stack, which a
// walk recursing once per level would overrun. So do formulas a file holds
// that the engine keeps as written, not calculated.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "sheet/biff8.h"
#include "sheet/editor.h"
#include "sheet/xlsfile.h"

using namespace sheet;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStack = 1024 * 1024;   // the sanitizer's frames are several times larger
#else
constexpr size_t kStack = 256 * 1024;
#endif

// Runs `f` on a new thread with a stack of `bytes`.
void OnSmallStack(size_t bytes, const std::function<void()>& f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&f)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

constexpr int kTerms = 50000;

// "=A2+A3+...": `terms` cells of column `col` from row 2 joined by `op`.
std::string Chain(const std::string& op, char col) {
  std::string s = "=";
  for (int r = 2; r < 2 + kTerms; ++r) s += (r > 2 ? op : "") + std::string(1, col) + std::to_string(r);
  return s;
}

}  // namespace

TEST(FormulaDepth, LongOperatorChainsNeedNoDeepStack) {
  struct Shape {
    std::string formula;
    std::string shown;
  };
  auto nested = [](int levels, const std::string& open, const std::string& close) {
    std::string s = "=";
    for (int i = 0; i < levels; ++i) s += open;
    s += "A2";
    for (int i = 0; i < levels; ++i) s += close;
    return s;
  };
  const Shape shapes[] = {
      {Chain("+", 'A'), "50000"},
      {Chain("*", 'A'), "1"},
      {Chain("^", 'A'), "1"},
      {Chain("&", 'C'), "#VALUE!"},  // past the 32,767 characters a text may have
      {Chain("=", 'A'), "FALSE"},   // (A2=A3) is TRUE, and TRUE equals no number
      {"=A2" + std::string(kTerms, '%'), "0"},
      {"=" + std::string(kTerms, '-') + "A2", "1"},
      // Brackets and calls nest the parser itself: as deep as it takes them.
      {nested(63, "SUM(", ")"), "1"},
      {nested(63, "(", ")"), "1"},
      {nested(64, "(", ")"), "#NAME?"},
  };
  const int n = int(std::size(shapes));
  // Row 1 holds the formulas in columns E on; column A ones, C digits.
  std::string csv;
  for (int i = 0; i < n; ++i) csv += std::string(i ? "," : ",,,,") + shapes[i].formula;
  for (int r = 2; r < 2 + kTerms; ++r) {
    csv += "\n1,," + std::to_string(r % 10);
  }

  OnSmallStack(kStack, [&] {
    Workbook wb;
    FileResult read = ReadCsv(csv, wb);
    ASSERT_TRUE(read.ok) << read.message;
    const Sheet& s = wb.sheets[0];
    for (int i = 0; i < n; ++i) {
      const Cell* c = s.Find(0, 4 + i);
      ASSERT_TRUE(c) << i;
      EXPECT_EQ(DisplayText(c->value), shapes[i].shown) << i;
      EXPECT_EQ(wb.FormulaText(*c), shapes[i].formula) << i;
      if (!c->tree) continue;
      EXPECT_EQ(PrintFormula(*c->tree, wb.Namer()), shapes[i].formula) << i;
      // Moved by one row, as a copy or a shared tree moves it.
      const std::string& f = shapes[i].formula;
      if (f[1] == 'A' || f[1] == 'C') {
        EXPECT_EQ(PrintFormula(*Shifted(c->tree, Shift::By(1, 0)), wb.Namer()).substr(0, 4), f.substr(0, 2) + "3" + f[3]) << i;
      }
    }
    // Too long for a file's formula: written as its value, whole.
    std::string bytes;
    ASSERT_TRUE(WriteXls(wb, bytes).ok);
    Workbook back;
    ASSERT_TRUE(ReadXls(bytes, back).ok);
    EXPECT_EQ(DisplayText(back.sheets[0].Find(0, 4)->value), "50000");
    // A row inserted above moves every reference of every chain.
    Workbook copy = wb;
    SheetEditor ed(copy);
    ASSERT_TRUE(ed.Insert(Range{0, 0, 0, 255}, ShiftKind::EntireRow));
    const Cell* moved = copy.sheets[0].Find(1, 4);
    ASSERT_TRUE(moved && moved->tree);
    EXPECT_EQ(copy.FormulaText(*moved).substr(0, 9), "=A3+A4+A5");
    EXPECT_EQ(DisplayText(moved->value), "50000");
  });
}

// A file's tokens can nest the other way, 1+(1+(1+...)), as deep as they
// are long; such a tree is calculated, printed and freed the same way.
TEST(FormulaDepth, DeepTreesFromFileTokens) {
  std::string tokens;
  for (int i = 0; i < kTerms; ++i) tokens += std::string("\x1E\x01\x00", 3);
  tokens += std::string(kTerms - 1, '\x03');
  OnSmallStack(kStack, [&] {
    biff::FormulaCodec codec;
    NodePtr tree = biff::DecodeFormula(tokens, codec);
    ASSERT_TRUE(tree);
    Workbook wb;
    wb.sheets[0].At(0, 0).SetTree(tree);
    tree.reset();
    wb.Recalculate();
    EXPECT_EQ(wb.sheets[0].Find(0, 0)->value, Value::Num(kTerms));
    std::string text = wb.FormulaText(*wb.sheets[0].Find(0, 0));
    EXPECT_EQ(text.size(), size_t(2 * kTerms));
    std::string out;
    EXPECT_FALSE(biff::EncodeFormula(*wb.sheets[0].Find(0, 0)->tree, out));   // longer than a file allows
  });
}

// A formula the engine keeps without calculating (a function it does not
// know) is read, shown, moved, written and read again through the same
// walks, however deep its tokens nest: here as deep as a FORMULA record
// holds them.
TEST(FormulaDepth, KeptFormulasAsDeepAsARecordHolds) {
  using namespace sheet::biff;
  constexpr int kDeep = 8000;
  // =TRANSPOSE(--...--A2) in A1: A2 negated kDeep times.
  auto tokensFor = [&](uint16_t row) {
    std::string t(1, '\x24');
    Put16(t, row), Put16(t, 0xC000);
    t += std::string(kDeep, '\x13');
    t += '\x41';
    Put16(t, 83);
    return t;
  };
  auto record = [](uint16_t type, const std::string& data) {
    std::string r;
    Put16(r, type), Put16(r, uint16_t(data.size()));
    return r + data;
  };
  auto bof = [&](uint16_t kind) {
    std::string d;
    Put16(d, 0x0600), Put16(d, kind), Put16(d, 0), Put16(d, 0), Put32(d, 0), Put32(d, 0);
    return record(kBof, d);
  };
  std::string formula;
  Put16(formula, 0), Put16(formula, 0), Put16(formula, 15);
  PutF64(formula, 7);
  Put16(formula, 0), Put32(formula, 0);
  const std::string tokens = tokensFor(1);
  Put16(formula, uint16_t(tokens.size()));
  formula += tokens;
  std::string bound;
  Put32(bound, 0), bound += std::string("\0\0\1\0S", 5);
  std::string stream = bof(5) + record(kBoundSheet, bound) + record(kEof, "");
  const uint32_t at = uint32_t(stream.size());
  for (int k = 0; k < 4; ++k) stream[size_t(bof(5).size() + 4 + k)] = char(at >> (8 * k));
  stream += bof(0x10) + record(kFormula, formula) + record(kEof, "");
  std::string file;
  ASSERT_TRUE(WrapWorkbookStream(stream, file).ok);
  const std::string shown = "=TRANSPOSE(" + std::string(kDeep, '-');

  OnSmallStack(kStack, [&] {
    Workbook wb;
    FileResult read = ReadXls(file, wb);
    ASSERT_TRUE(read.ok) << read.message;
    EXPECT_NE(read.message.find("saved as they are"), std::string::npos) << read.message;
    const Cell* c = wb.sheets[0].Find(0, 0);
    ASSERT_TRUE(c && c->tree && c->tree->kind == Node::Kind::Kept);
    wb.Recalculate();
    EXPECT_EQ(DisplayText(c->value), "7");   // the file's result
    EXPECT_EQ(wb.InputText(0, 0, 0), shown + "A2)");
    // A row inserted above moves the cell and its reference; saved, the
    // file's tokens go back with only that reference changed.
    SheetEditor ed(wb);
    ASSERT_TRUE(ed.Insert(Range{0, 0, 0, 255}, ShiftKind::EntireRow));
    EXPECT_EQ(wb.InputText(0, 1, 0), shown + "A3)");
    std::string bytes;
    FileResult saved = WriteXls(wb, bytes);
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.message, "");
    Workbook back;
    ASSERT_TRUE(ReadXls(bytes, back).ok);
    const Cell* again = back.sheets[0].Find(1, 0);
    ASSERT_TRUE(again && again->tree && again->tree->kind == Node::Kind::Kept);
    EXPECT_EQ(again->tree->text.substr(3, tokens.size()), tokensFor(2));
    EXPECT_EQ(back.InputText(0, 1, 0), shown + "A3)");
    EXPECT_EQ(DisplayText(again->value), "7");
  });
}
