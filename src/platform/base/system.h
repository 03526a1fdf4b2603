// Facts about the machine that the layers above ask the operating system
// for, so that those layers make no system call of their own.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// True when `folder` lies on a disc's file system (ISO 9660 or UDF) or on a
// volume mounted read-only: the book runs from a CD.
bool OnReadOnlyVolume(const std::string& folder);

// True when the program runs with the super-user's rights.
bool RunsAsSuperUser();

// The size of a memory page in bytes.
size_t PageSize();
// True when more than half of the whole pages within `bytes` bytes from
// `block` are in memory already (false too when the system cannot tell).
bool MostlyInMemory(const void* block, size_t bytes);
// Has the system back the whole pages within `bytes` bytes from `block`
// with writable memory now, so that the first writes to them take no page
// faults one at a time. A hint: false when the system does not take it.
bool PrefaultPages(void* block, size_t bytes);

}  // namespace platform
