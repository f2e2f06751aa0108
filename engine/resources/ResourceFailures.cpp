// The words a failed load is reported with: a table of result codes, and the group counts that can never
// be met.
#include "engine/resources/ResourceFailures.h"

#include "base/Log.h"
#include "engine/resources/SoundResource.h"
#include "engine/resources/SpriteResources.h"
#include "engine/resources/json/Json.h"
#include "engine/resources/render/GlNames.h"
#include "engine/resources/text/FontResource.h"

#include <string>

namespace dwen {

namespace {

// One row of the code-to-text table; describeLoadFailure returns the text of the first row whose
// code matches.
struct FailureText {
    zund::Result code;
    const char* text;
};

// kResultNoEntry and kResultUnsupportedUrl are the manager's own codes (ResourceManager.h), spelt here so
// that this table needs no more than the entry's header.
constexpr FailureText kFailureTexts[] = {
    {zund::kResultNotFound, "missing"},
    {zund::kResultOutOfMemory, "out of memory"},
    {0x80000005, "an unsupported URL scheme or picture format"},
    {gfx::kResultImageDecodeFailure, "not a readable picture"},
    {kResultBadFont, "a truncated or damaged font"},
    {json::kResultParseFailed, "not JSON"},
    {json::kResultMissing, "a required key is missing"},
    {json::kResultWrongType, "a key has the wrong type"},
    {0x80650008, "names a resource that is not in the database"},
    {kResultUnknownSprite, "names a sprite its sheet does not have"},
    {kResultSoundNotLoadable, "not a readable sound"},
    {kResultGroupIncomplete, "waits for a group that never completes"},
};

// Example: countOf(1, "entry", "entries") gives "1 entry", and countOf(4, ...) gives "4 entries".
std::string countOf(std::int32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

// Linear search of the table; codes absent from it get the generic text.
const char* describeLoadFailure(zund::Result code) {
    for (const FailureText& row : kFailureTexts) {
        if (row.code == code) {
            return row.text;
        }
    }
    return "load failed";
}

// Only the wrong-type code is read differently after the data were read; every other code uses the
// load table.
const char* describeFinishFailure(zund::Result code) {
    return code == json::kResultWrongType ? "names a resource of a kind it cannot use" : describeLoadFailure(code);
}

// The cases are tested in the same order as cannotLoad's counts. A count above the database's
// entries is checked first, then more objects than the count, then fewer.
String describeIncompleteGroup(const ResourceGroup& group) {
    const std::string name = std::string("group ") + group.id.getString();
    const std::int32_t held = static_cast<std::int32_t>(group.entries.size());
    std::string text;
    if (group.resourceCount > group.databaseEntries) {
        text = name + " count " + std::to_string(group.resourceCount) + " but " +
               countOf(group.databaseEntries, "entry", "entries");
    } else if (held > group.resourceCount) {
        text = name + " count " + std::to_string(group.resourceCount) + " but " +
               countOf(held, "resource", "resources") + " requested";
    } else if (held < group.resourceCount) {
        text = name + " never completes: " + std::to_string(held) + " of " +
               countOf(group.resourceCount, "resource", "resources") + " requested";
    } else {
        text = name + " never completes: its resources wait for groups that wait for them";
    }
    // The std::string is built for its number formatting, then copied into the engine's String.
    return String(text.c_str());
}

void reportLoadFailure(const ResourceEntry& entry, zund::Result code, const char* reason) {
    const bool inlineData = entry.content.contentType == ResourceContent::kInline;
    // Inline entries have no path, so their source is shown as "inline data". The code is printed
    // as eight hex digits.
    zund::Log("Resource %s (%s) not loaded: %s (%08x)\n", entry.id.getString(),
              inlineData ? "inline data" : entry.content.path.c_str(), reason, code);
}

} // namespace dwen
