// The widgets' own files from arbitrary bytes: a checklist (".ckl") and the
// text clip's "quickform.txt". Each must read back as it was written: what
// a window saves from a file it read is the file's text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "widgets/textfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > widgets::kMaxWidgetFileBytes) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (auto list = widgets::ParseCheckList(bytes)) {
    auto again = widgets::ParseCheckList(widgets::FormatCheckList(list->title, list->items));
    if (!again || again->title != list->title || again->items != list->items) std::abort();
    widgets::CheckListPrintText(list->title, list->items);
  }

  const widgets::QuickForm form = widgets::ParseQuickForm(bytes);
  if (widgets::ParseQuickForm(widgets::FormatQuickForm(form)) != form) std::abort();
  return 0;
}
