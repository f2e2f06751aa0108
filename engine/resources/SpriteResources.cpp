/*
 * Loads three JSON-described sprite resources: a single sprite, a named sheet of sprites and a
 * timed animation, and registers their factories. Each loadFromMemory parses its document, reads
 * frame data through readSpriteFrameSource or frame arrays, and only sets a handle's id. The
 * referenced texture or sheet is resolved later in finishLoad through the global resource manager.
 * A sprite keeps its pixel data and computes texture coordinates in finishLoad from the texture's
 * real size. A sheet computes them at load from its declared width and height. An animation binds
 * each frame to its sheet's sprite by name.
 */
#include "engine/resources/SpriteResources.h"

#include "engine/resources/ResourceManager.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/PoolSizes.h"

#include <string_view>

namespace dwen {

namespace {

// Null bytes and parse errors both give kResultParseFailed.
zund::Result parseDocument(json::Document& document, const void* bytes, std::uint32_t size) {
    if (bytes == nullptr || !document.parse(static_cast<const char*>(bytes), size, nullptr)) {
        return json::kResultParseFailed;
    }
    return 0;
}

// Without an identifier table, every name interns to the shared empty identifier.
Identifier intern(std::string_view text) {
    return g_identifierTable != nullptr ? g_identifierTable->intern(text) : s_emptyIdentifier;
}

// The member must be an array holding two floats; the outputs are written only when both are read.
zund::Result readPair(json::ValueRef object, const char* name, float* first, float* second) {
    json::ValueRef array;
    zund::Result result = json::getMemberArray(object, name, &array);
    if (zund::IsFailure(result)) {
        return result;
    }
    float values[2] = {0.0f, 0.0f};
    result = json::getArrayFloats(array, 2, values);
    if (zund::IsFailure(result)) {
        return result;
    }
    *first = values[0];
    *second = values[1];
    return 0;
}

// Uses the pool table's capacity for this kind, or 256 when the table has no row for it.
template <class T> zund::Result registerResourceFactory(ResourceKind kind) {
    const auto key = static_cast<std::uint32_t>(kind);
    const PoolSize* size = findPoolSize(FactoryGroup::Resource, static_cast<std::int32_t>(key));
    auto* factory = newFactory<ResourceFactory<Resource, T>>(key, zund::GlobalOrDefaultAllocator(),
                                                             size != nullptr ? size->capacity : 256);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_resourceFactoryRegistry->registerFactory(factory);
}

} // namespace

zund::Result readSpriteFrameSource(json::ValueRef object, bool sourceRequired, SpriteFrameSource* source) {
    json::ValueRef frame;
    zund::Result result = json::getMemberArray(object, "textureFrame", &frame);
    if (zund::IsFailure(result)) {
        return result;
    }
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    result = json::getArrayFloats(frame, 4, rect);
    if (zund::IsFailure(result)) {
        return result;
    }
    // A frame without area has no texture coordinates and no pivot fractions.
    if (!(rect[2] > 0.0f) || !(rect[3] > 0.0f)) {
        return json::kResultWrongType;
    }
    SpriteFrameSource read;
    read.x = rect[0];
    read.y = rect[1];
    read.w = rect[2];
    read.h = rect[3];
    // Without sourceSize the frame counts as untrimmed, giving scale 1 and offset 0.
    read.sourceWidth = read.w;
    read.sourceHeight = read.h;
    // Whenever sourceSize is read, sourceOffset is required with it.
    if (sourceRequired || !json::lookupMemberByHash(object, "sourceSize").isNull()) {
        result = readPair(object, "sourceSize", &read.sourceWidth, &read.sourceHeight);
        if (zund::IsFailure(result)) {
            return result;
        }
        result = readPair(object, "sourceOffset", &read.sourceOffsetX, &read.sourceOffsetY);
        if (zund::IsFailure(result)) {
            return result;
        }
        if (!(read.sourceWidth > 0.0f) || !(read.sourceHeight > 0.0f)) {
            return json::kResultWrongType;
        }
    }
    // The pivot is required in every case.
    result = readPair(object, "pivot", &read.pivotX, &read.pivotY);
    if (zund::IsFailure(result)) {
        return result;
    }
    *source = read;
    return 0;
}

gfx::Texture* textureRecordOf(TextureResource* texture) {
    return texture != nullptr ? &texture->getTexture() : nullptr;
}

// --- sprite ---------------------------------------------------------------------------------------------

zund::Result SpriteResource::loadFromMemory(const void* bytes, std::uint32_t size) {
    // Parses the sprite document: a texture id plus one frame's data read through
    // readSpriteFrameSource.
    json::Document document;
    zund::Result result = parseDocument(document, bytes, size);
    if (zund::IsFailure(result)) {
        return result;
    }
    const json::ValueRef root = document.root();
    const char* textureId = nullptr;
    result = json::getMemberString(root, "textureId", &textureId);
    if (zund::IsFailure(result)) {
        return result;
    }
    SpriteFrameSource source;
    result = readSpriteFrameSource(root, false, &source);
    if (zund::IsFailure(result)) {
        return result;
    }
    texture_.setId(intern(textureId));
    source_ = source;
    // Until finishLoad, the frame uses a 1x1 texture, so its rectangle stays in pixels.
    frame_ = computeSpriteFrame(source, 1.0f, 1.0f);
    return 0;
}

// Recomputes from the stored source each time, so finishing twice still divides by the texture
// size only once. A texture reporting a zero size keeps the coordinates in pixels.
zund::Result SpriteResource::finishLoad() {
    if (g_resourceManager == nullptr) {
        return kResultNoEntry;
    }
    const zund::Result result = g_resourceManager->resolveHandle(&texture_);
    if (zund::IsFailure(result)) {
        return result;
    }
    const TextureSize size = texture_.get()->getSize();
    const float tw = size.width > 0 ? static_cast<float>(size.width) : 1.0f;
    const float th = size.height > 0 ? static_cast<float>(size.height) : 1.0f;
    frame_ = computeSpriteFrame(source_, tw, th);
    return 0;
}

zund::Result SpriteResource::unload() {
    texture_.reset();
    return 0;
}

// --- sheet ----------------------------------------------------------------------------------------------

zund::Result SpriteSheet::loadFromMemory(const void* bytes, std::uint32_t size) {
    // The texture object needs id, width and height, and all three are read before any member
    // changes.
    json::Document document;
    zund::Result result = parseDocument(document, bytes, size);
    if (zund::IsFailure(result)) {
        return result;
    }
    const json::ValueRef root = document.root();
    json::ValueRef texture;
    result = json::getMemberObject(root, "texture", &texture);
    if (zund::IsFailure(result)) {
        return result;
    }
    const char* id = nullptr;
    result = json::getMemberString(texture, "id", &id);
    if (zund::IsFailure(result)) {
        return result;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    result = json::getMemberInt(texture, "width", &width);
    if (zund::IsSuccess(result)) {
        result = json::getMemberInt(texture, "height", &height);
    }
    if (zund::IsFailure(result)) {
        return result;
    }
    texture_.setId(intern(id));
    textureWidth_ = width;
    textureHeight_ = height;
    // Old sprites are dropped before the sprites member is checked, so a document without it loads
    // an empty sheet.
    byName_.clear();
    sprites_.clear();

    json::ValueRef sprites;
    std::uint32_t count = 0;
    if (json::lookupMemberByHash(root, "sprites").isNull()) {
        return 0;
    }
    result = json::getMemberObject(root, "sprites", &sprites, &count);
    if (zund::IsFailure(result)) {
        return result;
    }
    // A declared size of 0 or less leaves these frames in pixels.
    const float tw = width > 0 ? static_cast<float>(width) : 1.0f;
    const float th = height > 0 ? static_cast<float>(height) : 1.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
        json::ValueRef member;
        // Members are taken by position, and each sprite's name is the member's own key.
        result = json::getArrayElementOfType(sprites, i, json::ValueType::Object, &member);
        if (zund::IsFailure(result)) {
            return result;
        }
        SpriteFrameSource source;
        result = readSpriteFrameSource(member, true, &source);
        if (zund::IsFailure(result)) {
            return result;
        }
        const Identifier name = intern(std::string_view(member.value->name, member.value->nameLength()));
        // The current size is the index the frame is about to get; a repeated name is overwritten,
        // so it points at its last frame.
        byName_[name] = static_cast<std::int32_t>(sprites_.size());
        sprites_.push_back(computeSpriteFrame(source, tw, th));
    }
    return 0;
}

// The texture is only resolved, because the frames were already computed from the declared size.
zund::Result SpriteSheet::finishLoad() {
    return g_resourceManager != nullptr ? g_resourceManager->resolveHandle(&texture_) : kResultNoEntry;
}

zund::Result SpriteSheet::unload() {
    texture_.reset();
    return 0;
}

// -1 marks a missing name, and spriteAt turns that into null.
std::int32_t SpriteSheet::spriteIndex(Identifier name) const {
    const auto found = byName_.find(name);
    return found != byName_.end() ? found->second : -1;
}

const SpriteFrame* SpriteSheet::findSprite(Identifier name) const {
    return spriteAt(spriteIndex(name));
}

const SpriteFrame* SpriteSheet::spriteAt(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= sprites_.size()) {
        return nullptr;
    }
    return &sprites_[static_cast<std::size_t>(index)];
}

