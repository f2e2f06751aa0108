#pragma once

#include "engine/resources/Resource.h"
#include "engine/resources/render/PixelFormat.h"
#include "engine/scene/ClassAllocator.h"

#include <cstdint>

struct lua_State;

namespace dwen {

enum class ImageFileFormat : std::uint32_t { RAW = 0, PNG = 2, WEBP = 3, TGA = 4, JPG = 5 };

// The file format of an exact name ("RAW", "PNG", "WEBP", "TGA", "JPG", "JPEG"); 0x80000004 otherwise.
zund::Result imageFileFormatFromName(const char* name, ImageFileFormat* format);
// The pixel format of an exact name ("R4G4B4A4" .. "Z32"); -1 otherwise.
std::int32_t pixelFormatFromName(const char* name);

// How an image's data comes: file format and, for raw pixels, their format, size and mipmap count.
class ImageResourceMetaData final : public ResourceMetaData {
    DWEN_CLASS_ALLOCATOR(ImageResourceMetaData)

public:
    // The file format by the path's ending (case-sensitive); other endings and inline content keep it.
    void initFromEntry(const ResourceEntry& entry) override;
    // The "meta" block: its "Linux" object, when there is one.
    zund::Result readJson(json::ValueRef meta) override;
    // The table at argument 3 of the calling Lua function, over the defaults; raises
    // "invalid image meta data format" on any error.
    void readFromLua(lua_State* state);

    std::uint32_t kind = 1;
    ImageFileFormat fileFormat = ImageFileFormat::PNG;
    std::int32_t pixelFormat = gfx::kPixelFormatNone;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t mipmapCount = 0;
    bool keepOnCpuAfterUpload = false;
};

} // namespace dwen
