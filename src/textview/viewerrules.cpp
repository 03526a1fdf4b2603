/*
 * Sets up a view that only shows a document and decides what a click on one of its links does: the
 * jump number is turned into an item, and the item's tag goes to the shell if it holds a web
 * address.
 */
#include "textview/viewerrules.h"

#include "base/cp1252.h"
#include "platform/qtext.h"
#include "platform/shell.h"
#include "textview/TextView.h"
#include "rvf/RVItem.h"

namespace textview {

bool IsWebLink(const std::string& tag) {
  std::string lower = base::LowerCase(tag);
  return lower.find("http:") != std::string::npos || lower.find("https:") != std::string::npos;
}

bool OpenJump(TRichText& view, int jumpId) {
  rvf::TCustomRVData* doc = nullptr;
  int itemNo = -1;
  if (!view.LocateJump(jumpId, doc, itemNo)) return false;
  std::string tag = doc->ItemTagText(itemNo);
  if (doc->ItemStyleNo(itemNo) == -10) {
    // A clickable picture is asked for its picture, which nothing uses.
    std::string name;
    rvf::RVPicture picture;
    int vAlign = 0;
    rvf::RVTag pictureTag;
    doc->ItemPictureInfo(itemNo, name, picture, vAlign, pictureTag);
  }
  if (!IsWebLink(tag)) return false;
  platform::ShellOpen(platform::ToQ(tag));
  return true;
}

void SetupDocumentView(TRichText& view) {
  // The tag option is added to those already set, whereas the RVF options are replaced as a whole.
  view.Control().Options |= rvf::rvoTagsArePChars;
  view.Control().RVFOptions = rvf::kViewerRVFOptions;
}

}  // namespace textview
