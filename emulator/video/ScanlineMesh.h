#pragma once
// The fixed mesh the GL path draws the game picture through: 336 horizontal strips whose vertex
// attributes give three output rows per source line, line-centred or linear texture coordinates and the
// per-row scanline shade.

#include <cstdint>

constexpr int32_t kMeshStrips = 336;
constexpr int32_t kMeshVertices = kMeshStrips * 4;
constexpr int32_t kMeshIndexCount = kMeshStrips * 6;   // 2,016

extern float meshPositions[kMeshVertices * 2];
extern float meshTexCoords[kMeshVertices * 2];         // line-centred
extern float meshTexCoordsLinear[kMeshVertices * 2];
extern float meshScanline[kMeshVertices * 2];
extern uint16_t meshIndices[kMeshIndexCount];

// Fills the five arrays; the parameters are the scanline weights in hundredths (A = first, second;
// C = third, fourth).
void buildScanlineMesh(int32_t first, int32_t second, int32_t third, int32_t fourth);

// How many times the mesh was built (tests check that a rebuild request is served once).
uint32_t scanlineMeshBuildCount();
