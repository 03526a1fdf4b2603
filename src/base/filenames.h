// File names as the book names them. Names come from the book, its actions
// and the network; before any of them becomes a path on disk it goes through
// SafeBareName, so nothing is written outside the folder the engine chose.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The name with any folder part removed: everything up to the last "\" or
// ":" (the separators of the book's own platform) or "/".
std::string ExtractFileName(std::string_view path);

// The name after ExtractFileName's rule for "\" and ":", refused when it is
// "", "." or "..", or still holds a "/", a NUL byte or a wildcard ("*" or
// "?"): a name from a book names one file, and the archive would take a
// wildcard for a pattern.
std::optional<std::string> SafeBareName(std::string_view name);

// Extension with its dot ("" when none): the text from the last "." of the
// file-name part.
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// "a/b/name.ext" -> "name".
std::string NameWithoutExt(std::string_view path);

// Folder part with its trailing separator ("" when none).
std::string ExtractFilePath(std::string_view path);

// Joins a folder and a name with one "/".
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace base
