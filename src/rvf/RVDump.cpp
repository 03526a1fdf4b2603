// Listing of documents for people and fixtures.
#include "rvf/RVDump.h"

#include <cstdio>

#include "rvf/RVCodePage.h"
#include "rvf/RVItem.h"
#include "rvf/RichText.h"

namespace rvf {

namespace {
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
}  // namespace

std::string DumpItems(TCustomRVData& doc, int indent) {
  std::string out;
  std::string pad(size_t(indent), ' ');
  for (int i = 0; i < doc.CountItems(); ++i) {
    TCustomRVItemInfo* item = doc.Items[size_t(i)].Item.get();
    const std::string& s = doc.Items[size_t(i)].Text;
    std::string text;
    if (item->StyleNo >= 0 && (item->ItemFlags & rvifUnicode))
      text = Utf16ToUtf8(BytesToUtf16(s));
    else if (item->StyleNo >= 0)
      text = AnsiToUtf8(s, doc.CodePageOfStyle(doc.EffectiveStyleOf(item)));
    else
      text = AnsiToUtf8(s, 0);
    out += pad + std::to_string(i) + " style=" + std::to_string(item->StyleNo) +
           " para=" + std::to_string(item->ParaNo) + " " + item->ClassName() + " text=\"" +
           Escape(text) + "\" tag=\"" + Escape(AnsiToUtf8(item->Tag.Text(), 0)) + "\"\n";
    for (int k = 0; k < item->SubDocumentCount(); ++k)
      if (TCustomRVData* sub = item->SubDocument(k)) out += DumpItems(*sub, indent + 2);
  }
  return out;
}

std::string DumpRVF(std::string_view bytes) {
  TRVStyle style;
  TCustomRichText rich(&style);
  rich.Options |= rvoTagsArePChars;
  base::MemoryStream m{std::string(bytes)};
  bool ok = rich.LoadRVFStream(m);
  char head[64];
  std::snprintf(head, sizeof head, "result=%s warnings=0x%02X\n", ok ? "true" : "false",
                unsigned(rich.ReadWarnings));
  return head + DumpItems(rich.RVData());
}

}  // namespace rvf
