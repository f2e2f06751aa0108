#pragma once

#include <string>

namespace dwen::testing {

// Writes a package to `root`: init.json naming the default scene "scene" of `sceneType` (a raw resource
// by default, as the program's tests have no scene kind), dependencies.json with that one entry, and
// resources/main (scripts have no extension) holding `mainScript` as the only start-up script.
void InstallBootPackage(const std::string& root, const std::string& mainScript,
                        const std::string& sceneType = "RawResource");

} // namespace dwen::testing
