/*
 * Tests package boot on a FrameworkTest fixture. readInitJson is checked directly on JSON text,
 * for its result codes and the ProjectSettings it fills. bootApplication and startProject are then
 * run on files written under the fixture's root. bootApplication reads init.json, sets up
 * localization and the resource root and runs the command-line scripts in a Lua state;
 * startProject then runs the package's start-up scripts and requests the default scene. A second
 * boot while a state is still open fails, so tests that boot twice close the state in between. Lua
 * globals are read back as strings through the fixture's global helper.
 */
#include "engine/app/DwenPlayer.h"
#include "engine/app/tests/FrameworkFixture.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/localization/Localization.h"

#include <fstream>

namespace dwen {
namespace {

using testing::FrameworkTest;

// Adds file writing under the fixture's root and a way to queue inline Lua code as command-line
// scripts in the fixture's settings.
class PackageBoot : public FrameworkTest {
protected:
    void writeFile(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = std::filesystem::path(root) / relative;
        // Parent directories are made first, so a nested path such as "resources/a" can be written
        // into an empty root.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void writeInit(const std::string& json) { writeFile("init.json", json); }
    void installPackage(const std::string& mainScript) {
        // Writes a whole boot package with mainScript as its start-up script; a later writeFile of
        // init.json replaces that package's init.json.
        testing::InstallBootPackage(root, mainScript, "Scene");
    }
    void addCodeScript(const char* code) {
        CommandLineScript script;
        script.code = code;
        // Scripts are appended, and bootApplication runs them in the order they were added.
        settings.commandLineScripts.push_back(script);
    }
};

// A JSON fragment without braces; initWith places it after luaScripts and closes the object.
constexpr const char* kTail = R"("localizationRootPath": "", "localizationStringFilePath": "s.json", "localePathFormats": [])";

// For example, initWith("8") gives {"engineFormat": 8, "defaultScene": "scene", "luaScripts":
// ["/main", "/ui/menu"], followed by kTail and the closing brace.
std::string initWith(const std::string& format, const std::string& rest = kTail) {
    return R"({"engineFormat": )" + format + R"(, "defaultScene": "scene", "luaScripts": ["/main", "/ui/menu"], )" +
           rest + "}";
}

TEST_F(PackageBoot, InitJsonKeysAndCodes) {
    struct Case {
        std::string text;
        zund::Result expected;
    };
    // Formats 8 and -3 give 0x80660000 and 10 gives 0x80660001. A value of the wrong type, a
    // fraction, an empty script path or a non-string entry gives 0x8064000e. A missing key gives
    // 0x8064000d. Text that is not JSON gives 0x80000004.
    const Case cases[] = {
        {initWith("8"), 0x80660000},
        {initWith("-3"), 0x80660000},
        {initWith("10"), 0x80660001},
        {initWith("9.5"), 0x8064000e},
        {initWith("\"9\""), 0x8064000e},
        {initWith("9"), 0},
        {initWith("9", R"("localizationRootPath": "", "localizationStringFilePath": "s")"), 0x8064000d},
        {initWith("9", R"("localizationRootPath": "", "localizationStringFilePath": "s", "localePathFormats": [3])"),
         0x8064000e},
        {R"({"engineFormat": 9, "defaultScene": "scene", "luaScripts": ["/main", ""], )" + std::string(kTail) + "}",
         0x8064000e},
        {R"({"engineFormat": 9, "defaultScene": "scene", "luaScripts": ["/main", 4], )" + std::string(kTail) + "}",
         0x8064000e},
        {R"({"engineFormat": 9, "luaScripts": [], )" + std::string(kTail) + "}", 0x8064000d},
        {"engineFormat = 9", 0x80000004},
    };
    for (const Case& c : cases) {
        // A fresh ProjectSettings for each case, so nothing one case reads carries into the next.
        ProjectSettings read;
        EXPECT_EQ(readInitJson(c.text.data(), c.text.size(), read), c.expected) << c.text;
    }
}

TEST_F(PackageBoot, InitJsonFillsTheSettings) {
    const std::string text = R"({"engineFormat": 9, "defaultScene": "scene", "luaScripts": ["/main", "/ui/menu", "x"],
        "buildName": 12, "virtualPlatformRegion": "FRA", "localizationRootPath": "text",
        "localizationStringFilePath": "s.json", "localePathFormats": ["<LANGUAGE>_<COUNTRY>", "<LANGUAGE>"]})";
    ProjectSettings read;
    ASSERT_EQ(readInitJson(text.data(), text.size(), read), 0u);
    EXPECT_STREQ(read.defaultScene.getString(), "scene");
    ASSERT_EQ(read.startupScripts.size(), 3u);
    EXPECT_EQ(read.startupScripts[0], "main");
    EXPECT_EQ(read.startupScripts[1], "ui/menu");
    EXPECT_EQ(read.startupScripts[2], "x"); // only a leading "/" is dropped
    // The numeric buildName is not taken, so the field reads "-"; exportTime, absent from the
    // text, reads "Unknown".
    EXPECT_EQ(read.buildName, "-");
    EXPECT_EQ(read.exportTime, "Unknown");
    EXPECT_EQ(read.virtualPlatformRegion, "FRA");
    ASSERT_EQ(read.localePathFormats.size(), 2u);
    EXPECT_EQ(read.localePathFormats[0], "<LANGUAGE>_<COUNTRY>");
}

TEST_F(PackageBoot, BootConfiguresLocalizationAndTheResourceRoot) {
    writeInit(R"({"engineFormat": 9, "defaultScene": "scene", "luaScripts": [], "virtualPlatformRegion": "FRA",
        "localizationRootPath": "text", "localizationStringFilePath": "s.json", "localePathFormats": []})");
    ASSERT_EQ(bootApplication(settings), 0u);
    // The localization root is the resources root joined with "/" and the localizationRootPath
    // "text".
    EXPECT_EQ(g_localization->rootPath, settings.resourcesRoot + "/text");
    // The "FRA" region from init.json leaves the localization's region at 0.
    EXPECT_EQ(g_localization->virtualPlatformRegion, 0);
    EXPECT_EQ(g_resourceManager->resourceRoot, settings.resourcesRoot);
    EXPECT_STREQ(settings.defaultSceneRequest.id().getString(), "scene");
}

