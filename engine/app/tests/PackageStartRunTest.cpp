/*
 * Runs the player through RunMain on a boot package written to a temporary directory, with a Lua
 * data file passed by --script-file, and the package's start-up script writes some globals into
 * the file named by DWEN_TEST_OUTPUT. The per-frame callback records whether the sprite batcher's
 * three shader programs are linked and whether the default scene is the world root's first child,
 * then asks to quit on the first frame. After the run the test reads the written text and removes
 * the directory. It then checks the text, the recorded flags, and that the batcher global is null
 * once the run has ended.
 */
#include "engine/app/DwenPlayer.h"
#include "engine/app/FrameworkApplication.h"
#include "engine/app/tests/FrameworkFixture.h"
#include "engine/testing/BootPackage.h"
#include "engine/testing/MainRunner.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dwen {
namespace {

// The data file the master control process hands over runs before the package's start-up script, which
// sees its globals and the application's.
TEST(PackageStart, MenuDataFile) {
    // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable array rather than
    // a string literal.
    char pattern[] = "/tmp/dwen-menu-package-XXXXXX";
    const std::string package = mkdtemp(pattern);
    const std::string output = package + "/out.txt";
    testing::InstallBootPackage(package, R"(local f = io.open(os.getenv("DWEN_TEST_OUTPUT"), "w")
f:write(tostring(DwenPlayer.getLastLoadResult()) .. tostring(PLATFORM_IS_SIMULATED) .. START_TRANSITION_FD ..
        titles_list.AB_12.game_code)
f:close()
)",
                                "Scene");
    const std::string dataFile = std::filesystem::absolute(TEST_SOURCE_ROOT "/mcp/tests/fixtures/menu_data.lua").string();
    ::setenv("DWEN_TEST_OUTPUT", output.c_str(), 1);
    int frames = 0;
    bool programsLinked = false;
    bool sceneInWorld = false;
    const auto run = testing::RunMain({"--bootapp=" + package, "--script-file=" + dataFile},
                                      [&](Application& application) {
                                          // These checks run on every frame, but the quit is
                                          // pushed on frame one, so the flags keep what the last
                                          // callback before exit saw.
                                          const gfx::SpriteBatcher* batcher = gfx::g_spriteBatcher;
                                          programsLinked = batcher != nullptr &&
                                                           batcher->spriteProgram.program != gfx::kNoGlName &&
                                                           batcher->tilemapProgram.program != gfx::kNoGlName &&
                                                           batcher->meshProgram.program != gfx::kNoGlName;
                                          const WorldNode* scene = g_world->root.firstChild();
                                          sceneInWorld = scene != nullptr && scene->isInWorld() &&
                                                         std::string(scene->name().getString()) == "root" &&
                                                         static_cast<dwenplayer::DwenPlayer&>(application).packageLoaded == 1;
                                          if (++frames == 1) {
                                              testing::PushQuit();
                                          }
                                      });
    ::unsetenv("DWEN_TEST_OUTPUT");
    std::stringstream written;
    written << std::ifstream(output).rdbuf();
    std::filesystem::remove_all(package);

    EXPECT_EQ(run.status, 0) << run.output;
    // The text joins the last load result 0, PLATFORM_IS_SIMULATED true, then START_TRANSITION_FD
    // and titles_list.AB_12.game_code, giving "6AB-12"; the script can read titles_list only
    // because the data file ran first.
    EXPECT_EQ(written.str(), "0true6AB-12");
    EXPECT_TRUE(programsLinked);
    // The default scene (the boot package's single node) is in the world once start-up ends.
    EXPECT_TRUE(sceneInWorld);
    // Checked after RunMain returns: the framework's shutdown has reset the batcher global to
    // null.
    EXPECT_EQ(gfx::g_spriteBatcher, nullptr);
    EXPECT_NE(run.output.find("DwenPlayer: Main exited"), std::string::npos);
}

} // namespace
} // namespace dwen
