// Style templates: named sets of text and paragraph properties that the
// styles of a style sheet can follow, each perhaps inheriting from a parent
// template. They belong to the style sheet alone: no RVF section carries
// them.
//
// Rules the collection keeps:
//   1. A template's Id is a random positive number unique in the collection,
//      drawn the first time it is asked for.
//   2. A new template is named from DefStyleName ("Style %d") with the
//      lowest counter value (from 1) that no other template's name uses.
//   3. A parent that would make the chain of parents a cycle is refused:
//      "Circular references are not allowed".
//   4. The template named "Normal" is the collection's normal template.
//   5. The styles of a template take no style-sheet bookkeeping: setting
//      their BaseStyleNo, StyleName, Standard or StyleTemplateId raises
//      "This property is not valid here".
//   6. Applying a template to a style of the sheet: each property the style
//      does not mark modified comes from the template when the template
//      marks it valid, else from its parent, and so up the chain; what no
//      template of the chain gives comes from the "Normal" template (and its
//      chain) where it marks it valid, the rest from style 0 of the sheet.
//      The style then follows the template (StyleTemplateId is its id).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rvf/RVError.h"
#include "rvf/RVStyle.h"

namespace rvf {

// A template's text or paragraph properties. Set the four bookkeeping
// properties through the setters, which refuse them.
template <class Info>
struct TRVSTInfo : Info {
  void SetBaseStyleNo(int32_t) { throw ERichTextError(kErrNotValidHere); }
  void SetStyleName(const std::string&) { throw ERichTextError(kErrNotValidHere); }
  void SetStandard(bool) { throw ERichTextError(kErrNotValidHere); }
  void SetStyleTemplateId(int32_t) { throw ERichTextError(kErrNotValidHere); }
};
using TRVSTFontInfo = TRVSTInfo<TFontInfo>;
using TRVSTParaInfo = TRVSTInfo<TParaInfo>;
using TRVSTListInfo = TRVSTInfo<TRVListInfo>;

struct TRVStyleTemplate {
  TRVSTFontInfo TextStyle;
  TRVSTParaInfo ParaStyle;
  uint64_t ValidTextProperties = 0;   // TRVFontInfoProperty bits
  uint64_t ValidParaProperties1 = 0;  // TRVParaInfoProperty bits 0 to 26
  uint64_t ValidParaProperties2 = 0;  // bits 27 to 34, from bit 0
  std::string Name;
  // The parent template's id, -1 for none; set by the collection (rule 3).
  int32_t ParentId() const { return parentId_; }

 private:
  friend class TRVStyleTemplateCollection;
  int32_t id_ = 0;  // 0 until drawn
  int32_t parentId_ = -1;
};

class TRVStyleTemplateCollection {
 public:
  std::string DefStyleName = "Style %d";

  int Count() const { return int(items_.size()); }
  TRVStyleTemplate& operator[](int i) { return items_.at(size_t(i)); }
  const TRVStyleTemplate& operator[](int i) const { return items_.at(size_t(i)); }
  // A new template, named by rule 2.
  TRVStyleTemplate& Add();
  void Delete(int i);
  // Rule 1.
  int32_t Id(int i);
  // The index of the template with that id, -1 when none.
  int IndexOfId(int32_t id);
  // Rule 3; -1 makes the template a root.
  void SetParentId(int i, int32_t parentId);
  // Rule 4: the index of the template named "Normal", -1 when none.
  int NormalStyleTemplate() const;
  // Rule 6, for a text or paragraph style of `sheet` (whose templates these
  // are). An index outside the collection changes nothing.
  void ApplyToStyle(int i, const TRVStyle& sheet, TFontInfo& style);
  void ApplyToStyle(int i, const TRVStyle& sheet, TParaInfo& style);

 private:
  std::vector<TRVStyleTemplate> items_;
};

}  // namespace rvf
