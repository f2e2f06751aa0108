#pragma once

#include "base/Result.h"

#include <cstdint>
#include <string>

namespace dwen {

// Room of the user-data prefix and of the save root: 255 characters and a terminator.
inline constexpr std::uint32_t kDataPathCapacity = 256;

// Slots of the data-root slot table.
enum DataRootSlot : std::uint32_t {
    kDataRootSystem = 0,  // shaders, program caches
    kDataRootBootApp = 1, // default boot application
    kDataRootProfile = 3, // user profile
};
inline constexpr std::uint32_t kDataRootSlotCount = 4;

// The --userdata value followed by one "/". 0x80000007 when it would not fit in 255 characters: a cut
// prefix would put every data path somewhere else.
zund::Result makeUserDataPrefix(const char* userData, std::string& prefix);

// Placed in front of every root path; empty without --userdata.
void setUserDataPrefix(const std::string& prefix);
const std::string& userDataPrefix();

// Appends a root and returns its index, then creates the root's directory (with its parents, errors
// ignored).
std::uint32_t registerDataRoot(const char* path);
void setDataRootSlot(std::uint32_t slot, std::uint32_t rootIndex);
// prefix + root + suffix, unchanged.
std::string makeDataRootPath(std::uint32_t rootIndex, const char* suffix);
// makeDataRootPath of the slot's root with every "//" collapsed to "/".
std::string makeDataPath(std::uint32_t slot, const char* suffix);
// The path with every "//" collapsed to "/".
std::string collapseDoubleSlashes(const std::string& path);
// Forgets every root, the slots and the prefix.
void releaseDataRoots();

} // namespace dwen
