// Footnotes and endnotes: numbered like sequences ("@footnote@",
// "@endnote@", numbering type from the style sheet), each owning the
// document of its text; note references show the number of the note whose
// text holds them.
//
// Note record (kinds -203 footnote, -204 endnote): header tail VALIGN; data
// format 2 when saved in binary, else 0. Data lines:
//   0 TEXTSTYLE   1 MINWIDTH   2 ALIGNMENT   3 "protect" | "no-protect"
//   4 RESET ("0" off)   5 STARTFROM   6 NAME   7 .. n-2 extra properties
//   n-1 the note's text as a whole RVF stream: one hexadecimal line, or with
//       format 2 a binary block (4-byte little-endian length, the bytes)
// Note reference record (kind -205): header tail VALIGN, format 0:
//   0 TEXTSTYLE   1 MINWIDTH   2 ALIGNMENT   3 PROTECT   4 NAME   5.. extras
// Numbers that must be decimal and are not, or a nested stream that fails to
// read, fail the enclosing read. A text nested past
// TCustomRVData::kMaxNesting stays empty (the read is marked cut).
#pragma once

#include <memory>
#include <string>

#include "rvf/RVSubData.h"

namespace rvf {

class TCustomRVNoteItemInfo;

class TRVNoteData : public TRVSubData {
 public:
  TRVNoteData(TCustomRVNoteItemInfo* note, TCustomRVData* parent);
  std::string NoteText() override;
};

class TCustomRVNoteItemInfo : public TRVSeqItemInfo {
 public:
  explicit TCustomRVNoteItemInfo(TCustomRVData* doc);
  const RVItemClass& Class() const override;
  // The note's text, owned for the note's life.
  TRVNoteData* Document() const { return document_.get(); }

  void SetDocument(TCustomRVData* doc) override;
  void BindTo(TCustomRVData* doc) override;
  // The references inside the note's text take its number.
  void FinishReading(int kind) override;
  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) override;
  void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                       const std::string& name, const std::string& paraValue,
                       int itemIndex) const override;
  int SubDocumentCount() const override { return 1; }
  TCustomRVData* SubDocument(int i) const override { return i == 0 ? document_.get() : nullptr; }

 private:
  std::unique_ptr<TRVNoteData> document_;
};

class TRVFootnoteItemInfo : public TCustomRVNoteItemInfo {
 public:
  explicit TRVFootnoteItemInfo(TCustomRVData* doc);
  const RVItemClass& Class() const override;
  uint8_t EffectiveNumberType(TCustomRVData* doc) const override;
};

class TRVEndnoteItemInfo : public TCustomRVNoteItemInfo {
 public:
  explicit TRVEndnoteItemInfo(TCustomRVData* doc);
  const RVItemClass& Class() const override;
  uint8_t EffectiveNumberType(TCustomRVData* doc) const override;
};

class TRVNoteReferenceItemInfo : public TRVLabelItemInfo {
 public:
  explicit TRVNoteReferenceItemInfo(TCustomRVData* doc) : TRVLabelItemInfo(doc) {}
  const RVItemClass& Class() const override;
  // Takes the note text of the document again; true when it changed.
  bool RefreshText();
  bool ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) override;
  void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                       const std::string& name, const std::string& paraValue,
                       int itemIndex) const override;
};

extern const RVItemClass kNoteItemClass, kFootnoteItemClass, kEndnoteItemClass,
    kNoteReferenceItemClass;

}  // namespace rvf
