// The one error of the document library: the model raises it with fixed
// texts; the reader catches everything and reports a false result instead.
#pragma once

#include <stdexcept>
#include <string>

namespace rvf {

class ERichTextError : public std::runtime_error {
 public:
  explicit ERichTextError(const std::string& message) : std::runtime_error(message) {}
};

// Raised by the component-stream reader when the bytes break its grammar.
class EReadError : public std::runtime_error {
 public:
  explicit EReadError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr const char* kErrItemKind = "Can't get or set this kind of information for this item";
inline constexpr const char* kErrIndexOutOfBounds = "Item index is out of bounds";
inline constexpr const char* kErrTagsMismatch = "Can't assign RichText to RichText - tags types mismatch";
inline constexpr const char* kErrRegister =
    "Can't register RichText item type - this StyleNo is already registered";
inline constexpr const char* kErrInvalidFormat = "Invalid RVF format";
inline constexpr const char* kErrNotValidHere = "This property is not valid here";
inline constexpr const char* kErrCircular = "Circular references are not allowed";

}  // namespace rvf
