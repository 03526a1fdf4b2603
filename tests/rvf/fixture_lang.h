// The fixture language: RVF bytes written by hand, one directive per line.
//   # ...            comment            line TEXT   TEXT, then CR LF
//   text TEXT        TEXT, no line end  crlf | cr | lf | ps (29 20) | nul
//   hex HEX...       bytes (blanks between digits are ignored)
//   le32 N           N as 4 little-endian bytes
//   utf16 TEXT       TEXT (UTF-8) as UTF-16LE code units
//   utf16hex TEXT    the UTF-16LE bytes of TEXT, two hex digits per byte
//   wordhex TEXT     TEXT as four hex digits per code unit, high digit first
//   block HEX...     a 4-byte little-endian length, then the bytes
//   blocktext TEXT   the same for the bytes of TEXT
// TEXT runs to the end of the line, blanks included.
#pragma once

#include <string>
#include <string_view>

namespace rvftest {

// Throws std::runtime_error on a directive it does not know.
std::string CompileFixture(std::string_view source);
// The bytes of the fixture NAME.rvft in `folder`; throws std::runtime_error
// also when the file cannot be read.
std::string CompileFixtureFile(const std::string& folder, const std::string& name);

}  // namespace rvftest
