/*
 * Lists a workbook as text, sheet by sheet: a heading, a line for each cell with a value, formula
 * or fill, then the merged ranges. The streaming Dump gathers text in one buffer and hands it to
 * the caller's sink as it goes; the other Dump joins those pieces into a string.
 */
#include "dump.h"

namespace sheettool {

namespace {

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Backslashes are escaped too, so a quote inside the text can't be taken for its end: a"b
    // gives "a\"b". Line breaks pass unchanged.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

void Dump(const sheet::Workbook& wb, const std::function<void(std::string_view)>& write) {
  using sheet::Value;
  std::string out;
  for (size_t i = 0; i < wb.sheets.size(); ++i) {
    const sheet::Sheet& s = wb.sheets[i];
    out += "sheet " + std::to_string(i + 1) + " " + Quoted(s.name) + "\n";
    for (const auto& [key, cell] : s.cells) {
      // Written a cell at a time: the lines of a large sheet's formulas
      // are never all in memory at once.
      write(out);
      // After a skipped cell the buffer is empty, so the sink must accept empty text.
      out.clear();
      const Value& v = cell.value;
      const sheet::Fill& fill = wb.StyleOf(cell).fill;
      const bool blank = v.IsEmpty() && !cell.HasFormula();
      if (blank && fill.pattern == sheet::kNoFill) continue;
      out += sheet::CellName(sheet::KeyRow(key), sheet::KeyCol(key));
      if (blank) out += " blank";
      else switch (v.kind) {
        case Value::Kind::Number: out += " n " + sheet::FormatNumber(v.number); break;
        case Value::Kind::Text: out += " s " + Quoted(v.text); break;
        case Value::Kind::Bool: out += std::string(" b ") + (v.boolean ? "TRUE" : "FALSE"); break;
        case Value::Kind::Error: out += " e " + std::string(sheet::ErrorText(v.error)); break;
        // Reached only by a formula cell without a value.
        case Value::Kind::Empty: out += " s \"\""; break;
      }
      if (cell.HasFormula()) out += " formula=" + Quoted(wb.FormulaText(cell));
      const sheet::Font& f = wb.StyleOf(cell).font;
      sheet::Font plain;
      // Taking over the colour keeps a font that differs only there from printing its name and
      // size.
      plain.colour = f.colour;
      if (!(f == plain)) {
        // 20 twips make a point: 210 gives 10.5.
        out += " font=" + Quoted(f.name) + " size=" + sheet::FormatNumber(f.twips / 20.0);
        if (f.bold) out += " bold";
        if (f.italic) out += " italic";
        if (f.underline) out += " underline";
        if (f.strike) out += " strike";
      }
      if (f.colour >= 0) out += " colour=" + std::to_string(f.colour);
      // Pattern, then its colour and the colour behind it, as files number them.
      if (fill.pattern != sheet::kNoFill)
        out += " fill=" + std::to_string(fill.pattern) + "/" + std::to_string(fill.fore) + "/" + std::to_string(fill.back);
      out += "\n";
    }
    for (const auto& m : s.merges) out += "merge " + sheet::RangeName(m) + "\n";
  }
  // Hands over the last cell's line and the merges after it.
  write(out);
}

std::string Dump(const sheet::Workbook& wb) {
  std::string out;
  Dump(wb, [&](std::string_view text) { out += text; });
  return out;
}

}  // namespace sheettool
