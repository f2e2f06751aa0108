/*
 * Loads an atlas image and its JSON frame list into a SpriteAtlas, checking sizes and bounds at
 * each step. readWholeFile reads either file whole, within a size limit. decodeAtlasPicture checks
 * the image header, the side lengths and the PNG chunk lengths before stb decodes it to four bytes
 * a pixel. loadSpriteTexture then uploads the pixels as a GL texture or keeps them as BGRA. It
 * parses the JSON only after that, because readFrame checks each frame against the image's width
 * and height.
 */
#include "emulator/video/overlay/SpriteAtlasLoad.h"

#include <stb_image.h>

#include <cstdio>
#include <cstring>

#include "base/Allocator.h"
#include "base/io/File.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/json/JsonNode.h"

namespace {

// Size of the buffer that the JSON parser writes its error message into.
constexpr uint32_t kParseMessageSize = 63;
constexpr uint32_t kLargestAtlasText = 64u << 20;
constexpr uint32_t kLargestAtlasPicture = 16u << 20;
constexpr int kLargestAtlasSide = 4096;
// The eight bytes every PNG file begins with; only files that start with them get the chunk check.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

enum class ReadOutcome { Read, Unreadable, TooLarge };

// The whole file, zero-terminated, from the emulator's allocator (null unless Read); at most `limit` bytes.
char* readWholeFile(const char* path, uint32_t limit, uint32_t& size, ReadOutcome& outcome) {
    // Set to Unreadable until the read succeeds, so every early return except the size check
    // reports that.
    outcome = ReadOutcome::Unreadable;
    zund::io::File file;
    if (file.Open(path, zund::io::kFileAccessRead, zund::io::kOpenExisting) != zund::kResultSuccess) return nullptr;
    uint64_t length = 0;
    if (file.GetSize(&length) != zund::kResultSuccess) return nullptr;
    // This is checked before allocating, and limit is 32-bit, so the uint32_t casts below keep the
    // whole length.
    if (length > limit) {
        outcome = ReadOutcome::TooLarge;
        return nullptr;
    }
    // One extra byte holds the terminator.
    auto* text = static_cast<char*>(zund::GlobalOrDefaultAllocator()->Allocate(uint32_t(length) + 1, 1, 0));
    if (text == nullptr) return nullptr;
    uint32_t total = 0;
    while (total < length) {
        uint32_t count = 0;
        // Read may return fewer bytes than asked, so the loop carries on from total. A read of
        // zero bytes counts as a failure, which stops the loop from spinning forever.
        if (file.Read(text + total, uint32_t(length) - total, &count) != zund::kResultSuccess || count == 0) {
            zund::GlobalOrDefaultAllocator()->Free(text);
            return nullptr;
        }
        total += count;
    }
    text[total] = '\0';
    size = total;
    outcome = ReadOutcome::Read;
    return text;
}

// The decoder reserves a PNG chunk's declared length before it reads the chunk: every length is checked
// against what the file really holds first. True when each chunk up to the end lies inside the file.
bool pngChunksInsideFile(const uint8_t* bytes, uint32_t size) {
    // Walks the chunks from just past the signature while a length and a type still fit. Fewer
    // than 8 trailing bytes end the walk as true.
    uint64_t at = sizeof kPngSignature;
    while (at + 8 <= size) {
        // The length is big-endian. The check below compares it with the bytes left, size - at, so
        // no sum can overflow. At 100 in a 200-byte file, a length of 88 fits (100 bytes) but 89
        // does not.
        const uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                                uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
        // Length, type, data, CRC.
        if (uint64_t(length) + 12 > size - at) return false;
        // IEND ends the walk; bytes after it are not checked.
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return true;
        at += uint64_t(length) + 12;
    }
    return true;
}

// The picture's pixels (4 bytes each, from stb), or null with the reason. The file is read whole first,
// within a size bound, and checked before the decoder sees it.
uint8_t* decodeAtlasPicture(const char* path, int& width, int& height, const char*& reason) {
    uint32_t size = 0;
    ReadOutcome outcome;
    char* file = readWholeFile(path, kLargestAtlasPicture, size, outcome);
    if (file == nullptr) {
        reason = outcome == ReadOutcome::TooLarge ? "the file is larger than 16 MiB" : "the file cannot be read";
        return nullptr;
    }
    const auto* bytes = reinterpret_cast<const stbi_uc*>(file);
    int channels = 0;
    uint8_t* pixels = nullptr;
    // stbi_info reads only the header, so the side lengths are checked before any pixel memory is
    // reserved.
    if (stbi_info_from_memory(bytes, int(size), &width, &height, &channels) == 0) {
        reason = stbi_failure_reason();
    } else if (width > kLargestAtlasSide || height > kLargestAtlasSide) {
        reason = "a side is longer than 4096 pixels";
    } else if (size >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0 &&
               !pngChunksInsideFile(bytes, size)) {
        reason = "a chunk reaches past the end of the file";
    } else {
        // The last argument forces four channels, whatever the file holds.
        pixels = stbi_load_from_memory(bytes, int(size), &width, &height, &channels, 4);
        if (pixels == nullptr) reason = stbi_failure_reason();
    }
    // The file buffer is freed on every path. The pixels go to the caller, who frees them with
    // stbi_image_free.
    zund::GlobalOrDefaultAllocator()->Free(file);
    return pixels;
}

// Any numeric member is read through integerValue. Returns false when the member is missing, is
// not a number, or is outside int32; value is still assigned, but readFrame then drops the frame.
bool memberValue(const JsonNode& node, const char* key, int32_t& value) {
    const JsonNode* member = JsonNode::FindMember(node, key);
    if (member == nullptr || (member->type != kJsonInteger && member->type != kJsonReal)) return false;
    value = int32_t(member->integerValue);
    return member->integerValue >= INT32_MIN && member->integerValue <= INT32_MAX;
}

// A frame with every member, lying inside the image; anything else is skipped, so that no sprite reads
// outside the atlas.
bool readFrame(const JsonNode& element, const SpriteAtlas& atlas, SpriteAtlas::Frame& frame) {
    const JsonNode* filename = JsonNode::FindMember(element, "filename");
    const JsonNode* rectangle = JsonNode::FindMember(element, "frame");
    if (filename == nullptr || filename->type != kJsonString || rectangle == nullptr) return false;
    if (!memberValue(*rectangle, "x", frame.x) || !memberValue(*rectangle, "y", frame.y) ||
        !memberValue(*rectangle, "w", frame.w) || !memberValue(*rectangle, "h", frame.h))
        return false;
    // Written as x > width - w so that no sum is formed: in a 512-wide image, x 500 with w 20
    // fails, since 500 > 492.
    if (frame.x < 0 || frame.y < 0 || frame.w < 0 || frame.h < 0 || frame.x > atlas.width - frame.w ||
        frame.y > atlas.height - frame.h)
        return false;
    // Names longer than 259 bytes are cut so the terminator still fits.
    const size_t length = std::min<size_t>(filename->stringValue.length, sizeof frame.name - 1);
    if (length != 0) std::memcpy(frame.name, filename->stringValue.data, length);
    frame.name[length] = '\0';
    return true;
}

} // namespace

