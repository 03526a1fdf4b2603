// BIFF8, the record stream inside an ".xls" compound file (the stream named
// "Workbook"). Private to the ".xls" reader and writer; the rest of the
// engine sees only xlsfile.h.
//
// Every record: type u16, size u16 (at most 8224), then `size` bytes. Numbers
// are little-endian. A record longer than 8224 bytes goes on in CONTINUE
// records (0x003C); a string split there starts the continuation with a new
// option byte (bit 0: 16-bit characters).
//
// The stream: the workbook globals, then one substream per sheet, each
// opened by BOF and closed by EOF. BOUNDSHEET gives each sheet's BOF offset.
//
// Globals (as this writer writes them, all a reader needs):
//   BOF 0x0809        16  vers 0x0600, dt 0x0005 (globals) / 0x0010 (sheet), build, year, flags
//   CODEPAGE 0x0042    2  1200 (UTF-16)
//   WINDOW1 0x003D    18  window position, tab ratio
//   FONT 0x0031     14+n  height twips u16, flags u16 (0x02 italic, 0x08 strike), colour u16,
//                         weight u16 (400/700), escapement u16, underline u8, family u8,
//                         charset u8, 0 u8, name: count u8, option u8, characters
//                         (font index 4 does not exist: record k is font k, or k+1 from 4 on)
//   DATEMODE 0x0022    2  1: day numbers count from 1904
//   FORMAT 0x041E    4+n  format number u16, code (count u16, option u8, characters); numbers
//                         below 164 are built in (numformat.h), files add their own from 164
//   XF 0x00E0         20  font u16, format number u16, type u16 (0x0004 style XF, parent in bits 4-15),
//                         alignment u8 (bits 0-2: 0 general, 1 left, 2 centre, 3 right,
//                         4 fill, 5 justify), rotation u8, indent u8, used-attributes u8,
//                         borders u32 (bits 0-3 left, 4-7 right, 8-11 top, 12-15 bottom;
//                         0 none, 1 thin, 2 medium, 5 thick, 6 double; colours above),
//                         u32 top/bottom colours (bits 26-31: fill pattern, 0 none,
//                         1 solid, 2-18 patterns), u16 fill colours (bits 0-6 the
//                         pattern's colour, 7-13 the colour behind it; colour
//                         indexes: 8-63 the palette, 0-7 fixed colours, 64 the
//                         text colour, 65 the window colour)
//                         (16 XFs first: 15 style XFs and the default cell XF 15)
//   STYLE 0x0293       4  the built-in Normal style
//   PALETTE 0x0092 2+224  count u16 (56), then R, G, B, 0 per colour; colour index n = place n-8
//   BOUNDSHEET 0x0085 8+n BOF offset u32, visibility u8, type u8, name (count u8, option u8, chars)
//   SUPBOOK 0x01AE     4  sheet count u16, 0x0401: this workbook (0x3A01: add-in
//                         functions; else the path of another workbook and its sheet names)
//   EXTERNNAME 0x0023 6+n after its SUPBOOK: options u16, 4 bytes, name (count u8, option u8,
//                         chars), then a formula
//   EXTERNSHEET 0x0017 2+6n  count u16, then (SUPBOOK index, first sheet, last sheet) u16 each;
//                         sheet 0xFFFE: a deleted sheet
//   NAME 0x0018     14+n  options u16 (0x0020 built-in: the name is one code byte), key u8,
//                         name length u8, token size u16, 2 bytes, sheet u16 (0 global),
//                         4 text lengths u8, name (option u8, chars), tokens, texts
//   SST 0x00FC       8+n  total u32, unique u32, strings (count u16, option u8, characters)
//   EOF 0x000A         0
// A sheet:
//   REFMODE 0x000F     2  1 A1 references, 0 R1C1 (the book takes the first sheet's)
//   DIMENSIONS 0x0200 14  first row u32, last row+1 u32, first col u16, last col+1 u16, 0 u16
//   COLINFO 0x007D    12  first col, last col, width (1/256 char), XF, options, 0 (u16 each)
//   ROW 0x0208        16  row, first col, last col+1, height twips, 0, 0, options (0x0140
//                         for a set height), XF 15
//   cells, each starting with row u16, col u16, XF u16:
//     NUMBER 0x0203 +8 double; RK 0x027E +4 RK; MULRK 0x00BD: row, first col,
//     (XF, RK)*, last col; LABELSST 0x00FD +4 string index; LABEL 0x0204 +string;
//     RSTRING 0x00D6 +string, then its formatting runs;
//     BOOLERR 0x0205 +value u8, is-error u8; BLANK 0x0201; MULBLANK 0x00BE;
//     FORMULA 0x0006 +result 8 bytes (a double, or u16 0xFFFF at bytes 6-7 with
//       byte 0 = 0 text [a STRING 0x0207 record follows], 1 bool [byte 2],
//       2 error [byte 2], 3 empty), options u16, 0 u32, token size u16, tokens
//     SHRFMLA 0x04BC after the first FORMULA of a formula filled over cells,
//       whose FORMULA records hold only 0x01 (row u16, col u16 of that first
//       cell): first row u16, last row u16, first col u8, last col u8, 1 byte,
//       cell count u8, token size u16, tokens (0x2C/0x2D: references counted
//       from each cell), extra data
//     ARRAY 0x0221 after the first FORMULA of an array formula: first row u16,
//       last row u16, first col u8, last col u8, options u16, 4 bytes, token
//       size u16, tokens, extra data; TABLE 0x0236 likewise for a what-if table
//   MERGEDCELLS 0x00E5 2+8n  count u16, then first row, last row, first col, last col
//   WINDOW2 0x023E    18  options (0x06B6 selected sheet, 0x00B6 others), ...
//   EOF
//
// Formula tokens (reverse Polish; class bits 0x20 reference, 0x40 value, 0x60 array):
//   0x03..0x0E + - * / ^ & < <= = >= > <>; 0x12 unary +; 0x13 unary -; 0x14 %;
//   0x15 parentheses; 0x16 missing argument; 0x17 text (count u8, option u8, chars);
//   0x19 attribute (kind u8, data u16; kind 0x01 first marks a volatile formula,
//   kind 0x04 adds a jump table, 0x10 is a one-argument SUM); 0x1C error u8;
//   0x1D bool u8; 0x1E integer u16; 0x1F double;
//   0x21 function (index u16); 0x22 function with count (count u8, index u16);
//   0x24 cell (row u16, col u16 with 0x4000 relative column, 0x8000 relative row);
//   0x25 area (rows, then columns); 0x26..0x29 memory hints (skipped);
//   0x2A/0x2B deleted cell/area; 0x3A/0x3B cell/area in another sheet
//   (EXTERNSHEET index u16 first); 0x3C/0x3D deleted ones there.
// Tokens this engine keeps without evaluating (Node::Kind::Kept): 0x01 the
//   first cell of a shared or array formula (row u16, col u16), 0x02 a
//   what-if table (4); 0x0F/0x10/0x11 intersection, union, range operators;
//   0x20 array constant (7 bytes; its values in the extra data after the
//   tokens: columns-1 u8, rows-1 u16, then each value: type u8, 0x01 double,
//   0x02 text (count u16, option u8, chars), 0x04 bool / 0x10 error (8 bytes
//   each, the value in the first), 0x00 nothing (8)); 0x23 defined name
//   (NAME index from 1 u16, 2 bytes); 0x26 memory area (4 bytes, size u16;
//   its areas in the extra data: count u16, then 8 bytes each); 0x27-0x29,
//   0x2E/0x2F other memory hints; 0x2C/0x2D as 0x24/0x25 with rows and
//   columns counted from the cell (signed 16 and 8 bits) where marked
//   relative; 0x39 name of another book or add-in function (EXTERNSHEET index
//   u16, name index from 1 u16, 2 bytes); function 255 calls the add-in
//   function its first argument names.
//
// A kept formula's bytes (the Kept root's text):
//   form u8      0 a cell's own tokens; 2 an array formula's (its ARRAY
//                record's); 3 a shared formula's (its SHRFMLA record's,
//                their relative places counted from the root's cell)
//   size u16, the tokens, size u16, their extra data
//   forms 2 and 3: the head of their record before its token size (ARRAY
//                12 bytes, SHRFMLA 8)
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

