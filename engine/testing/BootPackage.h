#pragma once

#include <string>

namespace dwen::testing {

// One root node bound to "WorldNode", without components or children.
inline constexpr const char* kMinimalSceneJson =
    R"({"rootWorldNode": {"id": "root", "scriptType": "WorldNode", "properties": {}, "name": "root",
 "transform": [1, 0, 0, 0, 1, 0], "enabled": true, "zIndex": 0, "category": 0, "visible": true,
 "color": [1, 1, 1, 1], "components": [], "children": []}})";

// Writes a package to `root`: init.json naming the default scene "scene" of `sceneType` (the minimal
// scene for "Scene", "{}" for any other kind), dependencies.json with that one entry, and resources/main
// (scripts have no extension) holding `mainScript` as the only start-up script.
void InstallBootPackage(const std::string& root, const std::string& mainScript,
                        const std::string& sceneType = "Scene");

} // namespace dwen::testing
