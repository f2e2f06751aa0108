// Title 4124's case through the program: ravik-kmrd loads our cartridge, whose routine at the patched
// place loads 7, and the program stores what it loaded in battery RAM, so the battery-save file shows
// whether the patch ran; a refused image ends the program with the load's 80 before any file exists.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"

namespace rompatches_test {
namespace {

TEST(RomBytePatches, Title4124LoadsFive) {
    struct Row {
        const char* name;
        const char* image;
        int exitStatus;
        int stored;  // the first battery-RAM byte; -1: no battery-save file
    };
    const Row rows[] = {
        {"title 4124", LOADFIVE_IMAGE, 0, 5},
        {"the same program as title 4127", LOADFIVE_4127_IMAGE, 0, 7},
        {"title 4124 with the compared operand flipped", LOADFIVE_FLIPPED_IMAGE, 80, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zund::testing::TemporaryDirectory directory;
        const std::string battery = directory / "f";
        zund::testing::ProgramRequest request;
        request.program = zund::besideProgram(RAVIK_KMRD_PROGRAM);
        request.arguments = {"-rom", zund::besideProgram(row.image), "--sram-file", battery, "-during-frames", "30",
                             "-no-audio"};
        request.streams = zund::testing::OutputStreams::merged;
        // Only catches a hang: the checked build's run takes seconds.
        request.timeLimit = std::chrono::minutes(5);
        const zund::testing::ProgramResult result = zund::testing::runProgram(request);
        EXPECT_EQ(result.exitStatus, row.exitStatus) << result.standardOutput;
        if (row.stored < 0) {
            EXPECT_FALSE(std::filesystem::exists(battery));
            continue;
        }
        std::ifstream file(battery, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], row.stored);
    }
}

}  // namespace
}  // namespace rompatches_test
