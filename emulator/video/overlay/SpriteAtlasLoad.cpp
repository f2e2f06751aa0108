#include "emulator/video/overlay/SpriteAtlasLoad.h"

#include <stb_image.h>

#include <cstdio>
#include <cstring>

#include "base/Allocator.h"
#include "base/io/File.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/json/JsonNode.h"

namespace {

constexpr uint32_t kParseMessageSize = 63;
constexpr uint32_t kLargestAtlasText = 64u << 20;

// The whole file, zero-terminated, from the emulator's allocator; null when it cannot be read.
char* readWholeFile(const char* path) {
    zund::io::File file;
    if (file.Open(path, zund::io::kFileAccessRead, zund::io::kOpenExisting) != zund::kResultSuccess) return nullptr;
    uint64_t size = 0;
    if (file.GetSize(&size) != zund::kResultSuccess || size > kLargestAtlasText) return nullptr;
    auto* text = static_cast<char*>(zund::GlobalOrDefaultAllocator()->Allocate(uint32_t(size) + 1, 1, 0));
    if (text == nullptr) return nullptr;
    uint32_t total = 0;
    while (total < size) {
        uint32_t count = 0;
        if (file.Read(text + total, uint32_t(size) - total, &count) != zund::kResultSuccess || count == 0) {
            zund::GlobalOrDefaultAllocator()->Free(text);
            return nullptr;
        }
        total += count;
    }
    text[total] = '\0';
    return text;
}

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
    if (frame.x < 0 || frame.y < 0 || frame.w < 0 || frame.h < 0 || frame.x > atlas.width - frame.w ||
        frame.y > atlas.height - frame.h)
        return false;
    const size_t length = std::min<size_t>(filename->stringValue.length, sizeof frame.name - 1);
    if (length != 0) std::memcpy(frame.name, filename->stringValue.data, length);
    frame.name[length] = '\0';
    return true;
}

} // namespace

void releaseSpriteAtlas(SpriteAtlas& atlas) {
    if (atlas.texture != 0) glDeleteTextures(1, &atlas.texture);
    if (atlas.pixels != nullptr) stbi_image_free(atlas.pixels);
    atlas.texture = 0;
    atlas.pixels = nullptr;
    atlas.width = atlas.height = 0;
    atlas.frames.clear();
}

int loadSpriteTexture(SpriteAtlas& atlas, const char* jsonPath, const char* pngPath, AtlasTexture kind) {
    logMessage("Loading sprite texture '%s'.\n", pngPath);
    releaseSpriteAtlas(atlas);
    int width = 0, height = 0, channels = 0;
    uint8_t* pixels = stbi_load(pngPath, &width, &height, &channels, 4);
    if (pixels == nullptr) {
        logMessage("Sprite texture '%s' not loaded: %s\n", pngPath, stbi_failure_reason());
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
        stbi_image_free(pixels);
    } else {
        // The CPU renderer reads blue, green, red, alpha.
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
        atlas.pixels = pixels;
    }

    char* text = readWholeFile(jsonPath);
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
        logMessage("Sprite atlas '%s': %s\n", jsonPath, message[0] != '\0' ? message : "out of memory");
        JsonNode::DeleteOwned(root);
        releaseSpriteAtlas(atlas);
        return 0;
    }
    if (const JsonNode* frames = JsonNode::FindMember(*root, "frames")) {
        for (uint32_t i = 0; i < frames->childCount; ++i) {
            SpriteAtlas::Frame frame{};
            if (readFrame(*frames->children[i], atlas, frame)) atlas.frames.push_back(frame);
        }
    }
    JsonNode::DeleteOwned(root);
    return 1;
}
