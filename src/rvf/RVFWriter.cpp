// The RVF writer: the whole document as the reader reads it. Record layouts
// are in CRVData.h (headers), RVItem.h and the item headers (item records),
// RVMarker.h (markers payload) and RVDocParams.h (layout block). A one-line
// value that holds a line break is written with the break escaped (CR as
// 0x01, LF as 0x02), so that the record keeps its lines.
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
  r.ToItemNo = CountItems() - 1;
  r.ToOffs = Items.empty() ? 0 : OffsetAfter(r.ToItemNo);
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

bool TCustomRVData::WriteRVF(base::Stream& s, int scope, TRVLayoutInfo* layout,
                             const TRVBackground* background, TColor color) {
  if (Items.empty()) return true;
  try {
    const uint32_t opts = RVFOptions();
    const bool binary = opts & rvfoSaveBinary;
    const std::string fmt = binary ? "2" : "0";
    const bool tagsAreStrings = TagsArePChars();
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
    if (scope == 2 && layout) {
      // The range is the whole document: neither end paragraph is cut.
      layout->FirstParaCut = layout->LastParaCut = 0;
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
    if (scope == 1) {
      SaveRangeInfo range = SaveRange(scope);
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
    }

    // Items: text items gather into runs of one record.
    const TCustomRVItemInfo* tpl = nullptr;
    std::string tplPara;
    int runStart = 0, runLen = 0;
    auto flush = [&] {
      if (!runLen) return;
      const bool unicode = tpl->ItemFlags & rvifUnicode;
      std::string header = Join({TextStyleToRVFText(sheet, useNames, tpl->StyleNo), S(runLen), tplPara,
                                 S(tpl->ItemFlags & 15), unicode && !binary ? "3" : "0",
                                 TagToRVFText(tagsAreStrings, tpl->Tag)});
      if (!tpl->Hint.empty()) {
        header += ' ';
        header += QuoteRVF(EscapeLineBreaks(tpl->Hint));
      }
      WriteRVFTextLine(s, header);
      for (int k = runStart; k < runStart + runLen; ++k) {
        const std::string& text = Items[size_t(k)].Text;
        if (unicode)
          WriteRVFDataLine(s, text, true, !binary);
        else
          WriteRVFOneLine(s, text);
      }
      runLen = 0;
    };
    for (int i = 0; i < CountItems(); ++i) {
      const TCustomRVItemInfo* item = Items[size_t(i)].Item.get();
      if (item->IsText() && runLen > 0 && !item->ContinuesPara() && !item->Checkpoint &&
          item->StyleNo == tpl->StyleNo && item->ParaNo == tpl->ParaNo &&
          (item->ItemFlags & 15) == (tpl->ItemFlags & 15) && item->Tag == tpl->Tag &&
          item->Hint == tpl->Hint && tplPara != "-1") {
        ++runLen;
        continue;
      }
      flush();
      tpl = item;
      // The first item of a printed part states its paragraph.
      tplPara = item->ContinuesPara() && !(scope == 2 && i == 0)
                    ? "-1"
                    : ParaStyleToRVFText(sheet, useNames, item->ParaNo);
      WriteCheckpointRecord(s, tagsAreStrings, item->Checkpoint.get());
      if (item->IsText()) {
        runStart = i;
        runLen = 1;
      } else if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(Items[size_t(i)].Item.get());
                 marker && scope == 2) {
        // A printed part restarts each list at the number it shows.
        struct Restore {
          TRVMarkerItemInfo* m;
          bool reset;
          int32_t start;
          ~Restore() { m->Reset = reset, m->StartFrom = start; }
        } restore{marker, marker->Reset, marker->StartFrom};
        marker->Reset = true;
        marker->StartFrom = marker->Counter;
        marker->WriteItemRecord(s, this, false, 0, Items[size_t(i)].Text, tplPara, i);
      } else {
        item->WriteItemRecord(s, this, false, 0, Items[size_t(i)].Text, tplPara, i);
      }
    }
    flush();
    // The checkpoint after the last item goes with the items.
    WriteCheckpointRecord(s, tagsAreStrings, ItemsHolder()->PendingCheckpoint.get());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TCustomRichText::SaveRVFStream(base::Stream& s, bool selectionOnly) {
  std::unique_ptr<TRVLayoutInfo> layout = CreateLayoutInfo();
  return data_.SaveRVFStream(s, selectionOnly, layout.get(), &Background, Color);
}

}  // namespace rvf