#include "base/byteorder.h"
#include "base/utf8.h"
#include "sheet/formula.h"

namespace sheet::biff {

enum : uint16_t {
  kFormula = 0x0006, kEof = 0x000A, kRefMode = 0x000F, kDateMode = 0x0022, kFormat = 0x041E, kExternSheet = 0x0017, kFont = 0x0031, kContinue = 0x003C,
  kWindow1 = 0x003D, kCodePage = 0x0042, kColInfo = 0x007D, kBoundSheet = 0x0085, kPalette = 0x0092,
  kMulRk = 0x00BD, kMulBlank = 0x00BE, kXf = 0x00E0, kMergedCells = 0x00E5, kSst = 0x00FC,
  kLabelSst = 0x00FD, kSupBook = 0x01AE, kDimensions = 0x0200, kBlank = 0x0201, kNumber = 0x0203,
  kLabel = 0x0204, kBoolErr = 0x0205, kString = 0x0207, kRow = 0x0208, kWindow2 = 0x023E,
  kRk = 0x027E, kStyle = 0x0293, kBof = 0x0809,
  kName = 0x0018, kExternName = 0x0023, kMsoDrawingGroup = 0x00EB, kArray = 0x0221, kTable = 0x0236,
  kShrFmla = 0x04BC, kIndex = 0x020B, kDbCell = 0x00D7, kRString = 0x00D6,
};

// BOUNDSHEET sheet kinds: only worksheets are read.
enum : uint8_t { kWorksheet = 0x00 };

constexpr size_t kMaxRecordData = 8224;
constexpr size_t kMaxFormulaTokens = 1800;

// Bytes read through a cursor that never steps outside its span; a read past
// the end gives zeros and clears ok, which callers check once.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  explicit Cursor(std::string_view s) : Cursor(reinterpret_cast<const uint8_t*>(s.data()), s.size()) {}
  Cursor(std::string&&) = delete;
  bool ok() const { return ok_; }
  size_t left() const { return n_ - i_; }
  size_t pos() const { return i_; }
  uint8_t U8() { return Need(1) ? p_[i_++] : 0; }
  uint16_t U16() {
    if (!Need(2)) return 0;
    uint16_t v = base::Le16(p_ + i_);
    i_ += 2;
    return v;
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (uint32_t(U16()) << 16);
  }
  double F64() {
    if (!Need(8)) return 0;
    double d;
    std::memcpy(&d, p_ + i_, 8);
    i_ += 8;
    return d;
  }
  void Skip(size_t k) {
    if (Need(k)) i_ += k;
  }
  const uint8_t* Take(size_t k) {
    if (!Need(k)) return nullptr;
    const uint8_t* at = p_ + i_;
    i_ += k;
    return at;
  }

