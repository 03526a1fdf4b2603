// Reading RTF into the document model, as the rich-text view loads ".rtf"
// members: text and paragraph styles are added to the view's style sheet as
// needed (an equal style already there is reused), text goes into 16-bit
// text items, pictures into picture items kept as bytes, tables into table
// items, hyperlink fields into jump text whose tag is the link.
//
// RTF, as far as this reader goes:
//   group      "{" ... "}"; each group keeps the character and paragraph
//              formatting, the \uc count and the destination of its parent
//   control    "\" LETTERS [-]DIGITS? [" "]   (word, optional parameter; one
//              blank after it belongs to the word)
//   symbol     "\" NONLETTER   "\'hh" a byte in the current code page;
//              "\\" "\{" "\}" literal; "\~" no-break space; "\_" no-break
//              hyphen; "\-" soft hyphen; "\*" marks the group as skippable
//              when its destination is not known; "\" CR/LF is a paragraph
//   \binN      N raw bytes follow (pictures); never more than the input holds
//   \uN        UTF-16 unit N (negative: N + 65536), then \ucN (default 1)
//              fallback characters are skipped; a byte, a \'hh and a
//              control word each count as one
//   CR, LF     ignored
// Destinations read: \fonttbl (\fN \fcharsetN NAME;), \colortbl
// (\redN\greenN\blueN;), \stylesheet (\sN / \csN entries, applied where the
// body names them), \pict (\jpegblip \pngblip \emfblip \wmetafileN
// \dibitmapN; hexadecimal or \bin data; \picwgoal \pichgoal \picscalex
// \picscaley), \field with \fldinst and \fldrslt, \shppict, \footnote (a
// footnote item whose document holds the text; its number stands where the
// group stood, raised). Skipped with
// their content: headers, footers, \info, list and revision tables,
// \nonshppict and every "{\*\..." destination not named here.
// Code pages: \ansicpgN for the document, \fcharsetN per font; runs of
// \'hh bytes are decoded together, so double-byte pages work.
// Tables: \trowd starts a row definition (\trgaph \trleft, cells with
// \clcbpatN \clbrdrt/l/b/r \clmgf \clmrg \clvmgf \clvmrg, each closed by
// \cellxN); paragraphs with \intbl (\itapN) belong to cells; \cell and \row
// end a cell and a row, \nestcell and \nestrow those of nested tables
// (whose row definitions come in \nesttableprops). The columns of a table
// are the union of its rows' cell boundaries, so cells span the columns
// between their boundaries. A footnote's text counts its own table levels:
// its paragraphs stand in no table until they say \intbl, whatever the
// paragraph around the footnote said.
// Notes and tables nest as deep as the document model reads back: a note's
// text and a table cell are documents of their own, and no document lies
// deeper than TCustomRVData::kMaxNesting; deeper notes are left out, deeper
// tables are read into the deepest cell that fits, and the warnings say so.
//
// Bad input never stops the reading: unbalanced braces, a truncated end, a
// \bin or picture claiming more than the input holds, \u out of range (read
// as U+FFFD), nesting deeper than kMaxGroupDepth (deeper groups are read as
// skipped text, and the warnings say so). Memory stays proportional to the
// input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rvf/CRVData.h"
#include "rvf/RichText.h"

namespace rtf {

inline constexpr int kMaxGroupDepth = 1000;
inline constexpr int kMaxTableNesting = 16;
inline constexpr int kMaxCellsInRow = 1024;

// What a read survived but left out of the document, as bits.
enum TRTFReadWarning : uint32_t {
  // Groups nested deeper than kMaxGroupDepth where text is read: their
  // content is not in the document, which is cut there.
  rtfwGroupsTooDeep = 1,
  // Notes or tables nested deeper than the document model holds: the
  // deeper notes are not in the document, the deeper tables' cells are
  // merged into the cell around them.
  rtfwNestingTooDeep = 2,
};
// The warnings that mean the document is shown cut short.
inline constexpr uint32_t rtfwCutShort = rtfwGroupsTooDeep | rtfwNestingTooDeep;

// Appends the document in `bytes` to `doc` (normally empty), adding styles to
// the style sheet of its root. False when the input was not complete RTF
// (no "{\rtf", unbalanced braces, a truncated end); what was read stays.
// `warnings`, when given, receives the TRTFReadWarning bits of the read.
bool ReadRTF(std::string_view bytes, rvf::TCustomRVData& doc, uint32_t* warnings = nullptr);

// Replaces the control's document by the RTF in `bytes`.
bool LoadRTFStream(std::string_view bytes, rvf::TCustomRichText& rich, uint32_t* warnings = nullptr);

// True when `bytes` start (after blanks) with "{\rtf".
bool LooksLikeRTF(std::string_view bytes);

}  // namespace rtf