void releaseSpriteAtlas(SpriteAtlas& atlas) {
    // Every field is reset after release, so a second call, or a call on an empty atlas, deletes
    // nothing.
    if (atlas.texture != 0) glDeleteTextures(1, &atlas.texture);
    if (atlas.pixels != nullptr) stbi_image_free(atlas.pixels);
    atlas.texture = 0;
    atlas.pixels = nullptr;
    atlas.width = atlas.height = 0;
    atlas.frames.clear();
}

int loadSpriteTexture(SpriteAtlas& atlas, const char* jsonPath, const char* pngPath, AtlasTexture kind) {
    logMessage("Loading sprite texture '%s'.\n", pngPath);
    // Starts from an empty atlas, so each failure below returns with the atlas empty.
    releaseSpriteAtlas(atlas);
    int width = 0, height = 0;
    const char* reason = nullptr;
    uint8_t* pixels = decodeAtlasPicture(pngPath, width, height, reason);
    if (pixels == nullptr) {
        logMessage("Sprite texture '%s' not loaded: %s\n", pngPath, reason != nullptr ? reason : "not a picture");
        return 0;
    }
    atlas.width = width;
    atlas.height = height;
    if (kind == AtlasTexture::Gl) {
        glGenTextures(1, &atlas.texture);
        glBindTexture(GL_TEXTURE_2D, atlas.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // On the GL path, the decoded pixels are freed once they are uploaded.
        stbi_image_free(pixels);
    } else {
        // The CPU renderer reads blue, green, red, alpha.
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
        atlas.pixels = pixels;
    }

    uint32_t textSize = 0;
    ReadOutcome textOutcome;
    // The image is read first because readFrame needs its width and height.
    char* text = readWholeFile(jsonPath, kLargestAtlasText, textSize, textOutcome);
    if (text == nullptr) {
        logMessage("Sprite atlas '%s' could not be read\n", jsonPath);
        releaseSpriteAtlas(atlas);
        return 0;
    }
    char message[kParseMessageSize] = "";
    JsonNode* root = nullptr;
    const int32_t result = parseJsonDocument(text, message, sizeof message, kJsonComments, root);
    zund::GlobalOrDefaultAllocator()->Free(text);
    if (result < 0) {
        // An empty message is reported as out of memory.
        logMessage("Sprite atlas '%s': %s\n", jsonPath, message[0] != '\0' ? message : "out of memory");
        JsonNode::DeleteOwned(root);
        releaseSpriteAtlas(atlas);
        return 0;
    }
    // A document without a "frames" member still succeeds, with no frames.
    if (const JsonNode* frames = JsonNode::FindMember(*root, "frames")) {
        for (uint32_t i = 0; i < frames->childCount; ++i) {
            SpriteAtlas::Frame frame{};
            // Frames that fail readFrame are dropped without a message.
            if (readFrame(*frames->children[i], atlas, frame)) atlas.frames.push_back(frame);
        }
    }
    JsonNode::DeleteOwned(root);
    return 1;
}
