// The RVF writer: the whole document as the reader reads it. Record layouts
// are in CRVData.h (headers), RVItem.h and the item headers (item records),
// RVMarker.h (markers payload) and RVDocParams.h (layout block). A one-line
// value that holds a line break is written with the break escaped (CR as
// 0x01, LF as 0x02), so that the record keeps its lines. Text is written as
// it stands where its line can carry it, and as hexadecimal (format 3) where
// it holds what would end the line (see TextLineFormat).
#include <algorithm>

#include "rvf/CRVData.h"
#include "rvf/RVError.h"
#include "rvf/RVFBodies.h"
#include "rvf/RVFComponentStream.h"
#include "rvf/RVItem.h"
#include "rvf/RVMarker.h"
#include "rvf/RichText.h"

namespace rvf {

namespace {
std::string Join(std::initializer_list<std::string> fields) {
  std::string out;
  for (const auto& f : fields) {
    if (!out.empty()) out += ' ';
    out += f;
  }
  return out;
}
std::string S(int64_t v) { return std::to_string(v); }

// The data format of a text record, and so how its lines are written: 0
// for 8-bit text as it stands, or for 16-bit text saved binary with each
// line ended by U+2029; 3, hexadecimal, for 16-bit text not saved binary,
// and for any text that holds what ends its line as it stands (CR, LF or a
// zero byte in 8-bit text, U+2029 or U+0000 in 16-bit text), so that every
// save reads back whole.
bool EndsALine(std::string_view text, bool unicode) {
  if (!unicode) return text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const unsigned u = static_cast<unsigned char>(text[i]) | static_cast<unsigned char>(text[i + 1]) << 8;
    if (u == 0x2029 || u == 0) return true;
  }
  return false;
}

void WriteTextLine(base::Stream& s, std::string_view text, bool unicode, int format) {
  if (format == 3)
    WriteRVFTextLine(s, StringToHex(text));
  else
    WriteRVFDataLine(s, text, unicode, false);
}

void WriteBlockOrHex(base::Stream& s, const std::string& bytes, bool binary) {
  if (binary) {
    WriteInt32LE(s, int32_t(bytes.size()));
    s.WriteAll(bytes.data(), bytes.size());
  } else {
    WriteRVFTextLine(s, StringToHex(bytes));
  }
}
}  // namespace

void WriteRVFOneLine(base::Stream& s, std::string_view text) {
  if (text.find_first_of("\r\n") == std::string_view::npos)
    WriteRVFTextLine(s, text);
  else
    WriteRVFTextLine(s, EscapeLineBreaks(text));
}

void WriteCheckpointRecord(base::Stream& s, bool tagsAreStrings, const TRVCPInfo* cp) {
  if (!cp) return;
  WriteRVFTextLine(s, Join({"-2", "1", "0", "0", "0", TagToRVFText(tagsAreStrings, cp->CheckpointTag),
                            cp->RaisesEvent ? "1" : "0", cp->IsPersistent ? "1" : "0"}));
  WriteRVFOneLine(s, cp->CheckpointName);
}

TCustomRVData::SaveRangeInfo TCustomRVData::SaveRange(int scope) {
  SaveRangeInfo r;
  if (Items.empty()) return r;
  r.FromOffs = OffsetBefore(0);
  r.ToItemNo = CountItems() - 1;
  r.ToOffs = OffsetAfter(r.ToItemNo);
  return r;
}

bool TCustomRVData::SaveRVFStream(base::Stream& s, bool selectionOnly, TRVLayoutInfo* layout,
                                  const TRVBackground* background, TColor color) {
  return WriteRVF(s, selectionOnly ? 1 : 0, layout, background, color);
}

void TCustomRVData::WriteSizedRVF(base::Stream& s) {
  int64_t at = s.Position();
  WriteInt32LE(s, 0);
  uint32_t& opts = Owner()->RVFOptions;
  const uint32_t old = opts;
  opts &= ~uint32_t(rvfoSaveBack);
  WriteRVF(s, 0, nullptr, nullptr, clNone);
  opts = old;
  int64_t end = s.Position();
  s.SetPosition(at);
  WriteInt32LE(s, int32_t(end - at - 4));
  s.SetPosition(end);
}

