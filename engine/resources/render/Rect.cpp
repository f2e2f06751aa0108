/*
 * Computes the axis-aligned bounds of four points by starting at the first corner and widening
 * with min and max; e.g. corners (0,0), (2,1), (1,3), (-1,2) give minX -1, minY 0, maxX 2, maxY 3.
 */
#include "engine/resources/render/Rect.h"

#include <algorithm>

namespace dwen {

Rect computeBoundingRect(const Point (&corners)[4]) {
    Rect rect{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Point& p : corners) {
        rect.minX = std::min(rect.minX, p.x);
        rect.minY = std::min(rect.minY, p.y);
        rect.maxX = std::max(rect.maxX, p.x);
        rect.maxY = std::max(rect.maxY, p.y);
    }
    return rect;
}

} // namespace dwen
