/*
 * Adds the script methods of the texture, render target, image, sprite, animation, font, sound and
 * raw resource classes. Each method first resolves self through a helper that checks the argument
 * count, the entry's kind and that the group is loaded, raising Lua errors otherwise. It then
 * reads the typed resource and pushes numbers, a string or another resource. The two register
 * functions fetch or create each class table by name and attach the functions. reloadFromFile is
 * the only method that changes a resource: it decodes a file and swaps the image's texture.
 */
#include "engine/lua/ResourceMethods.h"

#include "engine/app/files/FileUtils.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/resources/ImageResource.h"
#include "engine/resources/RawResource.h"
#include "engine/resources/ResourceEntry.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourcePaths.h"
#include "engine/resources/SoundResource.h"
#include "engine/resources/SpriteResources.h"
#include "engine/resources/TextureResource.h"
#include "engine/resources/text/FontResource.h"
#include "platform/audio/AudioSource.h"

#include <cstring>

namespace {

using dwen::ResourceKind;

// The result reloadFromFile pushes when the image's entry, group or loaded state is missing.
inline constexpr zund::Result kResultNotLoaded = 0x8000000A;

// Self of the given kind, loaded; "Lua object pointer is NULL!" for nil.
template <class T> T* selfResource(lua_State* state, int count, ResourceKind kind) {
    // The count must match exactly, and checkResourceOfKind has already raised for a wrong kind or
    // an unloaded group. Only a nil self reaches the null check.
    dwen::lua::checkArgumentCount(state, count);
    dwen::Resource* resource = dwen::lua::checkResourceOfKind(state, 1, kind);
    if (resource == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    return static_cast<T*>(resource);
}

// Like selfResource, but extra arguments are allowed so that reloadFromFile can take an optional
// path.
template <class T> T* selfAtLeast(lua_State* state, int count, ResourceKind kind) {
    dwen::lua::checkArgumentCountAtLeast(state, count);
    dwen::Resource* resource = dwen::lua::checkResourceOfKind(state, 1, kind);
    if (resource == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    return static_cast<T*>(resource);
}

// TextureResource methods accept both texture kinds; any other kind is refused with the texture kind's
// error instead of reaching operations it lacks.
dwen::TextureResource* textureSelf(lua_State* state, int count) {
    // Takes an exact argument count and uses the kind choice of checkTextureResource, which
    // accepts an image or a render target.
    dwen::lua::checkArgumentCount(state, count);
    dwen::TextureResource* texture = dwen::lua::checkTextureResource(state, 1);
    if (texture == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    return texture;
}

// Pushes two integers: width first, then height.
int pushSize(lua_State* state, const dwen::TextureResource& texture) {
    const dwen::TextureSize size = texture.getSize();
    lua_pushinteger(state, size.width);
    lua_pushinteger(state, size.height);
    return 2;
}

// Images without a pixel copy, other pixel formats and render targets give 0, 0, 0, 0.
int pushPixel(lua_State* state, const dwen::TextureResource& texture) {
    // Arguments 2 and 3 become float coordinates. The colour starts at zero, so a sample that
    // writes nothing yields four zeros.
    const float x = static_cast<float>(luaL_checknumber(state, 2));
    const float y = static_cast<float>(luaL_checknumber(state, 3));
    dwen::gfx::Color colour{0.0f, 0.0f, 0.0f, 0.0f};
    texture.samplePixel(x, y, colour);
    lua_pushnumber(state, colour.r);
    lua_pushnumber(state, colour.g);
    lua_pushnumber(state, colour.b);
    lua_pushnumber(state, colour.a);
    return 4;
}

// Case-sensitive match on the suffix. For "a.png" and ".png", the length is 5, which is at least
// 4, so the comparison starts at offset 1; ".PNG" would not match.
bool endsWith(const char* text, const char* ending) {
    const std::size_t length = std::strlen(text);
    const std::size_t endingLength = std::strlen(ending);
    return length >= endingLength && std::strcmp(text + length - endingLength, ending) == 0;
}

// Decodes the file into a new texture; the image's texture is replaced only when that succeeded.
zund::Result reloadImage(dwen::ImageResource& image, const char* path) {
    // Only file URLs that have a part after the scheme are read; anything else is an invalid
    // argument.
    const dwen::Url url = dwen::parseUrl(path);
    if (url.kind != dwen::Url::kFile || url.rest == nullptr) {
        return zund::kResultInvalidArgument;
    }
    const dwen::String file(url.rest);
    dwen::Vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    // The size that readWholeFile reports, not the vector's capacity, is the length passed to the
    // decoder.
    zund::Result result = dwen::FileUtils::readWholeFile(file.c_str(), bytes, &size);
    if (zund::IsFailure(result)) {
        return result;
    }
    dwen::gfx::Texture decoded;
    if (endsWith(path, ".png")) {
        result = dwen::gfx::decodePng(decoded, bytes.data(), static_cast<std::size_t>(size));
    } else if (endsWith(path, ".tga")) {
        result = dwen::gfx::decodeTga(decoded, bytes.data(), static_cast<std::size_t>(size));
    } else {
        return dwen::gfx::kResultUnsupported;
    }
    // On a decode failure the decoded pixels are freed and the image is left untouched.
    if (zund::IsFailure(result)) {
        decoded.freePixels();
        return result;
    }
    // Upload never deletes a previous GL name: the old texture goes first.
    dwen::gfx::Texture& texture = image.getTexture();
    // The old texture is released before the new fields are copied in. The pixels are then adopted
    // and cleared in the decoded texture so that only one owner is left. The result of commit is
    // what the script receives.
    texture.release();
    texture.format = decoded.format;
    texture.width = decoded.width;
    texture.height = decoded.height;
    texture.adoptPixels(decoded.pixels);
    decoded.pixels = nullptr;
    return texture.commit(false);
}

} // namespace

namespace dwen::lua {

namespace {

// Gets or creates the class table, so methods attach to whichever class of that name exists.
void setFunctions(lua_State* state, const char* className,
                  std::initializer_list<std::pair<const char*, lua_CFunction>> functions) {
    const LuaValue table = getOrCreateClass(state, className);
    for (const auto& [name, function] : functions) {
        setFunction(table, name, function);
    }
}

} // namespace

// Covers the texture, render target, sprite, sprite animation and font classes.
void registerResourceMethods(lua_State* state) {
    setFunctions(state, "TextureResource",
                 {{"getSize", lua_TextureResource_getSize}, {"getPixel", lua_TextureResource_getPixel}});
    setFunctions(state, "SpriteResource",
                 {{"getTextureResource", lua_SpriteResource_getTextureResource},
                  {"getSize", lua_SpriteResource_getSize},
                  {"getPivot", lua_SpriteResource_getPivot}});
    setFunctions(state, "SpriteAnimationResource", {{"getFrameCount", lua_SpriteAnimationResource_getFrameCount}});
    setFunctions(state, "FontResource",
                 {{"getLineHeight", lua_FontResource_getLineHeight},
                  {"getBaselineOffset", lua_FontResource_getBaselineOffset},
                  {"getSpaceSize", lua_FontResource_getSpaceSize}});
    setFunctions(state, "RenderTargetResource",
                 {{"getSize", lua_RenderTargetResource_getSize}, {"getPixel", lua_RenderTargetResource_getPixel}});
}

// Covers the sound, image and raw classes. It runs as a separate step from
// registerResourceMethods.
void registerLateResourceMethods(lua_State* state) {
    setFunctions(state, "SoundResource",
                 {{"getLength", lua_SoundResource_getLength},
                  {"getSampleCount", lua_SoundResource_getSampleCount},
                  {"getSampleRate", lua_SoundResource_getSampleRate}});
    setFunctions(state, "ImageResource",
                 {{"getSize", lua_ImageResource_getSize},
                  {"getPixel", lua_ImageResource_getPixel},
                  {"reloadFromFile", lua_ImageResource_reloadFromFile}});
    setFunctions(state, "RawResource", {{"getContent", lua_RawResource_getContent}});
}

} // namespace dwen::lua

extern "C" {

// Accepts both texture kinds, unlike the methods of the render target and image classes.
int lua_TextureResource_getSize(lua_State* state) {
    return pushSize(state, *textureSelf(state, 1));
}

int lua_TextureResource_getPixel(lua_State* state) {
    return pushPixel(state, *textureSelf(state, 3));
}

// Only the RenderTargetResource kind passes; an image raises the kind error.
int lua_RenderTargetResource_getSize(lua_State* state) {
    return pushSize(state, *selfResource<dwen::TextureResource>(state, 1, ResourceKind::RenderTargetResource));
}

int lua_RenderTargetResource_getPixel(lua_State* state) {
    return pushPixel(state, *selfResource<dwen::TextureResource>(state, 3, ResourceKind::RenderTargetResource));
}

// The image class is checked against the TextureResource kind.
int lua_ImageResource_getSize(lua_State* state) {
    return pushSize(state, *selfResource<dwen::TextureResource>(state, 1, ResourceKind::TextureResource));
}

int lua_ImageResource_getPixel(lua_State* state) {
    return pushPixel(state, *selfResource<dwen::TextureResource>(state, 3, ResourceKind::TextureResource));
}

// Without a path argument, the entry's stored path is used. Inline content has no path and gives
// an invalid argument. The not-loaded code comes first, then the inline case, then the reload. The
// entry's path is copied into a String before the reload.
int lua_ImageResource_reloadFromFile(lua_State* state) {
    auto* image = selfAtLeast<dwen::ImageResource>(state, 1, ResourceKind::TextureResource);
    const char* path = lua_gettop(state) >= 2 ? luaL_checkstring(state, 2) : nullptr;
    const dwen::ResourceEntry* entry = image->entry();
    zund::Result result = 0;
    if (entry == nullptr || entry->group == nullptr || !entry->group->isLoaded()) {
        result = kResultNotLoaded;
    } else if (path == nullptr && entry->content.contentType == dwen::ResourceContent::kInline) {
        result = zund::kResultInvalidArgument;
    } else {
        const dwen::String entryPath = entry->content.path;
        result = reloadImage(*image, path != nullptr ? path : entryPath.c_str());
    }
    lua_pushnumber(state, static_cast<lua_Number>(result));
    return 1;
}

// A null data pointer pushes an empty string.
int lua_RawResource_getContent(lua_State* state) {
    const auto* raw = selfResource<dwen::RawResource>(state, 1, ResourceKind::RawResource);
    lua_pushlstring(state, reinterpret_cast<const char*>(raw->data()), raw->data() != nullptr ? raw->size() : 0);
    return 1;
}

int lua_FontResource_getLineHeight(lua_State* state) {
    lua_pushinteger(state, selfResource<dwen::FontResource>(state, 1, ResourceKind::FontResource)->getLineHeight());
    return 1;
}

int lua_FontResource_getBaselineOffset(lua_State* state) {
    lua_pushinteger(state, selfResource<dwen::FontResource>(state, 1, ResourceKind::FontResource)->getBaselineOffset());
    return 1;
}

int lua_FontResource_getSpaceSize(lua_State* state) {
    lua_pushinteger(state, selfResource<dwen::FontResource>(state, 1, ResourceKind::FontResource)->getSpaceSize());
    return 1;
}

// The length is the sample count divided by the base rate; for example, 88200 samples at 44100
// gives 2. A missing source or a zero rate gives 0.
int lua_SoundResource_getLength(lua_State* state) {
    const platform::audio::AudioSource* source =
        selfResource<dwen::SoundResource>(state, 1, ResourceKind::SoundResource)->source();
    float length = 0.0f;
    if (source != nullptr && source->baseSampleRate() != 0.0f) {
        length = static_cast<float>(source->sampleCount() / source->baseSampleRate());
    }
    lua_pushnumber(state, length);
    return 1;
}

int lua_SoundResource_getSampleCount(lua_State* state) {
    const platform::audio::AudioSource* source =
        selfResource<dwen::SoundResource>(state, 1, ResourceKind::SoundResource)->source();
    lua_pushnumber(state, source != nullptr ? source->sampleCount() : 0);
    return 1;
}

// The rate is truncated to an unsigned 32-bit value, so 44100.7 gives 44100. A missing source, a
// rate of zero or less, or a rate past the 32-bit range gives 0.
int lua_SoundResource_getSampleRate(lua_State* state) {
    const platform::audio::AudioSource* source =
        selfResource<dwen::SoundResource>(state, 1, ResourceKind::SoundResource)->source();
    const float rate = source != nullptr ? source->baseSampleRate() : 0.0f;
    lua_pushnumber(state, rate > 0.0f && rate < 4294967296.0f ? static_cast<std::uint32_t>(rate) : 0);
    return 1;
}

// Pushes the number of frames as a Lua number.
int lua_SpriteAnimationResource_getFrameCount(lua_State* state) {
    const auto* animation = selfResource<dwen::SpriteAnimationResource>(state, 1, ResourceKind::SpriteAnimationResource);
    lua_pushnumber(state, static_cast<lua_Number>(animation->frames().size()));
    return 1;
}

// Pushes the sprite's texture as a resource userdata, or nil when it is null or has no entry.
int lua_SpriteResource_getTextureResource(lua_State* state) {
    return dwen::lua::pushResource(state, selfResource<dwen::SpriteResource>(state, 1, ResourceKind::SpriteResource)->texture());
}

// The source size and pivot come back from the frame's ratios (frame size times the source scale, the
// pivot's distances from the trimmed frame plus the trimmed-off offsets), in single precision.
int lua_SpriteResource_getSize(lua_State* state) {
    // The products are truncated toward zero. For example, w 30 with scaleX 1.5 gives 45.
    const dwen::SpriteFrame& frame = selfResource<dwen::SpriteResource>(state, 1, ResourceKind::SpriteResource)->frame();
    lua_pushinteger(state, static_cast<lua_Integer>(frame.w * frame.scaleX));
    lua_pushinteger(state, static_cast<lua_Integer>(frame.h * frame.scaleY));
    return 2;
}

// With w 30, h 20, both scales 1 and zero offsets: offsetX is 0 and offsetY is 20-20-0, also 0. A
// pivot of 0.5, 0.5 then gives 15 and 20+0-10, which is 10. Y grows opposite to pivotY.
int lua_SpriteResource_getPivot(lua_State* state) {
    const dwen::SpriteFrame& frame = selfResource<dwen::SpriteResource>(state, 1, ResourceKind::SpriteResource)->frame();
    const float sourceWidth = frame.w * frame.scaleX;
    const float sourceHeight = frame.h * frame.scaleY;
    const float offsetX = frame.sourceOffsetX * sourceWidth;
    const float offsetY = sourceHeight - frame.h - frame.sourceOffsetY * sourceHeight;
    lua_pushnumber(state, frame.pivotX * frame.w + offsetX);
    lua_pushnumber(state, frame.h + offsetY - frame.pivotY * frame.h);
    return 2;
}

} // extern "C"
