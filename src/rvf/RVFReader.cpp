// The RVF reader: headers by version, records, sections, background and
// checkpoints, read into a document. The record grammar is in CRVData.h,
// line modes in RVFLineReader.h.
#include <algorithm>

#include "base/byteorder.h"
#include "rvf/CRVData.h"
#include "rvf/RVCodePage.h"
#include "rvf/RVError.h"
#include "rvf/RVFComponentStream.h"
#include "rvf/RVFLineReader.h"
#include "rvf/RVItem.h"
#include "rvf/RVMarker.h"
#include "rvf/RVSubData.h"

namespace rvf {

namespace {
// Reads nested in other reads (note texts, cells) stop at this depth.
thread_local int g_readDepth = 0;

// Counts a read for as long as its scope lasts, so the depth falls again on a plain return and
// when an exception unwinds.
struct DepthGuard {
  DepthGuard() { ++g_readDepth; }
  ~DepthGuard() { --g_readDepth; }
};
}  // namespace

// Gives 0 outside a read, 1 in the outermost one and 2 in a read nested in that. The count is per
// thread, so parallel reads do not add up.
int RVFReadDepth() { return g_readDepth; }

// Reads one stream into one document as a state machine. In state 0 a line is a record header, in
// state 1 it is data that the record's kind interprets, and in state 2 it is counted and skipped.
// ParseHeader fills h_, Run picks the next state and line mode from it, and InsertRecord turns h_
// and a text into an item at pos_. Style sections fill the mappings that later headers and items
// go through, so they have to stand before the records that use them.
class RVFReader {
 public:
  RVFReader(TCustomRVData& doc, bool loading, bool editInsert, TColor& color,
            TRVBackground* background, TRVLayoutInfo* layout)
      : doc_(doc), loading_(loading), editInsert_(editInsert), color_(color),
        background_(background), layout_(layout), maps_(doc.Mappings()) {}

  bool Run(std::string_view data, int& index, int firstParaNo, bool firstParaForced,
           int& insertedCount);

 private:
  // The record being read. Version and SubVersion outlive it: a version record sets them for the
  // headers that follow, and until then 1.0 applies.
  struct Header {
    int32_t StyleNo = 0, ParaNo = 0, DataFormat = 0, SectionKind = 0, DataCount = 0, DataRead = 0;
    std::unique_ptr<TCustomRVItemInfo> Item;
    std::string ItemName;
    int32_t Version = 1, SubVersion = 0;
    int32_t CPRaiseEvent = 0, CPPersistent = 0;
    RVTag CPTag;
  };

  bool ParseHeader(std::string_view line);
  bool InsertRecord(std::string text);
  bool SectionLine(std::string_view line);
  bool BackgroundLine(std::string_view line);
  bool StyleSection(std::string_view line);
  bool MapTextStyle(int32_t& styleNo, bool& drop);

  // One checkpoint at a time waits for its item, either read here or taken over from the end of
  // the document.
  bool HasPending() const { return ownPending_ || (pendingIsDocs_ && doc_.pendingCheckpoint_); }
  std::unique_ptr<TRVCPInfo> TakePending();
  void DiscardPending() { TakePending().reset(); }
  // Keeps a finished text record's header item for the next text header, which saves creating one
  // per record. An item that carries a checkpoint is destroyed instead, so that the checkpoint
  // cannot turn up again.
  void ReleaseTemplate() {
    if (h_.Item && !h_.Item->Checkpoint) textTemplate_ = std::move(h_.Item);
    h_.Item.reset();
  }

