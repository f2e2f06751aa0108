#pragma once

#include "engine/scene/ClassAllocator.h"
#include "engine/scene/Containers.h"
#include "engine/scene/VisualComponent.h"

#include <cstdint>

namespace dwen {

class SpriteSheet;

// A grid of sprite-sheet tiles, row-major; each cell the index of a sheet sprite, -1 when empty.
class TilemapComponent final : public VisualComponent {
    DWEN_CLASS_ALLOCATOR(TilemapComponent)

public:
    // The most cells a grid may have (2 bytes each).
    static constexpr std::int64_t kMaxTileCells = 1 << 20;
    // A size no side of which is negative, with at most kMaxTileCells cells.
    static constexpr bool gridSizeAllowed(std::int64_t width, std::int64_t height) {
        return width >= 0 && height >= 0 && width <= kMaxTileCells && height <= kMaxTileCells &&
               (width == 0 || height <= kMaxTileCells / width);
    }

    explicit TilemapComponent(COMPONENT_TYPE kind = COMPONENT_TYPE_TILEMAP) : VisualComponent(kind) {}
    ~TilemapComponent() override;

    BASE_OBJECT_TYPE getType() const override { return BASE_OBJECT_TYPE::TILEMAP; }
    void getSize(float* width, float* height) const override;
    // The local point divided by the tile size on screen names a cell that holds a tile.
    bool containsPoint(float x, float y) const override;

    // Counted.
    void setSpriteSheet(SpriteSheet* sheet);
    // New grid of -1 keeping the cells both grids share; a negative size or more than kMaxTileCells cells
    // keeps the grid.
    void setTileGridSize(std::int32_t width, std::int32_t height);
    void setTileSize(float width, float height);
    void setTextureTileSize(float width, float height);
    // Nothing outside the grid.
    void setTile(std::int32_t column, std::int32_t row, std::int16_t index);
    std::int16_t tile(std::int32_t column, std::int32_t row) const;

    SpriteSheet* spriteSheet() const { return sheet_; }
    std::int32_t gridWidth() const { return gridWidth_; }
    std::int32_t gridHeight() const { return gridHeight_; }
    float tileWidth() const { return tileWidth_; }
    float tileHeight() const { return tileHeight_; }
    float textureTileWidth() const { return textureTileWidth_; }
    float textureTileHeight() const { return textureTileHeight_; }
    const Vector<std::int16_t>& tiles() const { return tiles_; }

private:
    // Row-major; only for a cell inside the grid.
    std::size_t cellIndex(std::int32_t column, std::int32_t row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(gridWidth_) +
               static_cast<std::size_t>(column);
    }

    SpriteSheet* sheet_ = nullptr;
    float tileWidth_ = 0.0f;
    float tileHeight_ = 0.0f;
    float textureTileWidth_ = 0.0f;
    float textureTileHeight_ = 0.0f;
    std::int32_t gridWidth_ = 0;
    std::int32_t gridHeight_ = 0;
    Vector<std::int16_t> tiles_;
};

} // namespace dwen
