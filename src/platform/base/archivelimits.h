// How large a book member may be, by its kind. A member is read whole into
// memory or written whole to disk; a damaged or hostile book must not make the
// reader exhaust either, so the size the archive declares is checked against
// these caps before a byte is inflated, and inflating stops at the declared
// size. The caps are generous for what each kind holds in a real book.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

struct MemberKind {
  const char* kind;         // for messages: "picture", "audio", ...
  const char* extensions;   // lower case, each with its dot, separated by spaces
  uint64_t maxBytes;
};

// The table, in one place. The last row (no extensions) is every other kind.
inline constexpr uint64_t kMiB = uint64_t{1} << 20;
inline constexpr MemberKind kMemberKinds[] = {
    {"text", ".dat .cfg .act .ini .tap .txt .sec .seq .rnd .ckl", 16 * kMiB},
    {"picture", ".jpg .jpeg .kzv .bmp .gif .png .ico", 64 * kMiB},
    {"document", ".rvf .rtf .htm .html .xls .csv", 64 * kMiB},
    {"audio", ".ogg .mp3 .wav .wma", 256 * kMiB},
    {"table", ".dbf .dbt .fpt .mdx", 256 * kMiB},
    {"movie", ".flv .swf .avi .mpg .mpeg .mp4 .wmv .zip", 1024 * kMiB},
    {"member", "", 64 * kMiB},
};

// The row for `name`, by its extension (letter case ignored).
const MemberKind& KindOfMember(std::string_view name);

// Free space kept on the disk after a member has been written there.
inline constexpr uint64_t kDiskReserveBytes = 64 * kMiB;

}  // namespace platform
