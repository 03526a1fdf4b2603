/*
 * Cuts an option string from the front into three permission flags.
 */
#include "sheet/xlsoptions.h"

#include "base/cutting.h"

namespace sheet {

XlsOptions ParseXlsOptions(const std::string& options) {
  std::string rest = options;
  XlsOptions o;
  o.print = base::TakeField(rest, '|') == "PRINT=YES";
  o.edit = base::TakeField(rest, '|') == "EDIT=YES";
  // The remainder is compared whole, so a trailing "|" leaves saving off.
  o.save = rest == "SAVE=YES";
  return o;
}

}  // namespace sheet
