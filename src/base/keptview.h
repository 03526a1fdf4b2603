// For classes that keep a std::string_view of what they are given: a
// constructor template constrained by `TemporaryString` and deleted refuses a
// temporary std::string (which would be gone before the view is read) while
// string literals, lvalue strings and views still pick the string_view one.
//
//   explicit Reader(std::string_view bytes);
//   template <base::TemporaryString T> explicit Reader(T&&) = delete;
#pragma once

#include <concepts>
#include <string>
#include <type_traits>

namespace base {

template <class T>
concept TemporaryString = std::same_as<std::remove_cvref_t<T>, std::string> && !std::is_lvalue_reference_v<T>;

}  // namespace base
