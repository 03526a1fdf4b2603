// Listing of documents for people and fixtures.
#include "rvf/RVDump.h"

#include <cstdio>

#include "rvf/RVCodePage.h"
#include "rvf/RVItem.h"
#include "rvf/RVSeqItem.h"
#include "rvf/RVTable.h"
#include "rvf/RichText.h"

namespace rvf {

namespace {
// Works on bytes, not characters: the bytes of a multi-byte UTF-8 sequence are all 0x80 or above,
// so they pass through unchanged. The loop variable must stay unsigned, since a signed char would
// make those bytes negative and send them to the hexadecimal branch. A tab comes out as \x09.
std::string Escape(std::string_view utf8) {
  std::string out;
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out;
}

// What labels, sequences, notes and markers display, with their counters.
std::string Shows(const TCustomRVItemInfo* item) {
  // The first cast that succeeds decides the suffix, so a class derived from another one tested
  // here must come before its base. Items of other classes get an empty suffix.
  if (auto* seq = dynamic_cast<const TRVSeqItemInfo*>(item))
    return " counter=" + std::to_string(seq->Counter) + " shows=\"" + Escape(AnsiToUtf8(seq->Text, 0)) + "\"";
  if (auto* label = dynamic_cast<const TRVLabelItemInfo*>(item))
    return " textstyle=" + std::to_string(label->TextStyleNo) +
           (label->ProtectTextStyleNo ? " protect" : "") + " shows=\"" + Escape(AnsiToUtf8(label->Text, 0)) + "\"";
  if (auto* m = dynamic_cast<const TRVMarkerItemInfo*>(item))
    return " list=" + std::to_string(m->ListNo) + " level=" + std::to_string(m->Level) +
           " counter=" + std::to_string(m->Counter) + " shows=\"" + Escape(AnsiToUtf8(m->DisplayString, 0)) + "\"";
  if (auto* t = dynamic_cast<const TRVTableItemInfo*>(item))
    return " rows=" + std::to_string(t->RowCount()) + " cols=" + std::to_string(t->ColCount());
  return {};
}
}  // namespace

// Appends one line per item and calls itself for nested documents, passing a larger indent.
std::string DumpItems(TCustomRVData& doc, int indent) {
  std::string out;
  std::string pad(size_t(indent), ' ');
  for (int i = 0; i < doc.CountItems(); ++i) {
    TCustomRVItemInfo* item = doc.Items[size_t(i)].Item.get();
    const std::string& s = doc.Items[size_t(i)].Text;
    std::string text;
    // The bytes in Text have no encoding of their own. Items with StyleNo of 0 or more hold UTF-16
    // bytes when flagged rvifUnicode, otherwise text in the code page of their effective style;
    // items with a negative StyleNo are converted with code page 0.
    if (item->StyleNo >= 0 && (item->ItemFlags & rvifUnicode))
      text = Utf16ToUtf8(BytesToUtf16(s));
    else if (item->StyleNo >= 0)
      text = AnsiToUtf8(s, doc.CodePageOfStyle(doc.EffectiveStyleOf(item)));
    else
      text = AnsiToUtf8(s, 0);
    out += pad + std::to_string(i) + " style=" + std::to_string(item->StyleNo) +
           " para=" + std::to_string(item->ParaNo) + " " + item->ClassName() + " text=\"" +
           Escape(text) + "\" tag=\"" + Escape(AnsiToUtf8(item->Tag.Text(), 0)) + "\"" +
           Shows(item) + "\n";
    // Tables are walked by row and column so each cell can get its own heading. Positions where
    // Cell() returns null are skipped, and the continue keeps a table out of the general
    // nested-document loop below.
    if (auto* table = dynamic_cast<const TRVTableItemInfo*>(item)) {
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < int(table->Rows[size_t(r)].Cells.size()); ++c)
          if (TRVTableCellData* cell = table->Cell(r, c)) {
            out += pad + "  cell " + std::to_string(r) + "," + std::to_string(c) +
                   " span=" + std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan) + "\n";
            out += DumpItems(*cell, indent + 4);
          }
      continue;
    }
    for (int k = 0; k < item->SubDocumentCount(); ++k)
      if (TCustomRVData* sub = item->SubDocument(k)) out += DumpItems(*sub, indent + 2);
  }
  return out;
}

// The style is declared before the document that receives its address, so it is destroyed after
// it. Options are set before loading because they affect how tags are read.
std::string DumpRVF(std::string_view bytes) {
  TRVStyle style;
  TCustomRichText rich(&style);
  rich.Options |= rvoTagsArePChars;
  base::MemoryStream m{std::string(bytes)};
  // A failed load does not stop the listing: the heading reports false and whatever items the
  // document holds are still printed.
  bool ok = rich.LoadRVFStream(m);
  // The longest heading, with false, eight hexadecimal digits and " cut", takes 37 characters plus
  // the terminator.
  char head[64];
  std::snprintf(head, sizeof head, "result=%s warnings=0x%02X%s\n", ok ? "true" : "false",
                unsigned(rich.ReadWarnings), rich.ReadCut ? " cut" : "");
  return head + DumpItems(rich.RVData());
}

}  // namespace rvf