// --- animation ------------------------------------------------------------------------------------------

zund::Result SpriteAnimationResource::loadFromMemory(const void* bytes, std::uint32_t size) {
    // Each frame is a two-element array of milliseconds and a sprite name; the frame's pointer
    // stays null until bindFrames.
    json::Document document;
    zund::Result result = parseDocument(document, bytes, size);
    if (zund::IsFailure(result)) {
        return result;
    }
    const json::ValueRef root = document.root();
    const char* sheetId = nullptr;
    result = json::getMemberString(root, "sprite_sheet", &sheetId);
    if (zund::IsFailure(result)) {
        return result;
    }
    json::ValueRef frames;
    std::uint32_t count = 0;
    result = json::getMemberArray(root, "frames", &frames, &count);
    if (zund::IsFailure(result)) {
        return result;
    }
    Vector<SpriteAnimationFrame> read;
    read.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        json::ValueRef element;
        result = json::getArrayElementOfType(frames, i, json::ValueType::Array, &element);
        float milliseconds = 0.0f;
        const char* sprite = nullptr;
        if (zund::IsSuccess(result)) {
            result = json::getArrayElementFloat(element, 0, &milliseconds);
        }
        if (zund::IsSuccess(result)) {
            result = json::getArrayElementString(element, 1, &sprite);
        }
        if (zund::IsFailure(result)) {
            return result;
        }
        // Durations are stored in seconds, so 100 becomes 0.1.
        read.push_back(SpriteAnimationFrame{milliseconds / 1000.0f, intern(sprite), nullptr});
    }
    // The sheet id and frames change only after every frame has been read, so a bad frame leaves
    // the earlier animation intact.
    sheet_.setId(intern(sheetId));
    frames_ = std::move(read);
    return 0;
}

