// The device stand-ins of the state machine: save-data move, serial markers, power-off, the power switch
// and the clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <SDL.h>
#include <unistd.h>

#include "mcp/platform/Clock.h"
#include "mcp/platform/PowerOff.h"
#include "mcp/platform/PowerSwitch.h"
#include "mcp/platform/SaveDataMove.h"
#include "mcp/platform/SerialMarker.h"

namespace zund::tamsel::platform {
namespace {

namespace fs = std::filesystem;

class Folder {
public:
    // mkdtemp replaces the XXXXXX in place, which is why a writable copy of the pattern is passed.
    // On failure the path stays empty and ok() reports false.
    explicit Folder(const fs::path& base = fs::temp_directory_path()) {
        std::string pattern = (base / "mcp_standin_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    // Errors are ignored so cleanup never throws from a destructor.
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    bool ok() const { return !path_.empty(); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readAll(const std::string& path) {
    // Binary mode keeps NUL and CR bytes exactly as written. A file that cannot be opened reads as
    // an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A nested directory holding one file, so a move has to carry subdirectories and contents.
void makeSaves(const std::string& directory) {
    fs::create_directories(directory + "/slots");
    std::ofstream(directory + "/slots/a.srm") << "battery";
}

TEST(McpStandIns, SaveDataMoveRenamesTheDirectory) {
    Folder folder;
    makeSaves(folder / "volatile");
    EXPECT_TRUE(moveSaveData(folder / "volatile", folder / "backup"));
    EXPECT_EQ(readAll(folder / "backup/slots/a.srm"), "battery");
    EXPECT_FALSE(fs::exists(folder / "volatile"));
}

// When the target already exists, the source is placed inside it under its own name, volatile, and
// the files already there stay.
TEST(McpStandIns, SaveDataMoveIntoAnExistingDirectoryKeepsItsContents) {
    Folder folder;
    makeSaves(folder / "volatile");
    fs::create_directories(folder / "backup");
    std::ofstream(folder / "backup/older.srm") << "older";
    EXPECT_TRUE(moveSaveData(folder / "volatile", folder / "backup"));
    EXPECT_EQ(readAll(folder / "backup/volatile/slots/a.srm"), "battery");
    EXPECT_EQ(readAll(folder / "backup/older.srm"), "older");
}

// The names contain shell syntax; finding no injected files in the current directory shows the
// paths were used as literal names.
TEST(McpStandIns, SaveDataMoveTakesPathsAsTheyAreWithoutAShell) {
    Folder folder;
    makeSaves(folder / "vol; touch injected");
    EXPECT_TRUE(moveSaveData(folder / "vol; touch injected", folder / "backup $(touch injected2)"));
    EXPECT_EQ(readAll(folder / "backup $(touch injected2)/slots/a.srm"), "battery");
    EXPECT_FALSE(fs::exists("injected"));
    EXPECT_FALSE(fs::exists("injected2"));
}

TEST(McpStandIns, SaveDataMoveWithoutASourceChangesNothing) {
    Folder folder;
    fs::create_directories(folder / "backup");
    // A missing source and an empty source both return false, and the backup directory stays
    // empty.
    EXPECT_FALSE(moveSaveData(folder / "missing", folder / "backup"));
    EXPECT_FALSE(moveSaveData("", folder / "backup"));
    EXPECT_TRUE(fs::is_empty(folder / "backup"));
}

TEST(McpStandIns, SaveDataMoveAcrossFileSystemsCopiesThenRemoves) {
    // /dev/shm is normally a memory file system, so a plain rename to the temporary directory
    // would cross file systems.
    Folder memory("/dev/shm");
    Folder disk;
    if (!memory.ok() || !disk.ok()) GTEST_SKIP() << "no second file system to move across";
    makeSaves(memory / "volatile");
    EXPECT_TRUE(moveSaveData(memory / "volatile", disk / "backup"));
    EXPECT_EQ(readAll(disk / "backup/slots/a.srm"), "battery");
    EXPECT_FALSE(fs::exists(memory / "volatile"));
    // After a move across file systems, the test also requires that no backup.moving sibling is
    // left behind.
    EXPECT_FALSE(fs::exists(disk / "backup.moving"));
}

TEST(McpStandIns, SerialMarkersCarryTheirZeroByte) {
    Folder folder;
    // The marker file is created first because the writer never creates its path, as the next test
    // requires.
    std::ofstream(folder / "line").flush();
    const SerialMarker line(folder / "line");
    line.write("TAMSEL startup screen\n");
    line.write("TAMSEL game menu started\n");
    const std::string written = readAll(folder / "line");
    // Each write appends its text plus one NUL byte: 22 + 1 and 25 + 1 give 23 + 26 = 49 bytes,
    // and the second write must not truncate the first.
    EXPECT_EQ(written.size(), 23u + 26u);
    // The length is passed explicitly because the literal holds NUL bytes that would otherwise end
    // it early.
    EXPECT_EQ(written, std::string("TAMSEL startup screen\n\0TAMSEL game menu started\n\0", 49));
}

TEST(McpStandIns, SerialMarkerWithoutItsDeviceIsSkipped) {
    Folder folder;
    const SerialMarker line(folder / "missing");
    line.write("TAMSEL startup screen\n");
    EXPECT_FALSE(fs::exists(folder / "missing")) << "the marker path must never be created";
}

// McpStandInForms: the device forms of a build with tamsel-mcp's stand-ins. A tree with its console form
// does not register them (mcp/CMakeLists.txt).
TEST(McpStandInForms, DevicePowerOffOfThisBuildLeavesAMarkerInsteadOfSignallingProcessOne) {
    Folder folder;
    const std::string marker = folder / "power-off";
    // The variable is set only around the factory call, so the factory must read it when it builds
    // the object.
    setenv("TAMSEL_POWER_OFF_MARKER", marker.c_str(), 1);
    const std::unique_ptr<PowerOff> powerOff = makeDevicePowerOff();
    unsetenv("TAMSEL_POWER_OFF_MARKER");
    // dynamic_cast checks the concrete type the factory returned, not just its behaviour.
    ASSERT_NE(dynamic_cast<MarkerFilePowerOff*>(powerOff.get()), nullptr);
    powerOff->powerOff();
    EXPECT_EQ(readAll(marker), "power off\n");
}

TEST(McpStandInForms, DevicePowerSwitchOfThisBuildCountsAsHeldWhereTheKeyboardTableSaysOff) {
    // SDL's keyboard table has no power key here: entry 102 reads as up.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys[SDL_SCANCODE_POWER], 0);
    EXPECT_FALSE(KeyboardPowerSwitch().isOn()) << "the console form follows the table";

    // The device factory of this build returns a held switch, which reports on even though the
    // keyboard table says off.
    const std::unique_ptr<PowerSwitch> powerSwitch = makeDevicePowerSwitch();
    ASSERT_NE(dynamic_cast<HeldPowerSwitch*>(powerSwitch.get()), nullptr);
    EXPECT_TRUE(powerSwitch->isOn());
    EXPECT_TRUE(powerSwitch->isOn()) << "the held switch never turns off by itself";
}

TEST(McpStandIns, ClockScalesOnlyWhenAskedAndNeverToZero) {
    using namespace std::chrono;
    // Default Clock leaves durations unchanged. A scale multiplies them, so 20 s * 0.05 = 1 s and
    // 2 s * 0.05 = 100 ms.
    EXPECT_EQ(Clock().scaled(seconds(20)), seconds(20));
    EXPECT_EQ(Clock(0.05).scaled(seconds(20)), seconds(1));
    EXPECT_EQ(Clock(0.05).scaled(seconds(2)), milliseconds(100));
    // 2 s * 1e-9 = 2 ns, which the test expects to be raised to a 1 ms floor.
    EXPECT_EQ(Clock(1e-9).scaled(seconds(2)), milliseconds(1));
    EXPECT_EQ(Clock(0).scaled(seconds(5)), seconds(5)) << "an unusable scale means real time";
    // An explicit floor of 500 ms lifts the scaled 100 ms up to 500 ms, but leaves the scaled 1 s
    // alone.
    EXPECT_EQ(Clock(0.05, milliseconds(500)).scaled(seconds(2)), milliseconds(500));
    EXPECT_EQ(Clock(0.05, milliseconds(500)).scaled(seconds(20)), seconds(1));
    // The floor is capped at the unscaled duration, so a 30 s floor on 20 s gives 20 s.
    EXPECT_EQ(Clock(0.05, seconds(30)).scaled(seconds(20)), seconds(20)) << "the floor never lengthens";
    EXPECT_EQ(Clock(5).scaled(seconds(2)), seconds(10)) << "a scale above 1 lengthens";
    const int64_t before = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // nowNanoseconds is expected to be real wall-clock time, unscaled: within one second of
    // system_clock.
    const int64_t now = Clock(0.05).nowNanoseconds();
    EXPECT_GE(now, before);
    EXPECT_LT(now - before, 1'000'000'000);
}

// The whole-console tests' time scale: only a plain factor from 1 to 1000 lengthens the waits; this
// build reads it from TAMSEL_TIME_SCALE, and anything unusable there means real time.
TEST(McpStandInForms, TimeScaleOfTheEnvironmentOnlyLengthens) {
    const struct {
        const char* text;
        std::optional<double> scale;
    } cases[] = {
        {"1", 1.0},      {"10", 10.0},      {"2.5", 2.5},         {"1000", 1000.0},     {"007", 7.0},
        {"0.5", {}},     {"0", {}},         {"1001", {}},         {"", {}},             {".", {}},
        {"-3", {}},      {"+3", {}},        {" 3", {}},           {"3 ", {}},           {"3x", {}},
        {"1e3", {}},     {"inf", {}},       {"nan", {}},          {"1.2.3", {}},        {"99999999999999999", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseTimeScale(c.text), c.scale) << "'" << c.text << "'";
    }
    const struct {
        const char* value; // null: unset
        double scale;
    } environment[] = {{nullptr, 1.0}, {"", 1.0}, {"10", 10.0}, {"0.05", 1.0}, {"fast", 1.0}};
    for (const auto& e : environment) {
        if (e.value != nullptr)
            setenv("TAMSEL_TIME_SCALE", e.value, 1);
        else
            unsetenv("TAMSEL_TIME_SCALE");
        EXPECT_EQ(deviceTimeScale(), e.scale) << (e.value != nullptr ? e.value : "unset");
    }
    // The variable is unset again so later tests see real time; the last check then shows a Clock
    // built from it leaves 2 s unchanged.
    unsetenv("TAMSEL_TIME_SCALE");
    EXPECT_EQ(Clock(deviceTimeScale()).scaled(std::chrono::seconds(2)), std::chrono::seconds(2));
}

} // namespace
} // namespace zund::tamsel::platform
