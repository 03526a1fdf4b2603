// Note and note-reference records.
#include "rvf/RVNote.h"

#include "rvf/RVFLineReader.h"

namespace rvf {

namespace {
template <class T>
std::unique_ptr<TCustomRVItemInfo> Make(TCustomRVData* doc) {
  return std::make_unique<T>(doc);
}
// The common note class has a record only as a parent for the two real kinds; creating an item
// from it gives null.
std::unique_ptr<TCustomRVItemInfo> MakeNone(TCustomRVData*) { return nullptr; }
}  // namespace

// Only the address of the parent record is taken, so it does not matter which file's globals are
// initialised first.
const RVItemClass kNoteItemClass{"TCustomRVNoteItemInfo", &kSeqItemClass, MakeNone};
const RVItemClass kFootnoteItemClass{"TRVFootnoteItemInfo", &kNoteItemClass, Make<TRVFootnoteItemInfo>};
const RVItemClass kEndnoteItemClass{"TRVEndnoteItemInfo", &kNoteItemClass, Make<TRVEndnoteItemInfo>};
const RVItemClass kNoteReferenceItemClass{"TRVNoteReferenceItemInfo", &kLabelItemClass,
                                          Make<TRVNoteReferenceItemInfo>};

const RVItemClass& TCustomRVNoteItemInfo::Class() const { return kNoteItemClass; }
const RVItemClass& TRVFootnoteItemInfo::Class() const { return kFootnoteItemClass; }
const RVItemClass& TRVEndnoteItemInfo::Class() const { return kEndnoteItemClass; }
const RVItemClass& TRVNoteReferenceItemInfo::Class() const { return kNoteReferenceItemClass; }

TRVNoteData::TRVNoteData(TCustomRVNoteItemInfo* note, TCustomRVData* parent)
    : TRVSubData(note, parent) {}

// The cast relies on the constructor, which accepts only a note as the owning item.
std::string TRVNoteData::NoteText() { return static_cast<TCustomRVNoteItemInfo*>(Item())->Text; }

TCustomRVNoteItemInfo::TCustomRVNoteItemInfo(TCustomRVData* doc) : TRVSeqItemInfo(doc) {
  // The parent is the root document, not the one directly holding the note; SetDocument keeps the
  // same rule when the note moves.
  document_ = std::make_unique<TRVNoteData>(this, doc ? doc->AbsoluteRootDocument() : nullptr);
}

void TCustomRVNoteItemInfo::SetDocument(TCustomRVData* doc) {
  TRVSeqItemInfo::SetDocument(doc);
  document_->SetParentDocument(doc ? doc->AbsoluteRootDocument() : nullptr);
}

void TCustomRVNoteItemInfo::BindTo(TCustomRVData* doc) {
  SetDocument(doc);
  // The items inside the text belong to the note's own document, not to `doc`. References find
  // their number through that link, so it has to be renewed along with the note's.
  for (auto& e : document_->Items) e.Item->BindTo(document_.get());
}

void TCustomRVNoteItemInfo::FinishReading(int kind) {
  TRVSeqItemInfo::FinishReading(kind);
  // Each reference directly in the text copies the note's Text, so that must be computed before
  // this call for the number to be current.
  for (auto& e : document_->Items)
    if (auto* ref = dynamic_cast<TRVNoteReferenceItemInfo*>(e.Item.get())) ref->RefreshText();
}

void TCustomRVNoteItemInfo::CopyItemProperties(const TCustomRVItemInfo& s) {
  if (auto* o = dynamic_cast<const TCustomRVNoteItemInfo*>(&s); o && o != this) {
    // The text is copied by writing it to memory and reading it back, so the two notes share no
    // items. Copying from itself is excluded, as it would reload the document from its own output.
    // The position must return to 0, or the read would start at the end.
    base::MemoryStream m;
    o->document_->WriteRVF(m, 0, nullptr, nullptr, clNone);
    m.SetPosition(0);
    document_->LoadFromStream(m);
  }
  TRVSeqItemInfo::CopyItemProperties(s);
}

bool TCustomRVNoteItemInfo::ParseDataLine(std::string_view line, TCustomRVData* doc,
                                          RVFReadState& st) {
  const int i = st.DataRead, n = st.DataCount;
  if (i <= 3) return ReadLabelLine(i, line);
  if (i == 4) {
    Reset = line != "0";
    return true;
  }
  if (i == 5) return ParseDecimalLine(line, StartFrom);
  if (i == 6) {
    // The name is the last fixed line before the extra properties, and the note is attached to its
    // document here, before the nested text is read.
    st.ItemName = UnescapeLineBreaks(line);
    SetDocument(doc);
  } else if (i == n - 1) {
    std::string bytes;
    if (st.DataFormat == 2)
      bytes.assign(line);
    else if (!HexToBytes(line, bytes))
      return false;
    base::MemoryStream m(std::move(bytes));
    return document_->LoadFromStream(m);
  } else {
    ParseExtraProperty(line);
  }
  if (st.DataFormat == 2 && i == n - 2) st.LineMode = kLineBeforeBinary;
  return true;
}

TRVFootnoteItemInfo::TRVFootnoteItemInfo(TCustomRVData* doc) : TCustomRVNoteItemInfo(doc) {
  StyleNo = -203;
  // Numbering goes by SeqName, so this shared name makes all footnotes of a list one sequence,
  // apart from the endnotes.
  SeqName = "@footnote@";
}

uint8_t TRVFootnoteItemInfo::EffectiveNumberType(TCustomRVData* doc) const {
  // The style sheet decides whenever there is a document; the item's own NumberType serves only
  // without one.
  return doc ? doc->StyleSheetOf()->FootnoteNumbering : NumberType;
}

TRVEndnoteItemInfo::TRVEndnoteItemInfo(TCustomRVData* doc) : TCustomRVNoteItemInfo(doc) {
  StyleNo = -204;
  SeqName = "@endnote@";
  NumberType = rvseqLowerRoman;
}

uint8_t TRVEndnoteItemInfo::EffectiveNumberType(TCustomRVData* doc) const {
  return doc ? doc->StyleSheetOf()->EndnoteNumbering : NumberType;
}

bool TRVNoteReferenceItemInfo::RefreshText() {
  // Inside a note the owner document answers with the note's number. Without an owner the text
  // becomes empty.
  std::string t = OwnerDocument() ? OwnerDocument()->NoteText() : std::string();
  if (t == Text) return false;
  Text = std::move(t);
  // Reached only when the text differs, so an unchanged reference keeps its measurements.
  Measured = false;
  return true;
}

bool TRVNoteReferenceItemInfo::ParseDataLine(std::string_view line, TCustomRVData* doc,
                                             RVFReadState& st) {
  const int i = st.DataRead;
  if (i <= 3) return ReadLabelLine(i, line);
  if (i == 4) {
    st.ItemName = UnescapeLineBreaks(line);
    // Must come before RefreshText, which asks the owner document for the text. The record itself
    // stores no text.
    SetDocument(doc);
    RefreshText();
    return true;
  }
  ParseExtraProperty(line);
  return true;
}

void TRVNoteReferenceItemInfo::WriteItemRecord(base::Stream& s, TCustomRVData* doc,
                                               bool continuePara, int, const std::string& name,
                                               const std::string& paraValue, int) const {
  // The 5 are the four label lines and the name; the count must match the lines written below.
  WriteRecordHeader(s, doc, ExtraPropertyCount() + 5, continuePara, paraValue, 0);
  WriteLabelLines(s);
  WriteRVFOneLine(s, name);
  WriteExtraProperties(s);
}

void TCustomRVNoteItemInfo::WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara,
                                            int, const std::string& name,
                                            const std::string& paraValue, int) const {
  const bool binary = doc->RVFOptions() & rvfoSaveBinary;
  base::MemoryStream text;
  // Written to memory first, because the binary form needs the length ahead of the bytes and the
  // other form has to turn the whole stream into one line.
  document_->WriteRVF(text, 0, nullptr, nullptr, clNone);
  // The 8 are four label lines, RESET, STARTFROM, the name and the text. ParseDataLine finds the
  // text by this count, so a line added here needs the number raised.
  WriteRecordHeader(s, doc, ExtraPropertyCount() + 8, continuePara, paraValue, binary ? 2 : 0);
  WriteLabelLines(s);
  WriteRVFTextLine(s, Reset ? "1" : "0");
  WriteRVFTextLine(s, std::to_string(StartFrom));
  WriteRVFOneLine(s, name);
  WriteExtraProperties(s);
  if (binary) {
    WriteInt32LE(s, int32_t(text.Size()));
    s.WriteAll(text.Bytes().data(), text.Bytes().size());
  } else {
    WriteRVFTextLine(s, StringToHex(text.Bytes()));
  }
}

}  // namespace rvf
