// The probe program run as the test programs will be: a scripts folder in its environment, its output
// and exit status read back.
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <stb_image.h>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"

namespace {

using zund::testing::ProgramRequest;
using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;

constexpr const char* kProbe = "platform_events_probe";

ProgramResult runProbe(const std::string& scripts, const std::string& mode) {
    ProgramRequest request;
    request.program = EVENT_PROBE_PROGRAM;
    request.arguments = {mode};
    request.scripts = scripts;
    return zund::testing::runProgram(request);
}

TEST(EventProgram, PrintsWhatTheScriptPlaysAndEndsAsItSays) {
    const std::string session = "@0 plug 1\n+20 press 1 a\n+20 key down Power\n+20 quit\n";
    struct Case {
        const char* name;
        std::string script;  // "-": no script in the folder; "missing folder": a folder that does not exist
        const char* mode;
        std::string standardOutput;
        std::string standardError;  // "{folder}" stands for the scripts folder
        int exitStatus;
    };
    const Case cases[] = {
        // A frame loop sees each step in the frame whose clock (16,667 us a frame) first passes it.
        {"polling", session, "poll",
         "0 us: added \"Morvane Tamselcon - controller1\"\n33334 us: button down a (1)\n"
         "50001 us: key down 0x40000066\n66668 us: quit\n",
         "", 0},
        // Waiting jumps the clock to each step.
        {"waiting", session, "wait",
         "0 us: added \"Morvane Tamselcon - controller1\"\n20000 us: button down a (1)\n"
         "40000 us: key down 0x40000066\n60000 us: quit\n",
         "", 0},
        {"no script left", "-", "poll", "0 us: quit\n", "", 0},
        {"steps used up, waiting", "@0 key down VolumeUp\n", "wait",
         "0 us: key down 0x40000080\n0 us: quit\n", "", 0},
        {"steps used up, polling", "@0 key down VolumeUp\n", "poll", "0 us: key down 0x40000080\n",
         "error: event script ended\n", 125},
        {"malformed script", "@0 plug 1\n@5 press 1 dpupp\n", "poll", "",
         "error: event script: {folder}/platform_events_probe.claimed: line 2: unknown button \"dpupp\": "
         "\"@5 press 1 dpupp\"\n",
         125},
        {"unreadable folder", "missing folder", "poll", "",
         "error: event script: cannot read the event scripts folder {folder}: No such file or directory\n",
         125},
    };
    for (const Case& c : cases) {
        TemporaryDirectory root;
        std::string folder = root.Path().string();
        if (c.script == "missing folder") {
            folder = root / "missing";
        } else if (c.script != "-") {
            std::ofstream(root / kProbe) << c.script;
        }
        const ProgramResult result = runProbe(folder, c.mode);
        std::string standardError = c.standardError;
        if (const auto at = standardError.find("{folder}"); at != std::string::npos) {
            standardError.replace(at, 8, folder);
        }
        EXPECT_EQ(result.standardOutput, c.standardOutput) << c.name;
        EXPECT_EQ(result.standardError, standardError) << c.name;
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.name;
    }
}

// Each start takes the next script named after the program; a start with none left quits at once.
TEST(EventProgram, StartsTakeTheirScriptsInTurn) {
    TemporaryDirectory folder;
    std::ofstream(folder / kProbe) << "@0 key down a\n+20 quit\n";
    std::ofstream(folder / (std::string(kProbe) + ".2")) << "@0 key down b\n+20 quit\n";
    const std::string outputs[] = {"0 us: key down 0x00000061\n33334 us: quit\n",
                                   "0 us: key down 0x00000062\n33334 us: quit\n", "0 us: quit\n"};
    for (const std::string& expected : outputs) {
        const ProgramResult result = runProbe(folder.Path().string(), "poll");
        EXPECT_EQ(result.standardOutput, expected);
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    }
}

// A capture step writes the next presented frame beside the scripts.
TEST(EventProgram, CaptureLandsInTheScriptsFolder) {
    TemporaryDirectory folder;
    std::ofstream(folder / kProbe) << "@0 capture shot.png\n+20 quit\n";
    const ProgramResult result = runProbe(folder.Path().string(), "poll");
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load((folder / "shot.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(int(pixels[0]), 32);
    EXPECT_EQ(int(pixels[1]), 64);
    EXPECT_EQ(int(pixels[2]), 96);
    stbi_image_free(pixels);
}

} // namespace