  TCustomRVData& doc_;
  bool loading_, editInsert_;
  TColor& color_;
  TRVBackground* background_;
  TRVLayoutInfo* layout_;
  TCustomRVData::MappingLists& maps_;
  Header h_;
  int state_ = 0, mode_ = 0;
  // Where the next item goes; it moves on by one with each item kept.
  int pos_ = 0;
  bool anyInserted_ = false;
  bool firstParaForced_ = false;
  int firstParaNo_ = -1;
  int* index_ = nullptr;
  int* insertedCount_ = nullptr;
  // The checkpoint that the next one is chained after.
  TRVCPInfo* anchor_ = nullptr;
  std::unique_ptr<TRVCPInfo> ownPending_;
  // True while the checkpoint the document had waiting at its end may still go to the first item
  // read.
  bool pendingIsDocs_ = false;
  std::string bgClass_;
  std::unique_ptr<TCustomRVItemInfo> textTemplate_;
  // Quoted style names of headers, looked up in the sheet as it stands
  // (reset whenever a section changes it).
  StyleNameIndex names_;
};

// Hands over the waiting checkpoint and leaves none. The document counted its own one already, so
// the count goes down here and up again when InsertRecord chains it.
std::unique_ptr<TRVCPInfo> RVFReader::TakePending() {
  if (ownPending_) return std::move(ownPending_);
  if (pendingIsDocs_ && doc_.pendingCheckpoint_) {
    pendingIsDocs_ = false;
    --doc_.cpCount_;
    return std::move(doc_.pendingCheckpoint_);
  }
  pendingIsDocs_ = false;
  return nullptr;
}

bool RVFReader::ParseHeader(std::string_view line) {
  TRVStyle* sheet = doc_.StyleSheetOf();
  uint32_t opts = doc_.RVFOptions();
  FieldCursor c(line);
  h_.DataRead = 0;
  h_.Item.reset();
  h_.ItemName.clear();
  h_.SectionKind = 0;
  if (!ReadRVFStyleNo(sheet, c, h_.StyleNo, &names_)) return false;
  const int32_t kind = h_.StyleNo;
  // A version record has just these two numbers after its kind. A line count of 0 makes Run finish
  // it at once.
  if (kind == -8) {
    h_.DataCount = 0;
    return ReadRVFInteger(c, h_.Version) && ReadRVFInteger(c, h_.SubVersion);
  }
  if (!ReadRVFInteger(c, h_.DataCount) || !ReadRVFParaNo(sheet, c, h_.ParaNo, &names_)) return false;
  if (kind >= 0 && textTemplate_) {
    // Text records only use their header item as a template: reuse it.
    h_.Item = std::move(textTemplate_);
    h_.Item->StyleNo = kind;
    h_.Item->ParaNo = 0;
    h_.Item->ItemFlags = 0;
    h_.Item->Hint.clear();
  } else if (kind != -9 && kind != -7 && kind != -2) {
    h_.Item = CreateItemByStyleNo(kind, &doc_);
    if (h_.Item) h_.Item->PrepareForReading(rvlfRVF);
  }
  // The version decides the layout: 1.1 has no flags field, 1.2 has one, and 1.3 also allows a
  // quoted tag. Reading a field the version lacks would shift those after it.
  if (h_.Version > 0 && h_.SubVersion > 1) {
    int32_t flags;
    if (!ReadRVFInteger(c, flags)) return false;
    if (h_.Item) h_.Item->ItemFlags = uint8_t(flags);
  }
  if (!ReadRVFInteger(c, h_.DataFormat)) return false;
  RVTag tag;
  if (!ReadRVFTag(c, doc_.TagsArePChars(), h_.Version > 1 || h_.SubVersion > 2, tag)) return false;
  if (kind == -9) {
    if (!ReadRVFInteger(c, h_.SectionKind)) return false;
    // The guard in ReadRVF has already counted this read, so depth 1 is the outermost document.
    if (h_.SectionKind == 7 && g_readDepth <= 1)
      if (TRVDocParameters* p = doc_.DocParameters(false)) p->Reset();
  }
  // A checkpoint has no item yet; its tag waits here until the line with its name arrives.
  if (kind == -2)
    h_.CPTag = std::move(tag);
  else if (h_.Item)
    h_.Item->Tag = std::move(tag);

  if (h_.Item && kind >= 0) {
    int32_t s = kind;
    // The mapping turns stream numbers into sheet numbers: with a mapping of 0, 4 the style 1
    // becomes 4, and 2 is unknown. The largest number means the paragraph's default style and
    // passes unmapped.
    if (maps_.Text && s != 0x7FFFFFFF) {
      if (size_t(s) >= maps_.Text->size()) {
        doc_.AddWarning(rvfwConvUnknownStyles);
        if (!(opts & rvfoConvUnknownStylesToZero)) return false;
        s = 0;
      } else {
        s = (*maps_.Text)[size_t(s)];
      }
    }
    h_.Item->StyleNo = s;
    // Checked after mapping, and also when there is none, because the number indexes the sheet's
    // styles later on.
    if (s != 0x7FFFFFFF && s >= sheet->TextStyles.Count()) {
      doc_.AddWarning(rvfwConvUnknownStyles);
      if (!(opts & rvfoConvUnknownStylesToZero)) return false;
      h_.Item->StyleNo = 0;
    }
  }
  // A negative paragraph number refers to no style; InsertRecord takes -1 as a continuation of the
  // paragraph before.
  if (h_.Item && h_.ParaNo >= 0) {
    if (maps_.Para) {
      if (size_t(h_.ParaNo) >= maps_.Para->size()) {
        doc_.AddWarning(rvfwConvUnknownStyles);
        return false;
      }
      h_.ParaNo = (*maps_.Para)[size_t(h_.ParaNo)];
    }
    if (h_.ParaNo >= sheet->ParaStyles.Count()) {
      doc_.AddWarning(rvfwConvUnknownStyles);
      if (!(opts & rvfoConvUnknownStylesToZero)) return false;
      h_.ParaNo = 0;
    }
  }
  if (h_.Item) h_.Item->ParaNo = h_.ParaNo;

  if (kind == -7) {
    int32_t style, color;
    if (!ReadRVFInteger(c, style) || !ReadRVFInteger(c, color)) return false;
    // The two fields are read even when the background is not wanted, so a malformed header fails
    // whatever the options are.
    if ((opts & rvfoLoadBack) && loading_) {
      color_ = color;
      if (background_) {
        background_->Style = uint8_t(style);
        // Clears the earlier picture, because a background record without data lines brings none
        // to replace it.
        background_->Bitmap = RVPicture();
      }
    }
  } else if (kind == -2) {
    h_.CPRaiseEvent = h_.CPPersistent = 0;
    // Both fields are optional: a header that ends early leaves them 0.
    if (!c.AtLineEnd() && !ReadRVFInteger(c, h_.CPRaiseEvent)) return false;
    if (!c.AtLineEnd() && !ReadRVFInteger(c, h_.CPPersistent)) return false;
  } else if (h_.Item) {
    if (!h_.Item->ParseHeaderTail(c, &doc_)) return false;
  }
  return true;
}

// Maps a text-style number of a non-text item; `drop` when it cannot stay.
bool RVFReader::MapTextStyle(int32_t& s, bool& drop) {
  drop = false;
  uint32_t opts = doc_.RVFOptions();
  if (maps_.Text) {
    if (size_t(s) >= maps_.Text->size()) {
      doc_.AddWarning(rvfwConvUnknownStyles);
      // The return value is true on this path too; the caller has to look at drop.
      if (!(opts & rvfoConvUnknownStylesToZero)) return drop = true;
      // Falls back to what the stream's style 0 maps to, and the check below still applies to the
      // result.
      s = maps_.Text->empty() ? 0 : (*maps_.Text)[0];
    } else {
      s = (*maps_.Text)[size_t(s)];
    }
  }
  if (s >= doc_.StyleSheetOf()->TextStyles.Count()) {
    doc_.AddWarning(rvfwConvUnknownStyles);
    if (!(opts & rvfoConvUnknownStylesToZero)) return drop = true;
    s = 0;
  }
  return true;
}

// Builds the item for the current header and puts it at pos_. True also covers records that are
// deliberately left out, so that the read goes on; false ends the read.
bool RVFReader::InsertRecord(std::string text) {
  const int32_t kind = h_.StyleNo;
  if (kind == -7 || kind == -8) return true;
  TRVStyle* sheet = doc_.StyleSheetOf();
  std::unique_ptr<TCustomRVItemInfo> item;
  if (kind < 0) {
    // No item exists for this record, so the checkpoint waiting for it goes too; otherwise it
    // would attach to the next item, at the wrong place.
    if (!h_.Item) {
      DiscardPending();
      return true;
    }
    item = std::move(h_.Item);
    // Unlike a text item's style, a link has no "paragraph default" value:
    // the largest number is checked like any other.
    int32_t link = item->TextStyleLink();
    if (link >= 0) {
      bool drop;
      MapTextStyle(link, drop);
      if (drop) return true;
      item->SetTextStyleLink(link);
    }
    if (!item->QueryFlag(1)) return true;
  } else {
    // Text inserted while editing is left out when its effective style carries this protection;
    // loading keeps it.
    if (editInsert_ && (sheet->TextStyles[doc_.EffectiveStyleOf(h_.Item.get())].Protection &
                        rvprRVFInsertProtect))
      return true;
    // Each line of a text record becomes an item of its own, so the header's item serves as a
    // pattern to copy from and stays for the next line.
    item = DefaultTextItemClass->Create(&doc_);
    item->PrepareForReading(rvlfRVF);
    item->CopyItemProperties(*h_.Item);
    item->Tag = h_.Item->Tag;
  }

  auto& items = doc_.Items;
  // Continuing needs an item before this one that allows it by flag 0. Otherwise the item starts a
  // paragraph, and -1, which is no style, becomes paragraph style 0.
  if (h_.ParaNo == -1 && !items.empty() && pos_ > 0 && !items[size_t(pos_ - 1)].Item->QueryFlag(0)) {
    item->SetContinuesPara(true);
    item->ParaNo = items[size_t(pos_ - 1)].Item->ParaNo;
  } else {
    item->ItemFlags &= uint8_t(~rvifContinuesPara);
    item->ParaNo = h_.ParaNo == -1 ? 0 : h_.ParaNo;
  }
  item->ApplyPaletteMode();

  if (HasPending()) {
    std::unique_ptr<TRVCPInfo> cp = TakePending();
    // Taken before the pointer is given away, since anchor_ needs the address afterwards.
    TRVCPInfo* raw = cp.get();
    if (!editInsert_) {
      ++doc_.cpCount_;
      doc_.ChainCheckpoint(item.get(), anchor_, cp);
    } else {
      // An edit insert hangs the checkpoint on the item alone and leaves the document's count and
      // chain as they are here.
      cp->ownerItem_ = item.get();
      item->Checkpoint = std::move(cp);
    }
    anchor_ = raw;
  }

  if (kind >= 0) {
    // Text lines stand as written, or, in format 3, as hexadecimal: 16-bit
    // text saved so, and text of either width holding what would end its
    // line as it stands.
    if (h_.DataFormat == 3) text = HexToString(text);
    int32_t actual = doc_.EffectiveStyleOf(item.get());
    const TFontInfo& style = sheet->TextStyles[actual];
    int cp = doc_.CodePageOfStyle(actual);
    // The flag tells the width of the bytes read, the style the width wanted. Text and flag have
    // to change together, or the bytes would later be read at the wrong width. Hexadecimal is
    // decoded above, so the conversion sees the real bytes.
    if (item->ItemFlags & rvifUnicode) {
      if (!style.Unicode) {
        text = UnicodeBytesToAnsi(text, cp);
        item->ItemFlags &= uint8_t(~rvifUnicode);
        doc_.AddWarning(rvfwConvFromUnicode);
      }
    } else if (style.Unicode) {
      text = AnsiToUnicodeBytes(text, cp);
      item->ItemFlags |= rvifUnicode;
      doc_.AddWarning(rvfwConvToUnicode);
    }
  }

  if (kind == -11) {
    auto* m = static_cast<TRVMarkerItemInfo*>(item.get());
    if (maps_.List && m->ListNo >= 0) {
      if (size_t(m->ListNo) >= maps_.List->size()) {
        doc_.AddWarning(rvfwConvUnknownStyles);
        m->ListNo = 0;
      } else {
        m->ListNo = (*maps_.List)[size_t(m->ListNo)];
      }
    }
    int lists = sheet->ListStyles.Count();
    if (m->ListNo >= lists) {
      doc_.AddWarning(rvfwConvUnknownStyles);
      // With no list style in the sheet even 0 would be out of range, so the marker gets -1.
      m->ListNo = lists > 0 ? 0 : -1;
    }
  }

  TCustomRVItemInfo* raw = item.get();
  int at;
  // The first item takes its own route, because the caller may force its paragraph and
  // InsertFirstRVFItem may decline to keep it. An item still owned here after that call was not
  // kept, and the next one is again treated as the first.
  if (!anyInserted_) {
    if (firstParaForced_) {
      if (firstParaNo_ == -1 && pos_ > 0 && !items[size_t(pos_ - 1)].Item->QueryFlag(0)) {
        item->SetContinuesPara(true);
        item->ParaNo = items[size_t(pos_ - 1)].Item->ParaNo;
      } else {
        item->ItemFlags &= uint8_t(~rvifContinuesPara);
        item->ParaNo = firstParaNo_ == -1 ? 0 : firstParaNo_;
      }
    }
    bool fullReformat = false;
    int newListNo = -1;
    int p = pos_;
    if (!doc_.InsertFirstRVFItem(p, std::move(text), item, editInsert_, fullReformat, newListNo))
      return false;
    anyInserted_ = true;
    if (item) return true;  // not kept
    *index_ = pos_;
    at = pos_++;
  } else {
    raw->Inserting(&doc_);
    doc_.Items.insert(doc_.Items.begin() + pos_, RVItemEntry{std::move(text), std::move(item)});
    raw->Inserted(&doc_, pos_);
    doc_.ListSequence(pos_);
    doc_.ListMarker(pos_);
    at = pos_++;
    // Counts the items after the first; the first is reported through the index instead.
    ++*insertedCount_;
  }
  if (raw->StyleNo == -5) doc_.ControlAction(rvcaAfterRVFLoad, at);
  // Skipped while ReadSizedRVF loads this document as part of an item, which it marks with this
  // state flag.
  if (!(doc_.stateFlags_ & rvstLoadingAsPartOfItem)) raw->FinishReading(rvlfRVF);
  return true;
}

// Reads a collection of text (1), paragraph (2) or list (4) styles. Loading replaces the sheet's
// styles, so stream numbers fit directly; an insert merges them and records in a mapping where
// each one went. List styles follow the read mode of paragraph styles.
bool RVFReader::StyleSection(std::string_view line) {
  const int k = h_.SectionKind;
  TRVFReaderStyleMode mode = k == 1 ? doc_.RVFTextStylesReadMode() : doc_.RVFParaStylesReadMode();
  std::string bytes;
  if (h_.DataFormat == 0)
    bytes = HexToString(line.size() % 2 ? line.substr(0, 0) : line);
  else if (h_.DataFormat == 2)
    bytes.assign(line);
  // An unknown data format or an odd number of digits also leaves bytes empty, so such a section
  // is passed over without failing the read.
  if (bytes.empty() || mode == rvf_sIgnore) return true;
  // The payload is a bare collection value, code 14, without the "TPF0" signature.
  if (static_cast<unsigned char>(bytes[0]) != 14) return false;
  CSReader reader(bytes);
  CSValue collection;
  // Unlike the return above, the exception makes ReadRVF report failedByError.
  if (!reader.ReadValue(collection)) throw EReadError("Invalid stream format");
  auto hook = [](void* ctx) { static_cast<TCustomRVData*>(ctx)->AddWarning(rvfwUnknownStyleProperties); };
  TRVStyle* sheet = doc_.StyleSheetOf();
  bool mapOnly = mode == rvf_sInsertMap;
  // A merge compares every read style with every sheet style: past the cap
  // the styles are left out (their numbers then count as unknown).
  auto capForMerge = [&](auto& read) {
    if (loading_ || read.Count() <= kMaxStylesMerged) return;
    read.Items().resize(size_t(kMaxStylesMerged));
    doc_.AddWarning(rvfwUnknownStyleProperties);
  };
  // The styles may change below, and names remembered from the old sheet would give wrong numbers
  // to later headers.
  names_.Reset();
  if (k == 1) {
    TFontInfos read;
    ReadFontInfos(collection, read, hook, &doc_);
    // An existing mapping wins: records may already have used it, so a second section of the same
    // kind must not replace it.
    if (read.Count() == 0 || maps_.Text) return true;
    capForMerge(read);
    if (loading_) {
      sheet->TextStyles = TFontInfos();
      for (auto& s : read.Items()) sheet->TextStyles.Add(s);
    } else {
      maps_.Text = std::make_unique<std::vector<int>>();
      MergeWithMapping(sheet->TextStyles, read, mapOnly, *maps_.Text);
    }
  } else if (k == 2) {
    TParaInfos read;
    ReadParaInfos(collection, read, hook, &doc_);
    if (read.Count() == 0 || maps_.Para) return true;
    capForMerge(read);
    if (loading_) {
      sheet->ParaStyles = TParaInfos();
      for (auto& s : read.Items()) sheet->ParaStyles.Add(s);
    } else {
      maps_.Para = std::make_unique<std::vector<int>>();
      // Passes the text mapping along, which is null unless text styles were merged before; the
      // text section therefore has to come first.
      MergeWithMapping(sheet->ParaStyles, read, mapOnly, *maps_.Para, maps_.Text.get());
    }
  } else {
    TRVListInfos read;
    ReadListInfos(collection, read, hook, &doc_);
    if (read.Count() == 0 || maps_.List) return true;
    capForMerge(read);
    if (loading_) {
      sheet->ListStyles = TRVListInfos();
      for (auto& s : read.Items()) sheet->ListStyles.Add(s);
    } else {
      maps_.List = std::make_unique<std::vector<int>>();
      MergeWithMapping(sheet->ListStyles, read, mapOnly, *maps_.List);
    }
  }
  return true;
}

bool RVFReader::SectionLine(std::string_view line) {
  const int k = h_.SectionKind, i = h_.DataRead;
  const uint32_t opts = doc_.RVFOptions();
  auto applyProps = [&] {
    // Properties and parameters belong to the root: a nested document's
    // (a note text, a cell) must not change them.
    if (!loading_ || !(opts & rvfoLoadDocProperties) || g_readDepth > 1) return;
    if (k == 5) {
      if (auto* props = doc_.DocProperties()) props->push_back(UnescapeLineBreaks(line));
    } else if (k == 7) {
      doc_.DocParameters(true)->ApplyLine(line);
    }
  };
  if (i == 0) {
    applyProps();
    if (h_.DataFormat == 2) mode_ = kLineBeforeBinary;
    return true;
  }
  if (i == 1) {
    switch (k) {
      case 1: case 2: case 4:
        // A nested document uses the style sheet and mappings of the read
        // around it; its own style sections must not change them.
        if (g_readDepth > 1) return true;
        return StyleSection(line);
      case 3:
        if (layout_ && loading_ && (opts & rvfoLoadLayout)) {
          if (h_.DataFormat == 0)
            layout_->ReadHex(line);
          else if (h_.DataFormat == 2)
            layout_->ReadBinary(line);
          // The layout was saved with the stream's list numbers; one outside the mapping becomes
          // -1.
          if (layout_->FirstParaCut && layout_->CutParaListNo >= 0 && maps_.List)
            layout_->CutParaListNo = size_t(layout_->CutParaListNo) < maps_.List->size()
                                         ? (*maps_.List)[size_t(layout_->CutParaListNo)]
                                         : -1;
        }
        return true;
      case 5: case 7:
        applyProps();
        return true;
      case 6: {
        // A cell keeps no list of its own: the markers before a part belong
        // to the document the part is read into as a whole.
        if (doc_.NumbersWithEnclosing()) return true;
        TRVMarkerList* markers = doc_.MarkerList(false);
        // Creates a marker list for the root document itself; a nested document without one skips
        // the section.
        if (!markers && doc_.AbsoluteRootDocument() == &doc_) markers = doc_.MarkerList(true);
        if (!markers || !loading_ || !(opts & rvfoLoadLayout)) return true;
        std::string bytes;
        // Binary and hexadecimal payloads are decoded. Bad hexadecimal fails the read, while an
        // unknown format is ignored.
        if (h_.DataFormat == 2)
          bytes.assign(line);
        else if (h_.DataFormat != 0 || !HexToBytes(line, bytes))
          return h_.DataFormat != 0;
        if (!markers->LoadPayload(bytes)) return false;
        // The mapping exists only if the list styles were merged earlier in the stream.
        if (maps_.List) markers->MapListNos(*maps_.List);
        return true;
      }
      default:
        return true;
    }
  }
  if (k == 5 || k == 7) applyProps();
  return true;
}

bool RVFReader::BackgroundLine(std::string_view line) {
  if (h_.DataRead == 0) {
    bgClass_ = UnescapeLineBreaks(line);
    if (h_.DataFormat == 2) mode_ = kLineBeforeBinary;
    return true;
  }
  if (h_.DataRead == 1) {
    if (doc_.RVFOptions() & rvfoLoadBack) {
      RVPicture pic;
      pic.ClassName = bgClass_;
      if (h_.DataFormat == 2)
        pic.Data.assign(line);
      else if (!HexToBytes(line, pic.Data))
        return false;
      if (background_) background_->Bitmap = std::move(pic);
    }
    // Further lines are skipped. If this was the last one, Run sets the state back to 0 right
    // after.
    state_ = 2;
  }
  return true;
}

bool RVFReader::Run(std::string_view data, int& index, int firstParaNo, bool firstParaForced,
                    int& insertedCount) {
  index_ = &index;
  insertedCount_ = &insertedCount;
  firstParaNo_ = firstParaNo;
  firstParaForced_ = firstParaForced;
  // An index past the end means appending.
  pos_ = std::min(index, doc_.CountItems());
  const int origPos = pos_;
  // Appending continues the document's checkpoint chain and may take over the checkpoint waiting
  // at its end. Inserting further up starts from the last checkpoint before that place.
  if (pos_ == doc_.CountItems()) {
    anchor_ = doc_.lastCheckpoint_;
    pendingIsDocs_ = !editInsert_ && doc_.pendingCheckpoint_;
  } else {
    anchor_ = doc_.CheckpointBefore(pos_);
  }

  // Room for the items a document of this size usually holds (a record of
  // one short line is some 40 bytes); only address space until used.
  doc_.Items.reserve(doc_.Items.size() + std::min<size_t>(data.size() / 40, size_t(1) << 22));
  RVFLineReader lines(data);
  bool failed = false;
  while (!lines.AtEnd()) {
    std::string_view line;
    const size_t before = lines.Position();
    if (!lines.Cut(mode_, line)) {
      failed = true;
      break;
    }
    if (state_ == 0) {
      if (!ParseHeader(line)) {
        failed = true;
        break;
      }
      const int32_t kind = h_.StyleNo;
      // A negative count is never reached: the reader skips whatever
      // follows for good, and the read fails.
      if (h_.DataCount == 0) {
        // A text record without lines still makes an item, with empty text.
        if (!InsertRecord(std::string())) {
          failed = true;
          break;
        }
        if (kind >= 0) ReleaseTemplate();
      } else if (h_.DataCount > 0 && (h_.Item || kind == -2 || kind == -7 || kind == -9)) {
        // An item whose flag 2 is off takes no data lines: they are skipped, and the item is
        // inserted after the last of them.
        state_ = (h_.Item && !h_.Item->QueryFlag(2)) ? 2 : 1;
        // Format 3 holds 16-bit text as hexadecimal, which is cut like ordinary text.
        if (h_.Item && (h_.Item->ItemFlags & rvifUnicode) && h_.DataFormat != 3)
          mode_ = kLineBeforeUnicode;
      } else {
        state_ = 2;
      }
    } else if (state_ == 1) {
      const int32_t kind = h_.StyleNo;
      bool ok = true;
      if (kind == -9) {
        ok = SectionLine(line);
      } else if (kind == -7) {
        ok = BackgroundLine(line);
      } else if (kind == -2) {
        // The first name wins: while a checkpoint waits, further ones and extra lines of the same
        // record are ignored.
        if (!HasPending()) {
          ownPending_ = std::make_unique<TRVCPInfo>();
          ownPending_->CheckpointName = UnescapeLineBreaks(line);
          ownPending_->CheckpointTag = std::move(h_.CPTag);
          ownPending_->RaisesEvent = h_.CPRaiseEvent != 0;
          ownPending_->IsPersistent = h_.CPPersistent != 0;
        }
      } else if (kind < 0) {
        RVFReadState st{state_, mode_, h_.ItemName, h_.DataCount, h_.DataRead, h_.DataFormat};
        ok = h_.Item->ParseDataLine(line, &doc_, st);
        // A non-text item goes in after its last line, when its data is complete.
        if (ok && h_.DataRead + 1 == h_.DataCount) ok = InsertRecord(h_.ItemName);
      } else {
        ok = InsertRecord(std::string(line));
        if (h_.DataRead + 1 == h_.DataCount) ReleaseTemplate();
      }
      if (!ok) {
        failed = true;
        break;
      }
      if (++h_.DataRead == h_.DataCount) {
        state_ = 0;
        // Lets the coming step return to 8-bit text for the next header. For one 16-bit line the
        // mode runs 3 after the header, 4 for the line, 5 here and then 0.
        if (mode_ == kLineUnicode) mode_ = kLineUnicodeLast;
      }
    } else {
      ++h_.DataRead;
      // In a skipped record of format 2 the last line is binary and may contain line breaks, so it
      // has to be cut by its length. With three lines this is set on the second, once two are
      // counted.
      if (h_.DataCount - h_.DataRead == 1 && h_.DataFormat == 2) mode_ = kLineBeforeBinary;
      if (h_.DataRead == h_.DataCount) {
        if (!InsertRecord(h_.ItemName)) {
          failed = true;
          break;
        }
        state_ = 0;
      }
    }
    // Every line must consume bytes: a line that cannot (a lone byte left
    // for 16-bit text) would otherwise repeat for the whole line count.
    if (!lines.StepLineEnd(mode_) || lines.Position() == before) {
      failed = true;
      break;
    }
  }
  // Data that ends inside a record is a failure as well. Items inserted until then are not taken
  // out here.
  bool result = !failed && state_ == 0;

  // A list marker read last gets the empty text its paragraph needs.
  if (pos_ > 0 && pos_ <= doc_.CountItems() && doc_.Items[size_t(pos_ - 1)].Item->StyleNo == -11 &&
      (pos_ == doc_.CountItems() || doc_.StartsPara(pos_))) {
    h_.StyleNo = 0;
    // Joins the marker's paragraph. The format is cleared too, since a 3 left by the last record
    // would have the text decoded as hexadecimal.
    h_.ParaNo = -1;
    h_.DataFormat = 0;
    h_.Item = CreateItemByStyleNo(0, &doc_);
    h_.Item->ParaNo = -1;
    h_.Item->Tag = doc_.TagsArePChars() ? RVTag::NoString() : RVTag::Integer(0);
    if (!InsertRecord(std::string())) result = false;
    h_.Item.reset();
  }
  if (!editInsert_) doc_.SpreadParaNos(origPos);

  // A checkpoint with no item after it stays with the document when the read ended there, and is
  // counted like the one TakePending gives out. In other cases it is dropped.
  if (result && pos_ == doc_.CountItems() && !doc_.pendingCheckpoint_ && ownPending_) {
    doc_.pendingCheckpoint_ = std::move(ownPending_);
    ++doc_.cpCount_;
  }
  ownPending_.reset();
  return result;
}

// Keeps the item: ownership goes to the document, and the emptied pointer tells InsertRecord so.
// The item is told before and after it enters the list, as on the route for later items.
bool TCustomRVData::InsertFirstRVFItem(int& index, std::string text,
                                       std::unique_ptr<TCustomRVItemInfo>& item, bool editInsert,
                                       bool& fullReformat, int& newListNo) {
  newListNo = -1;
  fullReformat = false;
  TCustomRVItemInfo* raw = item.get();
  raw->Inserting(this);
  InsertEntry(index, std::move(text), std::move(item));
  raw->Inserted(this, index);
  ListSequence(index);
  ListMarker(index);
  return true;
}

// Sets up the shared state of a read, finds the bytes, runs an RVFReader over them and finishes
// with DoneReading. False with failedByError clear means malformed content; with it set, an
// exception ended the read.
bool TCustomRVData::ReadRVF(base::Stream& s, int& index, int firstParaNo, bool loading,
                            bool firstParaForced, bool editInsert, TColor& color,
                            TRVBackground* background, TRVLayoutInfo* layout, int& insertedCount,
                            bool& failedByError, bool& firstItemJoined) {
  // Shared items are read by the document that holds them, with its
  // settings: the styles read are the ones its items refer to.
  if (ItemsShared())
    return ItemsHolder()->ReadRVF(s, index, firstParaNo, loading, firstParaForced, editInsert, color,
                                  background, layout, insertedCount, failedByError, firstItemJoined);
  insertedCount = 0;
  failedByError = true;
  firstItemJoined = false;
  // A nested read (a note's text) adds to the warnings of the read around it.
  const bool nested = g_readDepth > 0;
  if (!nested) {
    SetReadWarnings(0);
    Owner()->ReadCut = false;
  }
  // Property lines are appended while reading, so the old ones have to go before a load. A nested
  // load leaves them alone.
  if (loading && !nested)
    if (auto* props = DocProperties()) props->clear();
  bool result = false;
  // Entered after nested is worked out, which needs the depth of the surrounding read.
  DepthGuard depth;
  if (g_readDepth > kMaxNesting) {
    // Deeper documents stay empty, so that the stack stays bounded; what
    // encloses them reads on, and the document says it was cut.
    Owner()->ReadCut = true;
    DoneReading();
    return true;
  }
  try {
    // The whole rest of the stream is parsed from one buffer; a memory
    // stream lends its own bytes, any other stream is read into a copy (as
    // far as it goes when it reports more than it gives).
    std::string copy;
    std::string_view data;
    if (auto* mem = dynamic_cast<base::MemoryStream*>(&s)) {
      // Clamped because substr throws when the start lies beyond the end.
      int64_t pos = std::clamp<int64_t>(mem->Position(), 0, mem->Size());
      data = std::string_view(mem->Bytes()).substr(size_t(pos));
      // Leaves the stream consumed to its end, as reading it into a copy would.
      mem->Seek(0, base::SeekOrigin::End);
    } else {
      int64_t size = s.Size() - s.Position();
      if (size > 0) {
        copy.resize(size_t(size));
        copy.resize(s.Read(copy.data(), copy.size()));
      }
      data = copy;
    }
    RVFReader reader(*this, loading, editInsert, color, background, layout);
    result = reader.Run(data, index, firstParaNo, firstParaForced, insertedCount);
    failedByError = false;
  } catch (const std::exception&) {
    // Covers the exception of StyleSection and those of the calls below it; DoneReading still runs
    // afterwards.
    result = false;
  }
  DoneReading();
  return result;
}

// Inserts with the paragraphs the stream gives, nothing forced and not as an edit. Index is a
// copy, so the caller does not learn where the first item went.
bool TCustomRVData::InsertRVFAt(base::Stream& s, int index, TColor& color, TRVBackground* background,
                                TRVLayoutInfo* layout, bool loading) {
  int inserted;
  bool failedByError, joined;
  return ReadRVF(s, index, -1, loading, false, false, color, background, layout, inserted,
                 failedByError, joined);
}

// Clears the document before reading, so after a failed load the old content is gone and what was
// read until then remains.
bool TCustomRVData::LoadRVFStream(base::Stream& s, TColor& color, TRVBackground* background,
                                  TRVLayoutInfo* layout) {
  if (ItemsShared()) return ItemsHolder()->LoadRVFStream(s, color, background, layout);
  Clear();
  return InsertRVFAt(s, 0, color, background, layout, true);
}

bool TCustomRVData::LoadRVFFile(const std::string& fileName, TColor& color,
                                TRVBackground* background, TRVLayoutInfo* layout) {
  base::FileStream f;
  if (!f.Open(fileName, base::FileStream::Mode::Read)) return false;  // the document stays
  return LoadRVFStream(f, color, background, layout);
}

// Loads a document stored behind a 4-byte length. The block is copied out first, so the inner read
// cannot run past it, and once it is copied s stands behind it even if the content proves
// malformed.
bool TCustomRVData::ReadSizedRVF(base::Stream& s) {
  if (ItemsShared()) return ItemsHolder()->ReadSizedRVF(s);
  stateFlags_ |= rvstLoadingAsPartOfItem;
  bool ok = false;
  unsigned char b[4];
  if (s.ReadExact(b, 4)) {
    int32_t n = int32_t(base::Le32(b));
    int64_t left = s.Size() - s.Position();
    // Compared with what is left before the buffer is made, so that a wrong length does not cause
    // a huge allocation.
    if (n >= 0 && n <= left) {
      std::string bytes(size_t(n), '\0');
      if (s.ReadExact(bytes.data(), bytes.size())) {
        base::MemoryStream m(std::move(bytes));
        // The embedded document's background colour ends here, and with no background object its
        // picture is not kept either.
        TColor dummy = clNone;
        TRVLayoutInfo layout;
        ok = LoadRVFStream(m, dummy, nullptr, &layout);
        // Without a layout section the document keeps its own settings, not the defaults of an
        // empty layout.
        if (layout.SectionRead) ApplyLayoutFlags(layout);
      }
    }
  }
  stateFlags_ &= ~rvstLoadingAsPartOfItem;
  return ok;
}

}  // namespace rvf