namespace {

// The items of a range, as records. Text items gather into runs of one
// record; the ends of the range cut the items they fall in, which are
// written as text parts (one record of the characters inside the range).
class RangeWriter {
 public:
  RangeWriter(TCustomRVData& doc, base::Stream& s, int scope, const TCustomRVData::SaveRangeInfo& range)
      : doc_(doc), s_(s), scope_(scope), r_(range), sheet_(doc.StyleSheetOf()) {
    const uint32_t opts = doc.RVFOptions();
    binary_ = opts & rvfoSaveBinary;
    useNames_ = opts & rvfoUseStyleNames;
    tagsAreStrings_ = doc.TagsArePChars();
  }

  void Run();

 private:
  TCustomRVItemInfo* Item(int i) const { return doc_.Items[size_t(i)].Item.get(); }
  std::string Para(int32_t paraNo) const { return ParaStyleToRVFText(sheet_, useNames_, paraNo); }
  std::string Header(const TCustomRVItemInfo* item, int32_t style, int lines, const std::string& para,
                     int flags, int format, bool withHint) const;
  bool Joinable(int i) const;
  int TextLineFormat(bool unicode, bool endsALine) const { return (unicode && !binary_) || endsALine ? 3 : 0; }
  void FlushRun();
  void WriteTextPart(int i, int a, int b, bool statesPara);
  void WriteNonText(int i, int part, bool continuePara);

  TCustomRVData& doc_;
  base::Stream& s_;
  const int scope_;
  const TCustomRVData::SaveRangeInfo& r_;
  TRVStyle* sheet_;
  bool binary_ = false, useNames_ = false, tagsAreStrings_ = false;
  // The run: its first item (the template) and its paragraph field.
  const TCustomRVItemInfo* tpl_ = nullptr;
  std::string tplPara_;
  int runStart_ = 0, runLen_ = 0;
  // A selection that starts inside a numbered paragraph begins with the
  // paragraph's marker; the first record after it continues its paragraph.
  bool afterMarker_ = false;
};

std::string RangeWriter::Header(const TCustomRVItemInfo* item, int32_t style, int lines, const std::string& para,
                                int flags, int format, bool withHint) const {
  std::string h = Join({TextStyleToRVFText(sheet_, useNames_, style), S(lines), para, S(flags & 15), S(format),
                        TagToRVFText(tagsAreStrings_, item->Tag)});
  if (withHint && !item->Hint.empty()) {
    h += ' ';
    h += QuoteRVF(EscapeLineBreaks(item->Hint));
  }
  return h;
}

bool RangeWriter::Joinable(int i) const {
  const TCustomRVItemInfo* item = Item(i);
  return item->IsText() && runLen_ > 0 && tplPara_ != "-1" && !item->ContinuesPara() && !item->Checkpoint &&
         item->StyleNo == tpl_->StyleNo && item->ParaNo == tpl_->ParaNo &&
         (item->ItemFlags & 15) == (tpl_->ItemFlags & 15) && item->Tag == tpl_->Tag && item->Hint == tpl_->Hint;
}

void RangeWriter::FlushRun() {
  if (!runLen_) return;
  const bool unicode = tpl_->ItemFlags & rvifUnicode;
  bool endsALine = false;
  for (int k = runStart_; k < runStart_ + runLen_ && !endsALine; ++k)
    endsALine = EndsALine(doc_.Items[size_t(k)].Text, unicode);
  const int format = TextLineFormat(unicode, endsALine);
  auto line = [&](int k) { WriteTextLine(s_, doc_.Items[size_t(k)].Text, unicode, format); };
  WriteCheckpointRecord(s_, tagsAreStrings_, tpl_->Checkpoint.get());
  int k = runStart_, n = runLen_;
  if (afterMarker_) {
    // The first item continues the marker's paragraph.
    const int flags = (tpl_->ItemFlags | rvifContinuesPara) & ~(rvifPageBreak | rvifNewLine);
    WriteRVFTextLine(s_, Header(tpl_, tpl_->StyleNo, 1, "-1", flags, format, false));
    line(k++);
    --n;
    afterMarker_ = false;
  }
  if (n > 0) {
    WriteRVFTextLine(s_, Header(tpl_, tpl_->StyleNo, n, tplPara_, tpl_->ItemFlags, format, true));
    for (; k < runStart_ + runLen_; ++k) line(k);
  }
  runLen_ = 0;
}

// Characters a to b - 1 of item i (a non-text item gives an empty record of
// its linked text style). Its paragraph field is -1 when the part starts
// inside the text or the item continues its paragraph, unless `statesPara`.
void RangeWriter::WriteTextPart(int i, int a, int b, bool statesPara) {
  const TCustomRVItemInfo* item = Item(i);
  const bool text = item->IsText();
  if (a <= doc_.OffsetBefore(i)) WriteCheckpointRecord(s_, tagsAreStrings_, item->Checkpoint.get());
  const int32_t style = text ? item->StyleNo : item->TextStyleLink();
  const bool unicode = text ? (item->ItemFlags & rvifUnicode) != 0
                            : sheet_->TextStyles[doc_.EffectiveStyleFor(style, item->ParaNo)].Unicode;
  const bool continues = !statesPara && ((text && a > 1) || item->ContinuesPara());
  int flags = (item->ItemFlags & 7) | (unicode ? rvifUnicode : 0);
  if (continues) flags = (flags | rvifContinuesPara) & ~(rvifPageBreak | rvifNewLine);
  std::string part;
  if (text) {
    const std::string& all = doc_.Items[size_t(i)].Text;
    const int len = doc_.LengthOfItem(i), unit = unicode ? 2 : 1;
    a = std::clamp(a, 1, len + 1);
    b = std::clamp(b, a, len + 1);
    part = all.substr(size_t(a - 1) * unit, size_t(b - a) * unit);
  }
  const int format = TextLineFormat(unicode, EndsALine(part, unicode));
  WriteRVFTextLine(s_, Header(item, style, 1, continues ? "-1" : Para(item->ParaNo), flags, format, true));
  WriteTextLine(s_, part, unicode, format);
  afterMarker_ = false;
}

void RangeWriter::WriteNonText(int i, int part, bool continuePara) {
  TCustomRVItemInfo* item = Item(i);
  WriteCheckpointRecord(s_, tagsAreStrings_, item->Checkpoint.get());
  const std::string& name = doc_.Items[size_t(i)].Text;
  if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item); marker && scope_ == 2) {
    // A printed part restarts each list at the number it shows.
    struct Restore {
      TRVMarkerItemInfo* m;
      bool reset;
      int32_t start;
      ~Restore() { m->Reset = reset, m->StartFrom = start; }
    } restore{marker, marker->Reset, marker->StartFrom};
    marker->Reset = true;
    marker->StartFrom = marker->Counter;
    marker->WriteItemRecord(s_, &doc_, continuePara, part, name, tplPara_, i);
  } else {
    item->WriteItemRecord(s_, &doc_, continuePara, part, name, tplPara_, i);
  }
  afterMarker_ = false;
}

