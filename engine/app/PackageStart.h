#pragma once

#include "base/Result.h"
#include "engine/app/ProjectSettings.h"

#include <cstddef>

namespace dwen {

inline constexpr zund::Result kResultEngineFormatTooOld = 0x80660000;
inline constexpr zund::Result kResultEngineFormatTooNew = 0x80660001;
inline constexpr zund::Result kResultLuaStateExists = 0x8000000c;
inline constexpr std::int32_t kEngineFormat = 9;

// Reads the keys of an init.json text into the settings (0x80000004 when it is not JSON).
zund::Result readInitJson(const char* text, std::size_t length, ProjectSettings& settings);

// Reads init.json, configures localization and the resource root, makes the process's Lua state with the
// base globals, runs the command-line scripts, sets the platform globals and registers the script API.
zund::Result bootApplication(ProjectSettings& settings);

// Loads the strings and the resource database, requests the default scene, gives the loader one pass
// and runs the package's start-up scripts.
zund::Result startProject(ProjectSettings& settings);

} // namespace dwen
