// Read-only access to one memo of a DBT or FPT file, for dumping. Bounded:
// a block number or length that points past the file gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dbftool {

// The memo's bytes (as stored) of `block` in the memo file `path` of a
// table whose version byte is `version`; nothing when it cannot be read.
std::optional<std::string> ReadMemo(const std::string& path, uint8_t version, int32_t block);

// True when the bytes look like text (no control bytes but tab, CR, LF).
bool IsText(const std::string& bytes);

}  // namespace dbftool