 private:
  bool Need(size_t k) {
    if (k > n_ - i_) {
      ok_ = false;
      i_ = n_;
      return false;
    }
    return true;
  }
  const uint8_t* p_;
  size_t n_;
  size_t i_ = 0;
  bool ok_ = true;
};

inline void Put16(std::string& out, uint16_t v) { base::AppendLe16(out, v); }
inline void Put32(std::string& out, uint32_t v) { base::AppendLe32(out, v); }
inline void PutF64(std::string& out, double d) {
  char b[8];
  std::memcpy(b, &d, 8);
  out.append(b, 8);
}

// UTF-8 <-> the format's strings (8-bit Latin-1 or UTF-16LE characters).
using base::Utf16ToUtf8;
using base::Utf8ToUtf16;
std::string Latin1ToUtf8(std::string_view s);
// Characters as they sit in a record: `count` characters, 16-bit when `wide`.
std::string CharsToUtf8(Cursor& c, size_t count, bool wide);
// count u8/u16, option u8, characters; Latin-1 when every character fits.
void PutString(std::string& out, std::string_view utf8, bool longCount);

// What an EXTERNSHEET entry stands for, when not one sheet of this workbook.
enum : int { kExternOther = -1, kExternMissing = -2 };

// The writer keeps a file's EXTERNSHEET entries where they were, so that
// what it carries unread (names, kept formulas) still finds its sheets; the
// reader maps what it finds.
struct FormulaCodec {
  // EXTERNSHEET index -> sheet; kExternOther for another workbook or a span
  // of sheets, kExternMissing for a sheet that is not there (#REF!).
  std::vector<int> externSheets;
  // For showing kept formulas: the defined names by NAME index - 1; by
  // EXTERNSHEET index, how an entry that is not one sheet reads
  // ("Jan:Mar", "[prices.xls]Tea") and the names of its SUPBOOK.
  struct Shown {
    std::vector<std::string> names;
    std::vector<std::string> externText;
    std::vector<std::vector<std::string>> externNames;
  };
  std::shared_ptr<const Shown> shown = std::make_shared<Shown>();
  // Constants (numbers, truth values, errors, missing arguments) met while
  // decoding, one node each for all formulas of a file: trees never change
  // a node, so formulas share them.
  mutable std::map<std::tuple<int, uint64_t, int>, NodePtr> constants;
};

