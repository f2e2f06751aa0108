#include "emulator/video/ScanlineMesh.h"

#include <atomic>

float meshPositions[kMeshVertices * 2];
float meshTexCoords[kMeshVertices * 2];
float meshTexCoordsLinear[kMeshVertices * 2];
float meshScanline[kMeshVertices * 2];
uint16_t meshIndices[kMeshIndexCount];

namespace {

std::atomic<uint32_t> s_buildCount{0};

void setPair(float* array, int32_t vertex, float x, float y) {
    array[vertex * 2] = x;
    array[vertex * 2 + 1] = y;
}

} // namespace

void buildScanlineMesh(int32_t first, int32_t second, int32_t third, int32_t fourth) {
    const float ax = float(first) / 100.0f, ay = float(second) / 100.0f;
    const float cx = float(third) / 100.0f, cy = float(fourth) / 100.0f;
    for (int32_t r = 0; r < kMeshStrips; ++r) {
        const int32_t k = r / 3, j = r % 3;
        const float top = 1.0f - 2.0f * float(r) / float(kMeshStrips);
        const float bottom = 1.0f - 2.0f * float(r + 1) / float(kMeshStrips);
        // Strips 3k and 3k+2 sample lines 2k and 2k+1 at their centres; strip 3k+1 ramps between them so that
        // its two pixel rows land on the centres of both lines.
        const float m = (float(2 * k + (j >> 1)) + 0.5f) / 224.0f;
        const float o = (float(2 * k + ((j + 1) >> 1)) + 0.5f) / 224.0f;
        const float vTop = 1.5f * m - 0.5f * o, vBottom = -0.5f * m + 1.5f * o;
        const float linearTop = float(r) / float(kMeshStrips), linearBottom = float(r + 1) / float(kMeshStrips);
        // Shade blend t: with two output rows a strip the pixel centres get t = 1, 0, 0 for each source line.
        const float tTop = j == 0 ? 1.5f : (j == 1 ? -0.5f : 0.0f);
        const float tBottom = j == 0 ? -0.5f : (j == 1 ? 1.5f : 0.0f);
        const int32_t v = r * 4;
        const float xs[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
        const float us[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        for (int32_t corner = 0; corner < 4; ++corner) {
            const bool isTop = corner < 2;
            const float t = isTop ? tTop : tBottom;
            setPair(meshPositions, v + corner, xs[corner], isTop ? top : bottom);
            setPair(meshTexCoords, v + corner, us[corner], isTop ? vTop : vBottom);
            setPair(meshTexCoordsLinear, v + corner, us[corner], isTop ? linearTop : linearBottom);
            setPair(meshScanline, v + corner, cx + t * (ax - cx), cy + t * (ay - cy));
        }
        const uint16_t base = uint16_t(v);
        const uint16_t strip[6] = {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2),
                                   uint16_t(base + 1), uint16_t(base + 3)};
        for (int32_t i = 0; i < 6; ++i) meshIndices[r * 6 + i] = strip[i];
    }
    s_buildCount.fetch_add(1);
}

uint32_t scanlineMeshBuildCount() {
    return s_buildCount.load();
}
