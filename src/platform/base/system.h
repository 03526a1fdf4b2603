// Facts about the machine that the layers above ask the operating system
// for, so that those layers make no system call of their own.
#pragma once

#include <string>

namespace platform {

// True when `folder` lies on a disc's file system (ISO 9660 or UDF) or on a
// volume mounted read-only: the book runs from a CD.
bool OnReadOnlyVolume(const std::string& folder);

// True when the program runs with the super-user's rights.
bool RunsAsSuperUser();

}  // namespace platform