// Tokens for `tree`; false when it cannot be written (too long, bad reference).
// `shift`: how far the cell stands from the cell the tree was read for (workbook.h).
// `ixti`, when given, holds the EXTERNSHEET index of each sheet (else the
// sheet's own number is its index).
bool EncodeFormula(const Node& tree, std::string& out, Shift shift = {}, const std::vector<uint16_t>* ixti = nullptr);
// The tokens of the formula in the cell at `row`, `col` with the places of
// its relative references counted from that cell: formulas with the same key
// (and extra data) differ only in where they stand, and one tree serves
// them all, kept ones too. False when the tokens hold something it does not
// know, shared or array formula tokens, or an area mixing relative and
// absolute ends (moved, it could turn inside out): such formulas get their
// own trees.
bool RelativeKey(std::string_view tokens, int row, int col, std::string& key);
// The tree of `tokens`; null when a token is not understood.
NodePtr DecodeFormula(std::string_view tokens, const FormulaCodec& codec);

// Kept formulas (formula.h, Node::Kind::Kept) -----------------------------

// A kept formula for `tokens` and their `extra` data, as the cell at row,
// col holds them: what it shows is read as far as this engine reads formulas;
// null when the tokens are not well formed.
NodePtr KeepFormula(std::string_view tokens, std::string_view extra, int row, int col, const FormulaCodec& codec);
// An array formula: `array` the ARRAY record's data, its first cell at row,
// col. Every cell of the array holds this one root (with the shift its
// cells moved by since, the same for all).
NodePtr KeepArrayFormula(std::string_view array, int row, int col, const FormulaCodec& codec);
// A shared formula: `shared` the SHRFMLA record's data, read for the cell
// at row, col (the one whose FORMULA comes before the record). Every cell
// of it holds this one root, with its shift from that cell (workbook.h).
NodePtr KeepSharedFormula(std::string_view shared, int row, int col, const FormulaCodec& codec);

// Whether a kept formula holds a reference kept as written (another
// workbook's) with places counted from its cell: no edit moves what such
// a reference names, so its tokens serve the cell it was read for only,
// and the formula is not shared with other cells.
bool KeptServesItsCellOnly(const Node& root);

enum class KeptForm { Own, Array, Shared };
// A kept root's form; nothing for any other node.
std::optional<KeptForm> KeptFormOf(const Node& root);
// The cells an array or shared formula's record named when it was read.
bool KeptRecordRange(const Node& root, Range& out);

// The EXTERNSHEET table a save writes: the file's own entries first, at
// their places (what is kept names sheets through them), then those the
// writer adds for sheets that had none.
struct ExternTable {
  std::vector<std::array<uint16_t, 3>> entries;
  size_t fromFile = 0;             // how many came from the file
  uint16_t selfBook = 0;           // this workbook's SUPBOOK
  std::vector<uint16_t> ofSheet;   // each worksheet's entry
  // An entry that names no sheet, for references that read #REF!; added
  // when a formula first needs it.
  uint16_t NoSheet() {
    if (noSheet_ < 0) {
      noSheet_ = int(entries.size());
      entries.push_back({selfBook, 0xFFFF, 0xFFFF});
    }
    return uint16_t(noSheet_);
  }

 private:
  int noSheet_ = -1;
};

// The tokens and extra data of a kept formula (own or shared) written in
// the FORMULA record of the cell at row, col: `effective` the cell's tree
// (Cell::Tree()), its references as they are now. The file's tokens, but for references
// that moved, and those that read #REF!: error tokens, never naming an
// EXTERNSHEET entry the file lacked (the writer's table holds something
// else there). False when they cannot be written.
bool KeptCellTokens(const Node& effective, int row, int col, ExternTable& externs, std::string& tokens,
                    std::string& extra);
// The record an array or shared formula writes after the FORMULA of its
// first cell (ARRAY or SHRFMLA data) for `cells` cells now over `range`,
// which moved by `shift` since the root was read (an array's; a shared
// formula's cells each keep their own). False when it cannot be written.
bool KeptGroupRecord(const Node& root, Shift shift, const Range& range, size_t cells, ExternTable& externs,
                     std::string& record);
// The tokens of a shared formula (SHRFMLA) as the cell at row, col holds
// them: references counted from the cell become its cells. False when a
// token is not understood or a reference leaves the grid.
bool SharedToCell(std::string_view tokens, int row, int col, std::string& out);
// How many bytes a token takes after its first byte (`at` is where that
// is); -1 when it is not a BIFF8 token. Extra data is not counted.
int TokenSize(std::string_view tokens, size_t at);

}  // namespace sheet::biff
