/*
 * Starts an application package in two phases. bootApplication reads packageRoot/init.json into
 * ProjectSettings through readInitJson, points localization and the resource manager at
 * resourcesRoot, and creates the Lua state held by g_scriptRunner. It then sets fixed globals,
 * runs command-line scripts, sets platform globals and registers the script API. startProject
 * needs that state and the default-scene id set during boot. It loads strings and
 * dependencies.json, requests the default scene, runs one loader pass and requires the start-up
 * scripts. Both stop at the first nonzero result and leave earlier steps in place.
 */
#include "engine/app/PackageStart.h"

#include "engine/app/files/FileUtils.h"
#include "engine/lua/LuaAllocate.h"
#include "engine/lua/LuaValue.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptApi.h"
#include "engine/lua/ScriptRunner.h"
#include "base/Log.h"
#include "engine/resources/ResourceFailures.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/json/Json.h"
#include "engine/scene/JsonIdentifier.h"
#include "engine/resources/localization/Localization.h"

#include <lua.hpp>

namespace dwen {

namespace {

// A platform code and the Lua global that becomes true when ProjectSettings::platformCode equals
// that code.
struct PlatformGlobal {
    std::int32_t code;
    const char* name;
};

// The codes are distinct, so at most one of these globals is true; the loop sets every other one
// to nil, never to false.
constexpr PlatformGlobal kPlatformGlobals[] = {
    {0x80, "PLATFORM_IS_K7S"},     {0x40, "PLATFORM_IS_ORU_U"},    {0x4, "PLATFORM_IS_WINDOWS"},
    {0xB, "PLATFORM_IS_LINUX"},    {0x1003, "PLATFORM_IS_ANDROID"}, {0x401, "PLATFORM_IS_OSX"},
    {0x201, "PLATFORM_IS_IOS"},
};

// Appends to out without clearing it, so entries from a read that failed part way, or from an
// earlier read, stay. A missing or non-array member returns its error. With dropSlash, "/main"
// becomes "main", while "/" and "" fail with kResultWrongType.
zund::Result readStringArray(json::ValueRef root, const char* name, Vector<String>& out, bool dropSlash) {
    json::ValueRef array;
    std::uint32_t count = 0;
    if (const zund::Result result = json::getMemberArray(root, name, &array, &count); result != 0) {
        return result;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* text = nullptr;
        if (const zund::Result result = json::getArrayElementString(array, i, &text); result != 0) {
            return result;
        }
        if (!dropSlash) {
            out.emplace_back(text);
            continue;
        }
        // A script path loses only its leading "/"; an empty entry names no script.
        const char* name = text[0] == '/' ? text + 1 : text;
        if (name[0] == '\0') {
            return json::kResultWrongType;
        }
        out.emplace_back(name);
    }
    return 0;
}

// A missing or unreadable member leaves out unchanged. This is how the defaults readInitJson puts
// in first survive.
void readOptionalString(json::ValueRef root, const char* name, String& out) {
    // Read into a temporary so a failed read cannot clobber out.
    String value;
    if (json::getMemberStdString(root, name, &value) == 0) {
        out = value;
    }
}

void configureLocalization(const ProjectSettings& settings) {
    // With no localization object, the settings are not applied anywhere.
    if (g_localization == nullptr) {
        return;
    }
    g_localization->virtualPlatformRegion = parseRegionCode(settings.virtualPlatformRegion.c_str());
    // Example: resourcesRoot "res" and localizationRootPath "lang" give "res/lang"; an empty
    // localizationRootPath gives just "res".
    g_localization->rootPath = settings.localizationRootPath.empty()
                                   ? settings.resourcesRoot
                                   : settings.resourcesRoot + "/" + settings.localizationRootPath;
    g_localization->stringFilePath = settings.localizationStringFilePath;
    g_localization->pathFormats = settings.localePathFormats;
    g_localization->setLocale(settings.locale);
}

// A fresh state with the standard libraries and the traceback handler, or null.
lua_State* newLuaState(const ProjectSettings& settings) {
    // ProjectSettings' allocator if set, else lua::allocate; no user data is passed to either.
    lua_State* state = lua_newstate(settings.luaAllocate != nullptr ? settings.luaAllocate : lua::allocate, nullptr);
    if (state == nullptr) {
        return nullptr;
    }
    // Libraries open inside a protected call, so a memory error in luaL_openlibs comes back as an
    // error code instead of reaching the panic handler; the half-built state is then closed.
    lua_pushcfunction(state, [](lua_State* s) -> int {
        luaL_openlibs(s);
        return 0;
    });
    if (lua_pcall(state, 0, 0, 0) != 0) {
        lua_close(state);
        return nullptr;
    }
    lua::takeTracebackHandlerRef(state);
    return state;
}

zund::Result runCommandLineScript(lua_State* state, const CommandLineScript& script) {
    if (!script.isFile) {
        // Inline code is its own chunk name.
        return g_scriptRunner->loadChunk(state, script.code.c_str(), script.code.size(), script.code.c_str());
    }
    Vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    if (const zund::Result result = FileUtils::readWholeFile(script.path.c_str(), bytes, &size); result != 0) {
        return result;
    }
    // Uses the file size, not bytes.size(), which readWholeFile makes one byte larger for a
    // terminating zero.
    return g_scriptRunner->loadChunk(state, reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<std::size_t>(size), script.path.c_str());
}

void reportPackageFileFailure(const String& path, zund::Result code) {
    zund::Log("Package file %s not loaded: %s (%08x)\n", path.c_str(), describeLoadFailure(code), code);
}

} // namespace

// Clears only what readInitJson fills. Roots, locale, platform code, allocator, command-line
// scripts and defaultSceneRequest keep their values.
void ProjectSettings::resetPackageValues() {
    defaultScene = s_emptyIdentifier;
    startupScripts.clear();
    exportTime.clear();
    buildName.clear();
    engineFormat = 0;
    virtualPlatformRegion.clear();
    localizationRootPath.clear();
    localizationStringFilePath.clear();
    localePathFormats.clear();
}

// The required keys are engineFormat, defaultScene, luaScripts, localizationRootPath,
// localizationStringFilePath and localePathFormats; exportTime, buildName and
// virtualPlatformRegion are optional. On failure, keys read before the failing one stay in
// settings.
zund::Result readInitJson(const char* text, std::size_t length, ProjectSettings& settings) {
    json::Document document;
    if (!document.parse(text, length, nullptr)) {
        return zund::kResultInvalidArgument;
    }
    const json::ValueRef root = document.root();
    zund::Result result = json::getMemberInt(root, "engineFormat", &settings.engineFormat);
    if (result != 0) {
        return result;
    }
    // Only kEngineFormat itself is accepted: 8 gives kResultEngineFormatTooOld and 10 gives
    // kResultEngineFormatTooNew.
    if (settings.engineFormat < kEngineFormat) {
        return kResultEngineFormatTooOld;
    }
    if (settings.engineFormat > kEngineFormat) {
        return kResultEngineFormatTooNew;
    }
    if ((result = json::getIdentifierMember(root, "defaultScene", &settings.defaultScene)) != 0) {
        return result;
    }
    if ((result = readStringArray(root, "luaScripts", settings.startupScripts, true)) != 0) {
        return result;
    }
    // Defaults are set before each optional read, so a package without these keys shows "Unknown"
    // and "-".
    settings.exportTime = "Unknown";
    readOptionalString(root, "exportTime", settings.exportTime);
    settings.buildName = "-";
    readOptionalString(root, "buildName", settings.buildName);
    // Cleared first, so a package without this key does not inherit a region from an earlier read.
    settings.virtualPlatformRegion.clear();
    readOptionalString(root, "virtualPlatformRegion", settings.virtualPlatformRegion);
    if ((result = json::getMemberStdString(root, "localizationRootPath", &settings.localizationRootPath)) != 0) {
        return result;
    }
    if ((result = json::getMemberStdString(root, "localizationStringFilePath",
                                           &settings.localizationStringFilePath)) != 0) {
        return result;
    }
    return readStringArray(root, "localePathFormats", settings.localePathFormats, false);
}

zund::Result bootApplication(ProjectSettings& settings) {
    const String initPath = settings.packageRoot + "/init.json";
    Vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    zund::Result result = FileUtils::readWholeFile(initPath.c_str(), bytes, &size);
    if (result == 0) {
        // The parser gets the real size; the extra zero byte is left out.
        result = readInitJson(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(size), settings);
    }
    if (result != 0) {
        reportPackageFileFailure(initPath, result);
        return result;
    }
    // Only the id is set here; startProject makes the actual request.
    settings.defaultSceneRequest.setId(settings.defaultScene);
    configureLocalization(settings);
    if (g_resourceManager != nullptr) {
        g_resourceManager->resourceRoot = settings.resourcesRoot;
    }

    if (g_scriptRunner == nullptr) {
        return zund::kResultGenericFailure;
    }
    // One state per script runner: booting again while the state is still set fails without
    // touching it.
    if (g_scriptRunner->state != nullptr) {
        return kResultLuaStateExists;
    }
    lua_State* state = newLuaState(settings);
    if (state == nullptr) {
        return zund::kResultOutOfMemory;
    }
    // Stored before the rest of the setup, so on a later failure the partly set up state stays in
    // g_scriptRunner.
    g_scriptRunner->state = state;

    lua::setLoaderGlobals(state, g_scriptRunner);
    lua::installResourceHandleClass(state);
    lua_pushboolean(state, 1);
    lua_setglobal(state, "DWEN_FINAL");
    lua_pushboolean(state, 0);
    lua_setglobal(state, "DWEN_DEBUG");
    lua_pushboolean(state, 1);
    lua_setglobal(state, "HOST_PLATFORM_IS_LINUX");
    g_scriptRunner->scriptRoot = FileUtils::cleanupPath(settings.resourcesRoot.c_str());

    // Command-line scripts run before the platform globals and the script API exist. They see only
    // the libraries, loader globals, the resource handle class and the DWEN_ and HOST_ flags.
    for (const CommandLineScript& script : settings.commandLineScripts) {
        if ((result = runCommandLineScript(state, script)) != 0) {
            return result;
        }
    }
    for (const PlatformGlobal& global : kPlatformGlobals) {
        if (global.code == settings.platformCode) {
            lua_pushboolean(state, 1);
        } else {
            lua_pushnil(state);
        }
        lua_setglobal(state, global.name);
    }
    lua::registerScriptApi(state);
    return 0;
}

zund::Result startProject(ProjectSettings& settings) {
    // Strings load only when init.json named a string file.
    if (g_localization != nullptr && !g_localization->stringFilePath.empty()) {
        g_localization->reloadStrings();
    }
    if (g_resourceManager == nullptr || g_scriptRunner == nullptr) {
        return zund::kResultGenericFailure;
    }
    const String databasePath = settings.packageRoot + "/dependencies.json";
    zund::Result result = g_resourceManager->loadDatabase(databasePath.c_str());
    if (result != 0) {
        reportPackageFileFailure(databasePath, result);
        return result;
    }
    // The request object receives whatever the database resolves for the default scene id.
    result = g_resourceManager->requestResource(settings.defaultSceneRequest.id(), &settings.defaultSceneRequest);
    if (result != 0) {
        return result;
    }
    result = g_resourceManager->loadPass();
    if (result != 0) {
        return result;
    }
    // Required in init.json order. Each returned value is released at once, and the first failing
    // script stops the rest.
    for (const String& name : settings.startupScripts) {
        LuaValue value;
        result = g_scriptRunner->requireScript(g_scriptRunner->state, name.c_str(), &value);
        value.release();
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

} // namespace dwen
