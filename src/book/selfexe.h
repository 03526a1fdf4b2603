// Where the book archive is: appended to the engine's executable or, failing
// that, "book.zip" beside it. Only the last 22 bytes decide: an end-of-central-
// directory record with no comment there means an archive is appended.
#pragma once

#include <cstdint>
#include <string>

#include "base/streams.h"

namespace book {

// Returns the position of the end record and leaves the file positioned
// there, or 0xFFFFFFFF with the position restored when the last 22 bytes are
// not an end record with comment length 0.
uint32_t FindZipEndRecord(base::Stream& file);

// -3 when the file cannot be opened, 0 when it carries an end record, -1 when
// it does not.
int CheckAppendedArchive(const std::string& fileName);

// The archive the engine reads: `exePath` itself when it carries an archive,
// otherwise "book.zip" in its folder. Empty when neither exists.
std::string LocateArchive(const std::string& exePath);

}  // namespace book
