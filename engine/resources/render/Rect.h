#pragma once

namespace dwen {

// An axis-aligned rectangle, y up.
struct Rect {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;

    // Touching rectangles intersect.
    static bool intersects(const Rect& a, const Rect& b) {
        return !(a.minX > b.maxX || a.minY > b.maxY || a.maxX < b.minX || a.maxY < b.minY);
    }
};

struct Point {
    float x;
    float y;
};

// The bounds of four corner points.
Rect computeBoundingRect(const Point (&corners)[4]);

} // namespace dwen
