/*
 * Keeps a row-major grid of 16-bit sprite indices with a tile size on screen. Hit tests map a
 * world point to a cell and count only cells holding a tile. Resizing copies the shared corner of
 * the old grid into a new one.
 */
#include "engine/scene/TilemapComponent.h"

#include "engine/resources/SpriteResources.h"

#include <algorithm>
#include <cmath>

namespace dwen {

TilemapComponent::~TilemapComponent() {
    Resource::release(sheet_);
}

void TilemapComponent::getSize(float* width, float* height) const {
    *width = static_cast<float>(gridWidth_) * tileWidth_;
    *height = static_cast<float>(gridHeight_) * tileHeight_;
}

bool TilemapComponent::containsPoint(float x, float y) const {
    // Tile sizes must be positive before they divide; the negated comparison also rejects NaN.
    if (!toLocal(&x, &y) || !(tileWidth_ > 0.0f) || !(tileHeight_ > 0.0f)) {
        return false;
    }
    // With tileWidth 16, x 40 falls in column 2; x -1 floors to -1 and misses.
    const float column = std::floor(x / tileWidth_);
    const float row = std::floor(y / tileHeight_);
    if (!(column >= 0.0f && column < static_cast<float>(gridWidth_) && row >= 0.0f &&
          row < static_cast<float>(gridHeight_))) {
        return false;
    }
    return tile(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)) != -1;
}

void TilemapComponent::setSpriteSheet(SpriteSheet* sheet) {
    if (sheet == sheet_) {
        return;
    }
    Resource::addRef(sheet);
    Resource::release(sheet_);
    sheet_ = sheet;
}

void TilemapComponent::setTileGridSize(std::int32_t width, std::int32_t height) {
    if (!gridSizeAllowed(width, height)) {
        return;
    }
    const auto newWidth = static_cast<std::size_t>(width);
    const auto oldWidth = static_cast<std::size_t>(gridWidth_);
    // Resizing a 3 x 2 grid to 2 x 4 copies rows 0-1 and columns 0-1: old cell (1, 1) at 1 * 3 + 1
    // = 4 goes to 1 * 2 + 1 = 3, and every new cell starts at -1.
    Vector<std::int16_t> tiles(newWidth * static_cast<std::size_t>(height), -1);
    const auto rows = static_cast<std::size_t>(std::min(height, gridHeight_));
    const auto columns = static_cast<std::size_t>(std::min(width, gridWidth_));
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            tiles[r * newWidth + c] = tiles_[r * oldWidth + c];
        }
    }
    tiles_ = std::move(tiles);
    gridWidth_ = width;
    gridHeight_ = height;
}

void TilemapComponent::setTileSize(float width, float height) {
    tileWidth_ = width;
    tileHeight_ = height;
}

void TilemapComponent::setTextureTileSize(float width, float height) {
    textureTileWidth_ = width;
    textureTileHeight_ = height;
}

void TilemapComponent::setTile(std::int32_t column, std::int32_t row, std::int16_t index) {
    if (column >= 0 && column < gridWidth_ && row >= 0 && row < gridHeight_) {
        tiles_[cellIndex(column, row)] = index;
    }
}

std::int16_t TilemapComponent::tile(std::int32_t column, std::int32_t row) const {
    if (column < 0 || column >= gridWidth_ || row < 0 || row >= gridHeight_) {
        // Outside the grid reads as -1, the same as an empty cell.
        return -1;
    }
    return tiles_[cellIndex(column, row)];
}

} // namespace dwen
