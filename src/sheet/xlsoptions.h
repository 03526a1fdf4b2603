// The options of "SPREADSHEET=": three parts separated by "|", compared
// exactly and by position. The first part "PRINT=YES" allows printing, the
// second "EDIT=YES" editing, the rest "SAVE=YES" saving and opening. Parts are
// cut as action fields are: a part without a "|" after it is empty, so a
// missing "|" leaves the earlier parts off ("SAVE=YES" alone allows saving).
#pragma once

#include <string>

namespace sheet {

struct XlsOptions {
  bool print = false, edit = false, save = false;
  bool operator==(const XlsOptions&) const = default;
};

XlsOptions ParseXlsOptions(const std::string& options);

}  // namespace sheet
