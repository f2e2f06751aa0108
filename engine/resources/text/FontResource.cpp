/*
 * Loads a bitmap font from one memory block. loadFromMemory checks the two lengths in the
 * nine-byte header and passes the description bytes to parseDescription, which fills description_
 * block by block. It then decodes the PNG that follows into page_. finishLoad commits that page
 * after a successful load, and clear, which unload and the destructor also call, empties
 * everything again.
 */
#include "engine/resources/text/FontResource.h"

#include "engine/resources/text/Utf8.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"

#include <algorithm>
#include <cstring>

namespace dwen {

namespace {

constexpr std::uint32_t kFontHeaderSize = 9;
// One type byte followed by a u32 block length; the length does not count these five bytes.
constexpr std::uint32_t kBlockHeaderSize = 5;
// Chars record: u32 id, then seven 16-bit fields (x, y, width, height, x offset, y offset,
// advance); the last two bytes are not read.
constexpr std::uint32_t kCharRecordSize = 20;
constexpr std::uint32_t kKerningRecordSize = 10;

enum BlockType : std::uint8_t { Info = 1, Common = 2, Pages = 3, Chars = 4, KerningPairs = 5 };

std::uint16_t readU16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
// Reads the same bits as signed, so 0xFFFF becomes -1, because offsets and advances can be
// negative.
std::int16_t readI16(const std::uint8_t* bytes) {
    return static_cast<std::int16_t>(readU16(bytes));
}

// Gives value as a share of the line height, clamped to [0, 1]; with line height 32, a y offset of
// 5 gives 0.15625 and a bottom of 5 + 20 gives 0.78125.
float lineFraction(std::int32_t value, std::int32_t lineHeight) {
    // A chars block before the common block has no line height yet: its glyphs get fractions 0.
    if (lineHeight <= 0) {
        return 0.0f;
    }
    return std::clamp(static_cast<float>(value) / static_cast<float>(lineHeight), 0.0f, 1.0f);
}

} // namespace

// Walks the blocks after the four-byte magic and version, applying them in file order, so a later
// chars block overwrites glyphs that share an id and replaces widestAdvance.
zund::Result FontResource::parseDescription(const std::uint8_t* description, std::uint32_t length) {
    if (length < 4 || std::memcmp(description, "BMF", 3) != 0 || description[3] != 3) {
        return kResultBadFont;
    }
    std::uint32_t offset = 4;
    while (offset < length) {
        const std::uint32_t remaining = length - offset;
        if (remaining < kBlockHeaderSize) {
            return kResultBadFont;
        }
        const std::uint8_t type = description[offset];
        const std::uint8_t* cursor = description + offset + 1;
        const std::uint32_t blockLength = readU32LE(cursor);
        // The length is compared with remaining minus the header instead of being added to offset,
        // so a huge length cannot wrap around, and offset stays within length after the step at
        // the loop's end.
        if (blockLength > remaining - kBlockHeaderSize) {
            return kResultBadFont;
        }
        const std::uint8_t* block = cursor;
        switch (type) {
        case Common:
            // Line height is at 0, base at 2 and the page count at 8; the count must be 1 because
            // only one page is decoded.
            if (blockLength < 10) {
                return kResultBadFont;
            }
            description_.lineHeight = readU16(block);
            description_.base = readU16(block + 2);
            if (readU16(block + 8) != 1) {
                return kResultBadFont;
            }
            break;
        case Chars: {
            std::int32_t widest = 0;
            // Trailing bytes that do not fill a whole record are ignored.
            for (std::uint32_t record = 0; record < blockLength / kCharRecordSize; ++record) {
                const std::uint8_t* bytes = block + record * kCharRecordSize;
                const std::uint8_t* idCursor = bytes;
                Glyph glyph;
                // readU32LE moves idCursor forward by four; the other fields are read at fixed
                // offsets from bytes.
                glyph.id = readU32LE(idCursor);
                glyph.x = readU16(bytes + 4);
                glyph.y = readU16(bytes + 6);
                glyph.width = readU16(bytes + 8);
                glyph.height = readU16(bytes + 10);
                glyph.xOffset = readI16(bytes + 12);
                glyph.yOffset = readI16(bytes + 14);
                glyph.xAdvance = readI16(bytes + 16);
                glyph.topFraction = lineFraction(glyph.yOffset, description_.lineHeight);
                glyph.bottomFraction = lineFraction(glyph.yOffset + glyph.height, description_.lineHeight);
                description_.glyphs[glyph.id] = glyph;
                // Id 32 is the space; if a font has no such glyph, spaceAdvance keeps its earlier
                // value, which is 0 after clear.
                if (glyph.id == 32) {
                    description_.spaceAdvance = glyph.xAdvance;
                }
                widest = std::max(widest, glyph.xAdvance);
            }
            description_.widestAdvance = widest;
            break;
        }
        case KerningPairs:
            for (std::uint32_t record = 0; record < blockLength / kKerningRecordSize; ++record) {
                // u32 first, u32 second, i16 amount.
                const std::uint8_t* bytes = block + record * kKerningRecordSize;
                // Each readU32LE call moves bytes forward by four, so first, second and the amount
                // are read from offsets 0, 4 and 8.
                const std::uint32_t first = readU32LE(bytes);
                const std::uint32_t second = readU32LE(bytes);
                description_.kerning[{first, second}] = readI16(bytes);
            }
            break;
        default:
            // Info, pages and any unknown block are skipped by their length.
            break;
        }
        offset += kBlockHeaderSize + blockLength;
    }
    return zund::kResultSuccess;
}

zund::Result FontResource::loadFromMemory(const void* bytes, std::uint32_t size) {
    clear();
    const auto* file = static_cast<const std::uint8_t*>(bytes);
    if (size < kFontHeaderSize) {
        return kResultBadFont;
    }
    const std::uint8_t* cursor = file + 1;
    const std::uint32_t descriptionLength = readU32LE(cursor);
    const std::uint32_t pageLength = readU32LE(cursor);
    // Each length is checked against what is left after the parts before it, and these
    // subtractions cannot underflow once size is at least 9; with size 100 and D 60, P may be at
    // most 31, and any bytes after the page are ignored.
    if (descriptionLength > size - kFontHeaderSize || pageLength > size - kFontHeaderSize - descriptionLength) {
        return kResultBadFont;
    }
    const zund::Result result = parseDescription(file + kFontHeaderSize, descriptionLength);
    if (zund::IsFailure(result)) {
        // Removes what the blocks before the failing one added.
        clear();
        return result;
    }
    return gfx::decodePng(page_, file + kFontHeaderSize + descriptionLength, pageLength);
}

zund::Result FontResource::finishLoad() {
    return page_.commit(false);
}

zund::Result FontResource::clear() {
    description_.glyphs.clear();
    description_.kerning.clear();
    description_.lineHeight = 0;
    description_.spaceAdvance = 0;
    description_.base = 0;
    description_.widestAdvance = 0;
    return page_.release();
}

zund::Result registerFontResourceFactory(zund::Allocator* parentAllocator) {
    constexpr auto kFont = static_cast<std::uint32_t>(ResourceKind::FontResource);
    auto* factory = newFactory<ResourceFactory<Resource, FontResource>>(kFont, parentAllocator,
                                                                        kFontResourcePoolCapacity);
    // A null factory is reported as out of memory; otherwise the registry's result is returned.
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_resourceFactoryRegistry->registerFactory(factory);
}

} // namespace dwen
