#pragma once

#include "engine/resources/Resource.h"
#include "engine/resources/ResourceHandle.h"
#include "engine/resources/localization/Localization.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"

#include <lua.hpp>

#include <cstdint>

namespace dwen {

// A script given on the command line: code (--script) or a file path (--script-file).
struct CommandLineScript {
    bool isFile = false;
    String code;
    String path;
};

// What the application package starts from: filled by the application (roots, locale, platform code,
// command-line scripts) and by init.json.
struct ProjectSettings {
    String resourcesRoot;
    String packageRoot;
    Identifier defaultScene;
    Vector<String> startupScripts;
    String exportTime;
    String buildName;
    std::int32_t engineFormat = 0;
    String virtualPlatformRegion;
    String localizationRootPath;
    String localizationStringFilePath;
    Vector<String> localePathFormats;
    Locale locale;
    std::int32_t platformCode = 0;
    // Null selects the engine's allocator over the global allocator.
    lua_Alloc luaAllocate = nullptr;
    Vector<CommandLineScript> commandLineScripts;
    // The scene kind lands later; the request holds whatever object the database gives.
    ResourceHandle<Resource> defaultSceneRequest;

    // Back to what init.json had not filled yet.
    void resetPackageValues();
};

} // namespace dwen