zund::Result SpriteAnimationResource::finishLoad() {
    if (g_resourceManager == nullptr) {
        return kResultNoEntry;
    }
    const zund::Result result = g_resourceManager->resolveHandle(&sheet_);
    if (zund::IsFailure(result)) {
        return result;
    }
    return bindFrames(sheet_.get());
}

// Stops at the first name the sheet lacks; frames after it are not touched. With a null sheet, any
// frame fails, while an empty animation succeeds.
zund::Result SpriteAnimationResource::bindFrames(SpriteSheet* sheet) {
    sheet_.bind(sheet);
    for (SpriteAnimationFrame& frame : frames_) {
        frame.frame = sheet != nullptr ? sheet->findSprite(frame.sprite) : nullptr;
        if (frame.frame == nullptr) {
            return kResultUnknownSprite;
        }
    }
    return 0;
}

zund::Result SpriteAnimationResource::unload() {
    sheet_.reset();
    frames_.clear();
    return 0;
}

// Registers in the order sprite, sheet, animation and stops at the first failure; factories
// registered before it stay registered.
zund::Result registerSpriteResourceFactories() {
    if (g_resourceFactoryRegistry == nullptr) {
        return zund::kResultOutOfMemory;
    }
    zund::Result result = registerResourceFactory<SpriteResource>(ResourceKind::SpriteResource);
    if (zund::IsSuccess(result)) {
        result = registerResourceFactory<SpriteSheet>(ResourceKind::SpriteSheet);
    }
    if (zund::IsSuccess(result)) {
        result = registerResourceFactory<SpriteAnimationResource>(ResourceKind::SpriteAnimationResource);
    }
    return result;
}

} // namespace dwen