TEST_F(PackageBoot, EmptyLocalizationRootIsTheResourcesRoot) {
    writeInit(initWith("9"));
    ASSERT_EQ(bootApplication(settings), 0u);
    // An empty localizationRootPath yields the resources root itself, with no trailing "/".
    EXPECT_EQ(g_localization->rootPath, settings.resourcesRoot);
}

TEST_F(PackageBoot, MissingOrBrokenInitFails) {
    // With no init.json, boot fails and leaves no Lua state; the broken text then fails with the
    // same code readInitJson gives for non-JSON.
    EXPECT_TRUE(zund::IsFailure(bootApplication(settings)));
    EXPECT_EQ(state(), nullptr);
    writeInit("{ nope");
    EXPECT_EQ(bootApplication(settings), 0x80000004u);
    EXPECT_EQ(state(), nullptr);
}

TEST_F(PackageBoot, CommandLineScriptsRunInOrderBeforeTheStartupScripts) {
    installPackage("seen_b = b");
    addCodeScript("a = 1");
    addCodeScript("b = a + 1");
    ASSERT_EQ(bootApplication(settings), 0u);
    ASSERT_EQ(startProject(settings), 0u);
    EXPECT_EQ(global("seen_b"), "2");
}

TEST_F(PackageBoot, ScriptFilesRunFromTheirPath) {
    installPackage("");
    writeFile("data.lua", "from_file = 'yes'");
    CommandLineScript script;
    script.isFile = true;
    script.path = (root + "/data.lua").c_str();
    settings.commandLineScripts.push_back(script);
    ASSERT_EQ(bootApplication(settings), 0u);
    EXPECT_EQ(global("from_file"), "yes");

    // A missing file fails the bootstrap with the reader's code.
    settings.commandLineScripts.back().path = (root + "/absent.lua").c_str();
    // The first boot's state must be closed, or the second boot would fail with 0x8000000c for
    // that reason instead of for the missing file.
    g_scriptRunner->closeState();
    EXPECT_TRUE(zund::IsFailure(bootApplication(settings)));
}

TEST_F(PackageBoot, EngineFunctionsDoNotExistForCommandLineScripts) {
    installPackage("");
    addCodeScript("Object.getType(nil)");
    addCodeScript("never = true");
    // Object is not yet registered while command-line scripts run, so the first script errors with
    // 0x80870003 and the second never runs.
    EXPECT_EQ(bootApplication(settings), 0x80870003u);
    EXPECT_EQ(global("never"), "nil");
}

