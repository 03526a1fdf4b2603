// The CSV line reader: setting SourceString cuts one line into FieldList.
//
//   1. An empty line leaves FieldList empty and sets Error.
//   2. From the first character on, a field that starts with a double quote
//      runs to the next quote that is followed by a comma or ends the line;
//      any other field runs to the next comma. Without such an end a field
//      runs to the end of the line.
//   3. The field goes into FieldList without its enclosing quotes; quotes
//      doubled inside it stay doubled. Reading goes on one character after
//      the field (past the comma or the closing quote), and after a quoted
//      field past its comma too.
//   4. A comma at the very end of a line adds no empty last field.
//   5. Error is cleared once the line is cut.
// Text stays in the bytes it came in (Windows-1252 for book members).
#pragma once

#include <string>
#include <vector>

namespace sheet {

class TCSVStringInfo {
 public:
  const std::string& SourceString() const { return source_; }
  void SetSourceString(const std::string& line);
  const std::vector<std::string>& FieldList() const { return fields_; }
  // Setting the field list from outside does nothing, as does setting Error.
  void SetFieldList(const std::vector<std::string>&) {}
  bool Error() const { return error_; }
  void SetError(bool) {}

 private:
  std::string source_;
  std::vector<std::string> fields_;
  bool error_ = true;
};

}  // namespace sheet
