// Damaged battery-save files through the program: the player's damaged copy is kept beside the new save
// with its bytes unchanged, the game starts with fresh RAM, and a name that is not a file is refused with
// nothing renamed.
#include <filesystem>

#include "emulator/shell/BatterySaveFile.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace shell_test {
namespace {

// The byte every damaged file holds in its RAM part, which fresh RAM does not.
constexpr uint8_t kDamagedSavedByte = 0x5A;
// The fixture's write: a pattern over the first 0x800 bytes.
constexpr uint32_t kDamagedPatternBytes = 0x800;

std::vector<uint8_t> damagedBatterySavedFile() {
    std::vector<uint8_t> file(kRamSize, kDamagedSavedByte);
    uint8_t digest[20];
    hashTitleSram(digest, file.data(), kRamSize, kTitle);
    file.insert(file.end(), digest, digest + 20);
    return file;
}

// A complete file of this RAM with a valid digest.
bool damagedBatteryHoldsValidSave(const std::vector<uint8_t>& file) {
    if (file.size() != kRamSize + 20) return false;
    uint8_t digest[20];
    hashTitleSram(digest, file.data(), kRamSize, kTitle);
    return std::equal(digest, digest + 20, file.end() - 20);
}

struct DamagedBatteryCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

TEST(DamagedBattery, KeptBesideTheNewSave) {
    std::vector<uint8_t> changedWord = damagedBatterySavedFile();
    changedWord[0x1000] ^= 0xFF;
    changedWord[0x1001] ^= 0xFF;
    const std::vector<uint8_t> full = damagedBatterySavedFile();
    const DamagedBatteryCase cases[] = {
        {"one word changed", changedWord},
        {"short", std::vector<uint8_t>(full.begin(), full.begin() + 100)},
        {"empty", {}},
    };
    for (const DamagedBatteryCase& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory directory;
        const std::string path = directory / "s.sav";
        writeBytes(path, c.bytes);
        // An older damaged copy is replaced.
        writeBytes(path + ".damaged", {1, 2, 3});
        const ProgramRun run = runProgram({"-rom", SRAMWRITER_IMAGE, "--sram-file", path, "-during-frames", "120",
                                           "-no-audio"});
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("Battery-save file " + path + " is damaged; it is kept as " + path +
                                  ".damaged and the game starts with fresh RAM\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(readBinary((path + ".damaged").c_str()), c.bytes);
        const std::vector<uint8_t> saved = readBinary(path.c_str());
        ASSERT_TRUE(damagedBatteryHoldsValidSave(saved)) << run.output;
        EXPECT_EQ(saved[0], 0x11) << "the game's write";
        EXPECT_NE(saved[kDamagedPatternBytes + 0x800], kDamagedSavedByte) << "fresh RAM, not the damaged file's";
        EXPECT_FALSE(std::filesystem::exists(path + ".old"));
    }
}

// With -exit-on-sram-file-load-error the program says that it stops, and leaves the file where it is.
TEST(DamagedBattery, ExitOptionStopsAndTouchesNothing) {
    TemporaryDirectory directory;
    const std::string path = directory / "s.sav";
    std::vector<uint8_t> damaged = damagedBatterySavedFile();
    damaged[kRamSize] ^= 1;
    writeBytes(path, damaged);
    const ProgramRun run = runProgram({"-rom", SRAMWRITER_IMAGE, "--sram-file", path, "-exit-on-sram-file-load-error",
                                       "-during-frames", "60", "-no-audio"});
    EXPECT_EQ(run.exitStatus, 253) << run.output;
    EXPECT_NE(run.output.find("Battery-save file " + path + " is damaged; the program stops\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("fresh RAM"), std::string::npos) << run.output;
    EXPECT_EQ(readBinary(path.c_str()), damaged);
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
}

// A folder under the battery-save name (or its .new or .old) is refused before anything is renamed.
TEST(DamagedBattery, FolderIsRefusedAndLeftAsItWas) {
    for (const char* suffix : {"", ".new", ".old"}) {
        SCOPED_TRACE(suffix);
        TemporaryDirectory directory;
        const std::string path = directory / "s.sav";
        const std::string folder = path + suffix;
        writeBytes(folder + "/inside", {7});
        const ProgramRun run = runProgram({"-rom", SRAMWRITER_IMAGE, "--sram-file", path, "-during-frames", "120",
                                           "-no-audio"});
        EXPECT_EQ(run.exitStatus, 253) << run.output;
        EXPECT_NE(run.output.find("Battery-save file " + folder + " is a folder, not a file"), std::string::npos)
            << run.output;
        EXPECT_EQ(readBinary((folder + "/inside").c_str()), std::vector<uint8_t>{7});
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, 1u) << "nothing written or renamed beside it";
    }
}

} // namespace
} // namespace shell_test