void RangeWriter::Run() {
  int from = r_.FromItemNo, to = r_.ToItemNo;
  const int count = doc_.CountItems();
  auto firstOffs = [&](int i) { return i == r_.FromItemNo ? r_.FromOffs : doc_.OffsetBefore(i); };
  auto lastOffs = [&](int i) { return i == r_.ToItemNo ? r_.ToOffs : doc_.OffsetAfter(i); };
  auto linkedLineEnd = [&](const TCustomRVItemInfo* item) {
    return !item->IsText() && item->TextStyleLink() >= 0 && item->QueryFlag(12);
  };

  // One text item cut at either end: that part alone.
  if (from == to && Item(from)->IsText() &&
      (r_.FromOffs > doc_.OffsetBefore(from) || r_.ToOffs < doc_.OffsetAfter(from))) {
    WriteTextPart(from, r_.FromOffs, r_.ToOffs, scope_ == 2);
    return;
  }
  if (r_.FromPart) {
    tplPara_ = Para(Item(from)->ParaNo);
    WriteNonText(from, r_.FromPart, false);
    ++from;
  } else if (scope_ == 1) {
    const int start = doc_.ParaStartOf(from);
    if (start < from && dynamic_cast<TRVMarkerItemInfo*>(Item(start))) {
      tplPara_ = Para(Item(start)->ParaNo);
      WriteNonText(start, 0, false);
      afterMarker_ = true;
    }
  }
  if (r_.ToPart) --to;

  for (int i = from; i <= to; ++i) {
    const TCustomRVItemInfo* item = Item(i);
    if (i == from) {
      const int offs = firstOffs(i);
      if (item->IsText() && (offs > 1 || scope_ == 2)) {
        WriteTextPart(i, offs, i == r_.ToItemNo ? r_.ToOffs : doc_.OffsetAfter(i), scope_ == 2);
        continue;
      }
      if (!item->IsText() && offs >= 1) {
        if (scope_ == 1 && linkedLineEnd(item) && (i + 1 >= count || doc_.StartsLine(i + 1)))
          WriteTextPart(i, 0, 0, false);
        continue;
      }
    }
    if (Joinable(i)) {
      ++runLen_;
      continue;
    }
    FlushRun();
    tpl_ = item;
    tplPara_ = item->ContinuesPara() && !(scope_ == 2 && i == from) ? "-1" : Para(item->ParaNo);
    if (item->IsText()) {
      runStart_ = i;
      runLen_ = 1;
    } else if (lastOffs(i) >= 1) {
      WriteNonText(i, 0, afterMarker_);
    }
  }

  const int last = to;
  const bool lastInRun = runLen_ > 0 && runStart_ + runLen_ - 1 == last;
  if (scope_ == 1 && last >= from && last == r_.ToItemNo && r_.ToOffs == 0 && linkedLineEnd(Item(last)) &&
      doc_.StartsLine(last)) {
    FlushRun();
    WriteTextPart(last, 0, 0, false);
  } else if (lastInRun && last == r_.ToItemNo && r_.ToOffs < doc_.OffsetAfter(last)) {
    // The cut last item ends the run one item earlier.
    --runLen_;
    FlushRun();
    WriteTextPart(last, doc_.OffsetBefore(last), r_.ToOffs, false);
  } else {
    FlushRun();
  }
  if (r_.ToPart && to + 1 < count) {
    const TCustomRVItemInfo* item = Item(to + 1);
    tplPara_ = item->ContinuesPara() ? "-1" : Para(item->ParaNo);
    WriteNonText(to + 1, r_.ToPart, false);
  }
  // The checkpoint after the last item goes with a range that takes the
  // whole of the last item.
  if (r_.ToItemNo == count - 1 && r_.ToOffs >= doc_.OffsetAfter(count - 1))
    WriteCheckpointRecord(s_, tagsAreStrings_, doc_.HoldingDocument()->PendingCheckpoint());
}

}  // namespace

