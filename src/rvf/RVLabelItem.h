// Labels: a piece of text drawn in its own text style, kept apart from the
// text runs.
//
// Record (kind -200): header tail VALIGN; data lines, format 0:
//   0 TEXT   1 TEXTSTYLE   2 MINWIDTH   3 ALIGNMENT (0 left, 1 right, 2 centre)
//   4 "protect" | "no-protect"   5 NAME   6.. extra properties ("name=value")
// Lines 1 to 3 must be decimal integers, or the read fails.
#pragma once

#include <cstdint>
#include <string>

#include "rvf/RVItem.h"

namespace rvf {

class TRVLabelItemInfo : public TRVRectItemInfo {
 public:
  explicit TRVLabelItemInfo(TCustomRVData* doc) : TRVRectItemInfo(doc) {}
  const RVItemClass& Class() const override;

  int32_t MinWidth = 0;
  uint8_t Alignment = 0;
  std::string Text;
  int32_t TextStyleNo = 0;
  bool ProtectTextStyleNo = false;
  // Cleared whenever what the view measures changes.
  bool Measured = false;
  // The document that holds the label, as SetDocument last said.
  TCustomRVData* OwnerDocument() const { return ownerDocument_; }

  int32_t TextStyleLink() const override { return TextStyleNo; }
  void SetTextStyleLink(int32_t s) override { TextStyleNo = s; }
  bool QueryFlag(int n) const override;
  void FinishReading(int) override { Measured = false; }
  void CopyItemProperties(const TCustomRVItemInfo& source) override;
  bool ParseDataLine(std::string_view line, TCustomRVData* doc, RVFReadState& st) override;
  void WriteItemRecord(base::Stream& s, TCustomRVData* doc, bool continuePara, int part,
                       const std::string& name, const std::string& paraValue,
                       int itemIndex) const override;
  virtual void SetDocument(TCustomRVData* doc) { ownerDocument_ = doc; }
  void BindTo(TCustomRVData* doc) override { SetDocument(doc); }

 protected:
  // The four lines TEXTSTYLE MINWIDTH ALIGNMENT PROTECT, `k` from 0.
  bool ReadLabelLine(int k, std::string_view line);
  void WriteLabelLines(base::Stream& s) const;

 private:
  TCustomRVData* ownerDocument_ = nullptr;
};

extern const RVItemClass kLabelItemClass;

// A whole line as a decimal number; false when it is not one.
bool ParseDecimalLine(std::string_view line, int32_t& value);

}  // namespace rvf
