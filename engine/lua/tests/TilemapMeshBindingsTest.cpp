/*
 * Exercises the Lua bindings of TilemapComponent and MeshComponent, plus the create and
 * class-table behaviour shared by the component classes. The tilemap test checks grid, tile and
 * total sizes, that resizing keeps placed tiles, and which sizes are refused. The mesh test feeds
 * setTriangles flat number arrays of 8 numbers per vertex, both hand-built and from meshArray,
 * then checks the triangle count, vertex count and bounds. The last two tests check that create
 * uses a table argument as the metatable, and how many functions each class table holds directly.
 */
#include "engine/lua/tests/ComponentBindingsFixture.h"
#include "engine/scene/MeshComponent.h"
#include "engine/scene/TilemapComponent.h"

#include <limits>
#include <string>

namespace dwen {
namespace {

using TilemapMeshBindings = testing::ComponentBindingsTest;

// A Lua array of `vertices` vertices whose x runs from x0 to x1 and y from y0 to y1 (first and last
// vertex at the corners), other numbers 1.
std::string meshArray(int vertices, double x0, double x1, double y0, double y1) {
    // Each vertex takes 8 numbers: x, y and six 1s. f = k / max(1, n - 1) runs from 0 to 1, and
    // the max keeps a single vertex from dividing by zero. For example, meshArray(3, -20, 20, -5,
    // 15) gives x values -20, 0, 20 and y values -5, 5, 15.
    return "(function() local t = {} for k = 0, " + std::to_string(vertices - 1) +
           " do local f = k / math.max(1, " + std::to_string(vertices - 1) +
           ") t[#t + 1] = " + std::to_string(x0) + " + f * (" + std::to_string(x1 - x0) +
           ") t[#t + 1] = " + std::to_string(y0) + " + f * (" + std::to_string(y1 - y0) +
           ") for i = 1, 6 do t[#t + 1] = 1 end end return t end)()";
}

TEST_F(TilemapMeshBindings, TilemapGridAndTileSizes) {
    TilemapComponent* tilemap = made<TilemapComponent>("m = TilemapComponent.create() return m");
    ASSERT_NE(tilemap, nullptr);
    expectValues({
        {"getmetatable(m) == TilemapComponent", "true"},
        {"table.concat({m:getTileGridSize()}, ' ')", "0 0"},
        {"table.concat({m:getTileSizeScreen()}, ' ')", "0 0"},
    });
    // The grid and tile sizes are set first, so the total size read below can be derived from
    // them.
    EXPECT_EQ(run("m:setTileGridSize(4, 3) m:setTileSizeScreen(16, 8) m:setTileSizeTexture(32, 16)"), "");
    expectValues({
        {"table.concat({m:getTileGridSize()}, ' ')", "4 3"},
        {"table.concat({m:getTileSizeScreen()}, ' ')", "16 8"},
        {"table.concat({m:getTileSizeTexture()}, ' ')", "32 16"},
        {"table.concat({m:getSize()}, ' ')", "64 24"},
    });
    tilemap->setTile(3, 2, 7);
    tilemap->setTile(0, 1, 2);
    // Growing the grid keeps each tile at its column and row. The new cells read -1.
    EXPECT_EQ(run("m:setTileGridSize(5, 4)"), "");
    EXPECT_EQ(tilemap->tile(3, 2), 7);
    EXPECT_EQ(tilemap->tile(0, 1), 2);
    EXPECT_EQ(tilemap->tile(4, 2), -1);
    EXPECT_EQ(tilemap->tile(3, 3), -1);

    // Refused sizes keep the grid.
    expectErrors({
        {"m:setTileGridSize(-1, 3)", "bad argument #1 to 'setTileGridSize' (negative grid size)"},
        {"TilemapComponent.setTileGridSize(m, 3, -1)",
         "bad argument #3 to 'setTileGridSize' (negative grid size)"},
        {"m:setTileGridSize(2048, 1024)", "too many cells"},
        {"m:setTileGridSize(1, 4294967296)", "too many cells"},
        {"m:setTileGridSize('a', 1)", "(number expected, got string)"},
        {"m:setTileSizeScreen(16)", "Wrong number of parameters! Got 2, expected 3."},
        {"TilemapComponent.getTileGridSize(nil)", "Lua object pointer is NULL!"},
    });
    // Every refused call above left the 5 by 4 grid and its tiles in place.
    EXPECT_EQ(value("table.concat({m:getTileGridSize()}, ' ')"), "5 4");
    EXPECT_EQ(tilemap->tile(3, 2), 7);
    // 1024 * 1024 = 1048576 cells is accepted, while 2048 * 1024 was refused as too many.
    EXPECT_EQ(run("m:setTileGridSize(1024, 1024)"), ""); // the largest grid
    EXPECT_EQ(run("m:setTileGridSize(0, 0)"), "");
}

TEST_F(TilemapMeshBindings, MeshTriangleCountsAndBounds) {
    MeshComponent* mesh = made<MeshComponent>("mesh = MeshComponent.create() return mesh");
    ASSERT_NE(mesh, nullptr);
    struct Counts {
        int numbers;
        int triangles;
        int vertices;
    };
    // Lengths that are no whole number of vertices, or too many, keep the triangle count and draw nothing.
    const Counts counts[] = {{24, 1, 3},      {32, 1, 4}, {12288, 512, 1536},
                             {12296, 512, 0}, {48, 2, 6}, {7, 2, 0}};
    for (const Counts& row : counts) {
        // Fills t[1..n] with i % 8, so lengths are exact and every value is a number.
        const std::string code = "local t = {} for i = 1, " + std::to_string(row.numbers) +
                                 " do t[i] = i % 8 end mesh:setTriangles(t)";
        // Streaming row.numbers identifies the failing row.
        EXPECT_EQ(run(code.c_str()), "") << row.numbers;
        EXPECT_EQ(value("mesh:getTrianglesCount()"), std::to_string(row.triangles)) << row.numbers;
        EXPECT_EQ(mesh->vertexCount(), row.vertices) << row.numbers;
    }

    EXPECT_EQ(run(("mesh:setTriangles(" + meshArray(3, -20, 20, -5, 15) + ")").c_str()), "");
    // The three vertices span -20..20 in x and -5..15 in y, giving 40 by 20.
    EXPECT_EQ(value("table.concat({mesh:getSize()}, ' ')"), "40 20");
    // All x below 0: the highest x stays at the smallest normal float.
    EXPECT_EQ(run(("mesh:setTriangles(" + meshArray(6, -30.5, -10, 2, 9.75) + ")").c_str()), "");
    EXPECT_EQ(value("table.concat({mesh:getSize()}, ' ')"), "30 11");
    // The exact comparison pins the starting value of the maximum, which no vertex exceeds here.
    EXPECT_EQ(mesh->maxX(), std::numeric_limits<float>::min());
    // Elements that are not numbers count as 0, read without metamethods.
    EXPECT_EQ(run("local t = setmetatable({}, {__index = function() return 5 end}) "
                  "for i = 1, 24 do t[i] = 3 end t[1] = 'x' t[9] = -4 t[17] = {} mesh:setTriangles(t)"),
              "");
    // The first element, 'x', is read as 0. Slots 1..24 are all set, so the __index function
    // returning 5 is never consulted.
    EXPECT_FLOAT_EQ(mesh->vertices()[0], 0.0f);
    EXPECT_EQ(value("table.concat({mesh:getSize()}, ' ')"), "4 6");
    // No vertices: no size.
    EXPECT_EQ(run("mesh:setTriangles({})"), "");
    // An empty table resets both the triangle count and the size to zero.
    EXPECT_EQ(value("mesh:getTrianglesCount() .. ' ' .. table.concat({mesh:getSize()}, ' ')"), "0 0 0");

    EXPECT_EQ(run("mesh:setTexture(t)"), "");
    EXPECT_EQ(value("mesh:getTexture() == t"), "true");
    expectErrors({
        {"mesh:setTriangles('abcdefgh')", "bad argument #1 to 'setTriangles' (table expected, got string)"},
        {"mesh:setTriangles(nil)", "table expected"},
        {"mesh:setTexture(one)",
         "invalid resource type, expected 1 (TextureResource), got 6 (SpriteAnimationResource)"},
        {"mesh:setTexture(unloaded)", "resource (Resource) is not loaded"},
        {"mesh:getTrianglesCount(1)", "Wrong number of parameters! Got 2, expected 1."},
        {"MeshComponent.getTrianglesCount(nil)", "Lua object pointer is NULL!"},
    });
    // The refused setTexture calls kept the texture set earlier.
    EXPECT_EQ(value("mesh:getTexture() == t"), "true");
    // The refused calls also kept the triangle count from the empty table.
    EXPECT_EQ(value("mesh:getTrianglesCount()"), "0");
}

TEST_F(TilemapMeshBindings, ScriptComponentCreate) {
    // A non-table argument to create gives nil. A table argument becomes the new object's
    // metatable, whether or not it inherits from the class.
    expectValues({
        {"ScriptComponent.create(true)", "nil"},
        {"ScriptComponent.create():getTypeName()", "ScriptComponent"},
        {"(function() local B = setmetatable({}, ScriptComponent) B.__index = B "
         "local c = ScriptComponent.create(B) return getmetatable(c) == B and c:getNode() == nil end)()",
         "true"},
        {"(function() local K = {} return getmetatable(MeshComponent.create(K)) == K end)()", "true"},
        {"TilemapComponent.create(0)", "nil"},
    });
}

// The classes carry their own functions (inherited ones come from VisualComponent and Component).
TEST_F(TilemapMeshBindings, ClassFunctionCounts) {
    // pairs walks only the table's own keys, not its metatable's __index, so the counts cover
    // functions defined directly on each class.
    ASSERT_EQ(run("function countFunctions(class) local n = 0 "
                  "for _, v in pairs(class) do if type(v) == 'function' then n = n + 1 end end return n end"),
              "");
    expectValues({
        {"countFunctions(SpriteComponent)", "11"},
        {"countFunctions(AnimatedSpriteComponent)", "16"},
        {"countFunctions(TextureComponent)", "18"},
        {"countFunctions(TilemapComponent)", "7"},
        {"countFunctions(MeshComponent)", "5"},
        {"countFunctions(ScriptComponent)", "1"},
    });
}

} // namespace
} // namespace dwen