TEST_F(PackageBoot, BaseAndPlatformGlobals) {
    installPackage("");
    ASSERT_EQ(bootApplication(settings), 0u);
    EXPECT_EQ(global("PLATFORM_IS_LINUX"), "nil");
    EXPECT_EQ(global("HOST_PLATFORM_IS_LINUX"), "true");
    EXPECT_EQ(global("DWEN_FINAL"), "true");
    EXPECT_EQ(global("DWEN_DEBUG"), "false");
    EXPECT_EQ(global("type(ResourceHandle.link)"), "function");
    EXPECT_EQ(global("type(require)"), "function");
    EXPECT_EQ(global("type(GetLastLuaError)"), "function");
    EXPECT_EQ(global("type(Object)"), "table"); // the script API is registered last

    // A second boot while the first boot's state is still open fails with this code.
    EXPECT_EQ(bootApplication(settings), 0x8000000cu);

    g_scriptRunner->closeState();
    // With platform code 0xB, PLATFORM_IS_LINUX is set; under the default code it stayed nil while
    // HOST_PLATFORM_IS_LINUX was true.
    settings.platformCode = 0xB;
    ASSERT_EQ(bootApplication(settings), 0u);
    EXPECT_EQ(global("PLATFORM_IS_LINUX"), "true");
    EXPECT_EQ(global("PLATFORM_IS_K7S"), "nil");
}

TEST_F(PackageBoot, DwenPlayerTable) {
    installPackage("");
    ASSERT_EQ(bootApplication(settings), 0u);
    dwenplayer::DwenPlayer player(nullptr);
    // Binds the DwenPlayer table to this player, so the later change to lastLoadResult shows
    // through hasLoadError.
    dwenplayer::setApplicationGlobals(state(), &player);
    EXPECT_EQ(global("DwenPlayer.getLastLoadResult()"), "0");
    EXPECT_EQ(global("DwenPlayer.hasLoadError()"), "false");
    EXPECT_EQ(global("PLATFORM_IS_SIMULATED"), "true");
    for (const char* call : {"DwenPlayer.getLastLoadResult(1)", "DwenPlayer.hasLoadError(1)"}) {
        // pcall catches the argument-count error, so its message is left as the chunk's result on
        // top of the stack.
        const std::string chunk = std::string("local ok, e = pcall(function() return ") + call + " end) return e";
        ASSERT_EQ(luaL_dostring(state(), chunk.c_str()), 0);
        EXPECT_NE(std::string(lua_tostring(state(), -1)).find("Wrong number of parameters! Got 1, expected 0."),
                  std::string::npos)
            << call;
        lua_pop(state(), 1);
    }
    // A non-zero result turns hasLoadError true, where 0 gave false.
    player.lastLoadResult = 0x80000004;
    EXPECT_EQ(global("DwenPlayer.hasLoadError()"), "true");
}

TEST_F(PackageBoot, MissingStringFileStillStarts) {
    installPackage("started = true");
    ASSERT_EQ(bootApplication(settings), 0u);
    ASSERT_EQ(startProject(settings), 0u);
    EXPECT_EQ(global("started"), "true");
    EXPECT_NE(settings.defaultSceneRequest.get(), nullptr);
}

TEST_F(PackageBoot, DefaultSceneNotInTheDatabase) {
    installPackage("started = true");
    writeFile("init.json", R"({"engineFormat": 9, "defaultScene": "other", "luaScripts": ["/main"], )" +
                               std::string(kTail) + "}");
    ASSERT_EQ(bootApplication(settings), 0u);
    // startProject fails before any start-up script runs, so "started" stays nil.
    EXPECT_EQ(startProject(settings), 0x80650008u);
    EXPECT_EQ(global("started"), "nil");
}

TEST_F(PackageBoot, FailingStartupScriptStopsTheLaterOnes) {
    installPackage("");
    writeFile("init.json", R"({"engineFormat": 9, "defaultScene": "scene", "luaScripts": ["/a", "/b", "/c"], )" +
                               std::string(kTail) + "}");
    writeFile("resources/a", "ran_a = true");
    writeFile("resources/b", "error('b fails')");
    writeFile("resources/c", "ran_c = true");
    ASSERT_EQ(bootApplication(settings), 0u);
    // The error in script b surfaces as 0x80870003 and stops the list: a ran, c never did.
    EXPECT_EQ(startProject(settings), 0x80870003u);
    EXPECT_EQ(global("ran_a"), "true");
    EXPECT_EQ(global("ran_c"), "nil");
}

} // namespace
} // namespace dwen
