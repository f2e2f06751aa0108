#pragma once

#include "base/Result.h"
#include "engine/resources/Resource.h"
#include "engine/resources/render/Texture.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Containers.h"

#include <cstdint>
#include <utility>

namespace dwen {

inline constexpr zund::Result kResultBadFont = 0x80640001;
inline constexpr std::uint32_t kFontResourcePoolCapacity = 16;

// One character of a bitmap font: metrics from the chars block, its rectangle on the page, and where it
// sits inside its line (top and bottom fractions of the line height, for the vertical gradient).
struct Glyph {
    std::uint32_t id = 0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t xAdvance = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    float topFraction = 0.0f;
    float bottomFraction = 0.0f;
};

// What a text layout reads of a font.
struct FontDescription {
    Map<std::uint32_t, Glyph> glyphs;
    // {first, second} -> amount.
    Map<std::pair<std::uint32_t, std::uint32_t>, std::int32_t> kerning;
    std::int32_t lineHeight = 0;
    std::int32_t spaceAdvance = 0;
    std::int32_t base = 0;
    std::int32_t widestAdvance = 0;
};

// A font file: byte 0 unused, u32 description length D at 1, u32 page length P at 5, then the bitmap-font
// description (magic "BMF", version 3, typed blocks) and the page as a PNG.
class FontResource : public Resource {
    DWEN_CLASS_ALLOCATOR(FontResource)

public:
    ~FontResource() override { FontResource::clear(); }

    // Worker thread: 0x80640001 (and the font cleared) for a bad description; otherwise the page's
    // decoding result (the glyphs stay on a PNG failure).
    zund::Result loadFromMemory(const void* bytes, std::uint32_t size) override;
    // Main thread: uploads the page.
    zund::Result finishLoad() override;
    zund::Result unload() override { return clear(); }
    // Empties the maps, zeroes the metrics and releases the page texture (its failure is returned).
    zund::Result clear();

    const FontDescription& description() const { return description_; }
    gfx::Texture& page() { return page_; }

    std::int32_t getLineHeight() const { return description_.lineHeight; }
    std::int32_t getBaselineOffset() const { return description_.base; }
    std::int32_t getSpaceSize() const { return description_.spaceAdvance; }

private:
    zund::Result parseDescription(const std::uint8_t* description, std::uint32_t length);

    FontDescription description_;
    gfx::Texture page_;
};

// Registers the font factory (kind 4, fixed pool of 16).
zund::Result registerFontResourceFactory(zund::Allocator* parentAllocator);

} // namespace dwen