void TCustomRVData::ComputeLayoutFlags(const SaveRangeInfo& r, TRVLayoutInfo& layout) {
  const int first = r.FromItemNo, last = r.ToItemNo;
  layout.FirstParaCut = r.FromOffs > OffsetBefore(first) || !StartsPara(first);
  layout.CutParaListNo = -1;
  if (layout.FirstParaCut)
    if (auto* m = dynamic_cast<TRVMarkerItemInfo*>(ItemObject(ParaStartOf(first)))) {
      layout.CutParaListNo = m->ListNo;
      layout.CutParaLevel = m->Level;
    }
  layout.LastParaCut = r.ToOffs < OffsetAfter(last) ||
                       (last + 1 < CountItems() && !StartsPara(last + 1));
}

bool TCustomRVData::WriteRVF(base::Stream& s, int scope, TRVLayoutInfo* layout,
                             const TRVBackground* background, TColor color) {
  if (Items.empty()) return true;
  try {
    const uint32_t opts = RVFOptions();
    const bool binary = opts & rvfoSaveBinary;
    const std::string fmt = binary ? "2" : "0";
    const bool useNames = opts & rvfoUseStyleNames;
    TRVStyle* sheet = StyleSheetOf();
    const bool ownRoot = RootDocument() == this;

    WriteRVFTextLine(s, "-8 1 3");
    if (scope != 1 && (opts & rvfoSaveBack) && background) {
      if (background->Bitmap.Empty() || background->Style == bsNoBitmap) {
        WriteRVFTextLine(s, Join({"-7", "0", "-1", "0", "0", "0", S(background->Style), S(color)}));
      } else {
        WriteRVFTextLine(s, Join({"-7", "2", "0", "0", fmt, "0", S(background->Style), S(color)}));
        WriteRVFOneLine(s, background->Bitmap.ClassName);
        if (binary)
          SaveGraphicSized(s, background->Bitmap);
        else
          WriteRVFTextLine(s, SaveGraphicToHex(background->Bitmap));
      }
    }
    if (ownRoot || scope == 1) {
      auto section = [&](int kind, auto writeCollection) {
        CSWriter w;
        writeCollection(w);
        WriteRVFTextLine(s, Join({"-9", "2", "0", "0", fmt, "0", S(kind)}));
        WriteRVFOneLine(s, sheet->Name);
        WriteBlockOrHex(s, w.Bytes(), binary);
      };
      if (opts & rvfoSaveTextStyles) section(1, [&](CSWriter& w) { WriteFontInfos(w, sheet->TextStyles); });
      if ((opts & rvfoSaveParaStyles) && ownRoot) {
        section(2, [&](CSWriter& w) { WriteParaInfos(w, sheet->ParaStyles); });
        section(4, [&](CSWriter& w) { WriteListInfos(w, sheet->ListStyles); });
      }
      if ((opts & rvfoSaveDocProperties) && scope != 2) {
        std::vector<std::string>* props = RootDocument()->DocProperties();
        if (props && !props->empty()) {
          WriteRVFTextLine(s, Join({"-9", S(int64_t(props->size())), "0", "0", "0", "0", "5"}));
          for (const auto& p : *props) WriteRVFTextLine(s, EscapeLineBreaks(p));
        }
        TRVDocParameters* params = DocParameters(false);
        WriteRVFTextLine(s, Join({"-9", S(params ? params->LineCount() : 0), "0", "0", "0", "0", "7"}));
        if (params) params->WriteLines(s);
      }
    }

    SaveRangeInfo range = SaveRange(scope);
    const bool items = range.FromItemNo != -1 && range.ToItemNo >= range.FromItemNo;
    if (items) {
      range.FromItemNo = std::clamp(range.FromItemNo, 0, CountItems() - 1);
      range.ToItemNo = std::clamp(range.ToItemNo, range.FromItemNo, CountItems() - 1);
    }
    if (scope == 2 && layout && items) {
      ComputeLayoutFlags(range, *layout);
      if (ownRoot) WriteMarkersSection(s, range.FromItemNo);
    }
    if (scope != 1 && (opts & rvfoSaveLayout) && layout) {
      WriteRVFTextLine(s, Join({"-9", "2", "0", "0", fmt, "0", "3"}));
      WriteRVFTextLine(s, "");
      if (binary)
        layout->SaveToStream(s, true, !ownRoot);
      else
        layout->WriteHex(s, !ownRoot);
    }

    // A selection inside one item (cells of a table) is that item's part.
    if (range.PartialItem) {
      const int i = ItemIndexOf(range.PartialItem);
      if (i >= 0) {
        range.PartialItem->WritePartialRecord(
            s, this, Items[size_t(i)].Text,
            range.PartialItem->ContinuesPara() ? "-1" : ParaStyleToRVFText(sheet, useNames, range.PartialItem->ParaNo),
            i);
        return true;
      }
    }
    if (items) RangeWriter(*this, s, scope, range).Run();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TCustomRVData::WriteMarkersSection(base::Stream& s, int fromItemNo) {
  if (fromItemNo <= 0) return;
  TRVMarkerList* list = MarkerList(false);
  TRVMarkerItemInfo* marker = MarkerNumberedBefore(fromItemNo);
  const int at = list && marker ? list->IndexOf(marker) : -1;
  if (at < 0) return;
  const bool binary = RVFOptions() & rvfoSaveBinary;
  WriteRVFTextLine(s, Join({"-9", "2", "0", "0", binary ? "2" : "0", "0", "6"}));
  WriteRVFTextLine(s, "");
  WriteBlockOrHex(s, list->SavePayload(size_t(at) + 1), binary);
}

bool TCustomRichText::SaveRVFStream(base::Stream& s, bool selectionOnly) {
  std::unique_ptr<TRVLayoutInfo> layout = CreateLayoutInfo();
  return data_.SaveRVFStream(s, selectionOnly, layout.get(), &Background, Color);
}

}  // namespace rvf
