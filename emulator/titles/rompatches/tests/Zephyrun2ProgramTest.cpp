// Title 4668's patches through the program: ravik-kmrd loads our cartridge, which copies the byte at
// $03:D713 (the palette call-out's opcode) and the first byte of the new table at $01:87D5 into battery
// RAM at 0x3912, so the battery-save file shows which sets ran; a refused image ends the program with the load's
// 80 before any file exists.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"

namespace zephyrun_program_test {
namespace {

TEST(Zephyrun2, OurCartridgeLoads) {
    constexpr size_t kStored = 0x3912;
    struct Row {
        const char* name;
        const char* image;
        const char* flashFilters;
        int exitStatus;
        std::vector<char> stored;  // the battery-RAM bytes at 0x3912; empty: no battery-save file
    };
    const Row rows[] = {
        {"flash-filter patches", ZEPHYRUN2_IMAGE, "2", 0, {char(0x00), char(0x20)}},
        {"no flash filters", ZEPHYRUN2_IMAGE, "0", 0, {char(0xC2), char(0x00)}},
        {"a verified character flipped", ZEPHYRUN2_FLIPPED_IMAGE, "2", 80, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zund::testing::TemporaryDirectory directory;
        const std::string battery = directory / "f";
        zund::testing::ProgramRequest request;
        request.program = zund::besideProgram(RAVIK_KMRD_PROGRAM);
        request.arguments = {"-rom", zund::besideProgram(row.image), "--sram-file", battery, "-during-frames", "30",
                             "-no-audio", "-fp", row.flashFilters};
        request.streams = zund::testing::OutputStreams::merged;
        // Only catches a hang: the checked build's run takes seconds.
        request.timeLimit = std::chrono::minutes(5);
        const zund::testing::ProgramResult result = zund::testing::runProgram(request);
        EXPECT_EQ(result.exitStatus, row.exitStatus) << result.standardOutput;
        if (row.stored.empty()) {
            EXPECT_FALSE(std::filesystem::exists(battery));
            continue;
        }
        std::ifstream file(battery, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_GE(bytes.size(), kStored + 2);
        EXPECT_EQ(std::vector<char>(bytes.begin() + kStored, bytes.begin() + kStored + 2), row.stored);
    }
}

}  // namespace
}  // namespace zephyrun_program_test
