/*
 * Keeps the process-wide data-root state: a user-data prefix, a list of root paths indexed in
 * registration order, and a slot table that maps fixed slots to root indices. Every path is built
 * as prefix + root + suffix. registerDataRoot creates the root's directory at once, so the prefix
 * must be set before roots are registered, or the directory is made without it. releaseDataRoots
 * resets all three.
 */
#include "engine/app/DataRoots.h"

#include "base/io/Directory.h"

#include <cstring>
#include <vector>

namespace dwen {

namespace {

std::string s_userDataPrefix;
std::vector<std::string> s_dataRoots;
// A slot that was never set points at root 0, and makeDataPath uses root 0 for a slot at or beyond
// kDataRootSlotCount.
std::uint32_t s_dataRootSlots[kDataRootSlotCount] = {};

} // namespace

std::string collapseDoubleSlashes(const std::string& path) {
    std::string clean;
    clean.reserve(path.size());
    for (char c : path) {
        // Only a slash that follows a slash is dropped, so "a//b///c" becomes "a/b/c" and a single
        // leading slash stays.
        if (c == '/' && !clean.empty() && clean.back() == '/') {
            continue;
        }
        clean.push_back(c);
    }
    return clean;
}

zund::Result makeUserDataPrefix(const char* userData, std::string& prefix) {
    const std::size_t length = std::strlen(userData);
    // length + 1 counts the '/' added below and must stay within 255 characters: a 254-character
    // value gives 255 and passes, while a 255-character value gives 256 and is refused.
    if (length + 1 > kDataPathCapacity - 1) {
        return zund::kResultOutOfMemory;
    }
    prefix.assign(userData, length);
    prefix.push_back('/');
    return zund::kResultSuccess;
}

void setUserDataPrefix(const std::string& prefix) {
    s_userDataPrefix = prefix;
}

const std::string& userDataPrefix() {
    return s_userDataPrefix;
}

std::uint32_t registerDataRoot(const char* path) {
    // The index is taken before emplace_back, so it is the new entry's position.
    const auto index = static_cast<std::uint32_t>(s_dataRoots.size());
    s_dataRoots.emplace_back(path);
    // The roots exist on the console; under a fresh --userdata folder their parents do not yet.
    zund::io::CreateDirectories(makeDataRootPath(index, "").c_str());
    return index;
}

void setDataRootSlot(std::uint32_t slot, std::uint32_t rootIndex) {
    if (slot < kDataRootSlotCount) {
        s_dataRootSlots[slot] = rootIndex;
    }
}

std::string makeDataRootPath(std::uint32_t rootIndex, const char* suffix) {
    std::string path = s_userDataPrefix;
    // An index with no root gives just prefix + suffix.
    if (rootIndex < s_dataRoots.size()) {
        path += s_dataRoots[rootIndex];
    }
    path += suffix;
    return path;
}

std::string makeDataPath(std::uint32_t slot, const char* suffix) {
    const std::uint32_t root = slot < kDataRootSlotCount ? s_dataRootSlots[slot] : 0;
    return collapseDoubleSlashes(makeDataRootPath(root, suffix));
}

void releaseDataRoots() {
    s_dataRoots.clear();
    s_dataRoots.shrink_to_fit();
    std::memset(s_dataRootSlots, 0, sizeof s_dataRootSlots);
    s_userDataPrefix.clear();
}

} // namespace dwen
