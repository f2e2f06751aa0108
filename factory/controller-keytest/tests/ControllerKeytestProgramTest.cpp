// The two built key tests under their event scripts: whole runs from plug to unplug, the counter file
// they keep, the result picture on screen, and the second pad's gestures that end them.
#include <SDL.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stb_image.h>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"

namespace {

using zund::testing::ProgramRequest;
using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;
namespace fs = std::filesystem;

// The buttons that make each key of the key table, in its order.
const std::vector<std::vector<const char*>> kKeyButtons = {
    {"dpup"}, {"dpdown"}, {"dpleft"}, {"dpright"}, {"dpleft", "dpup"}, {"dpleft", "dpdown"},
    {"dpright", "dpup"}, {"dpright", "dpdown"}, {"back"}, {"start"}, {"y"}, {"b"}, {"a"}, {"x"},
    {"leftshoulder"}, {"rightshoulder"}};
// Key indices each build tests, in the order the script presses them: the orbx build takes all
// sixteen entries of kKeyButtons.
const std::vector<int> kOrbxKeys = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// The trq build leaves out entries 10, 13, 14 and 15 (y, x and both shoulders); KeyCheckTest
// expects the same list in kTrqBuild.keys.
const std::vector<int> kTrqKeys = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12};

// The pad plugged at 0, then each key held 250 ms from 100 on, 300 ms apart; the time after the last.
int64_t pressKeys(std::ostringstream& script, const std::vector<int>& keys) {
    // Script lines read "@<ms> <verb> <pad> ..."; the pad under test is pad 1 and is plugged
    // before any key.
    script << "@0 plug 1\n";
    int64_t at = 100;
    for (const int key : keys) {
        // All buttons of a diagonal go down at the same millisecond, so the pad shows the
        // combination at once rather than one direction first.
        for (const char* button : kKeyButtons[std::size_t(key)]) script << "@" << at << " press 1 " << button << "\n";
        for (const char* button : kKeyButtons[std::size_t(key)]) {
            // Each key is held 250 ms, past the 200 ms hold that KeyCheckTest shows a pass needs;
            // a release at 150 ms would bring the press prompt back.
            script << "@" << at + 250 << " release 1 " << button << "\n";
        }
        // 300 ms per key leaves 50 ms with nothing held before the next key. The returned time for
        // sixteen keys is 100 + 16 * 300 = 4900 ms, and 3700 ms for trq's twelve.
        at += 300;
    }
    return at;
}

// The second pad plugged at `at`, then a two-button gesture three times 0.5 s apart.
void gesture(std::ostringstream& script, int64_t at, const char* first, const char* second) {
    // The second pad is pad 2; the program under test reads its gestures only from that pad.
    script << "@" << at << " plug 2\n";
    for (int i = 0; i < 3; ++i) {
        // Presses at at + 100, at + 600 and at + 1100, each pair of buttons together, released
        // together 100 ms later.
        const int64_t press = at + 100 + 500 * i;
        script << "@" << press << " press 2 " << first << "\n@" << press << " press 2 " << second << "\n";
        script << "@" << press + 100 << " release 2 " << first << "\n@" << press + 100 << " release 2 " << second
               << "\n";
    }
}

// Every key passed and the pad unplugged; the unplug prompt and the result screen captured.
std::string passRun(const std::vector<int>& keys, const char* endFirst, const char* endSecond) {
    std::ostringstream script;
    // The unplug falls at the time after the last key's step, and both pictures are captured at
    // that same millisecond.
    const int64_t unplug = pressKeys(script, keys);
    script << "@" << unplug << " unplug 1\n@" << unplug << " capture unplugged.png\n@" << unplug
           << " capture result.png\n";
    // The gesture's plug comes 100 ms after the unplug and its first press 200 ms after it.
    gesture(script, unplug + 100, endFirst, endSecond);
    return script.str();
}

// Up pressed with down held: the step fails 3.2 s after the press, at 3.4 s.
std::string upWithDownRun(const char* endFirst, const char* endSecond) {
    std::ostringstream script;
    // Down goes down at 100 and up at 200 with down still held; nothing is released.
    script << "@0 plug 1\n@100 press 1 dpdown\n@200 press 1 dpup\n@300 capture result.png\n";
    // The gesture starts at 3500, 100 ms after the failure at 3.4 s.
    gesture(script, 3500, endFirst, endSecond);
    return script.str();
}

// All sixteen orbx keys pass, then Escape comes where the unplug would be and no unplug follows;
// the case using this script expects the counter file left as it was and no picture checked.
std::string escapeWhileUnplugging() {
    std::ostringstream script;
    const int64_t end = pressKeys(script, kOrbxKeys);
    script << "@" << end << " key down Escape\n";
    return script.str();
}

// The file's whole text, compared with a case's counter text before or after the run.
std::string fileText(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A 16 by 16 bitmap of one colour; expectRun writes one for a pass and one for a failure so that
// the centre of the captured result screen tells them apart.
void writePicture(const fs::path& path, uint8_t r, uint8_t g, uint8_t b) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, r, g, b));
    ASSERT_EQ(SDL_SaveBMP(surface, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(surface);
}

// none: no result screen is loaded or checked for the case.
enum class Picture : uint8_t { none, ok, ng };
// The two colours differ in every component by far more than the tolerance of 1 used on the centre
// pixel.
constexpr uint8_t kOkColour[3] = {20, 200, 60};
constexpr uint8_t kNgColour[3] = {210, 30, 40};

// One run's setup and what it must leave behind; every start must exit with exitStatus, but only
// the last start's output is checked.
struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> scripts;  // one start each
    const char* counterFile;           // under var/lib/hallvex
    const char* counterBefore;         // written before the first start; "folder" for a folder
    const char* counterAfter;          // null: as it was
    std::vector<std::string> output;   // lines of the last start's standard output, in order
    std::string errorStart;            // of a line of the last start's standard error
    Picture picture;
    int exitStatus;
};

// Each line must be found as a whole line: its first occurrence with a newline after `from` must
// sit at the text's start or after a newline, or the result is false. An empty list is always
// true.
bool containsInOrder(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const std::size_t found = text.find(line + "\n", from);
        if (found == std::string::npos || (found != 0 && text[found - 1] != '\n')) return false;
        from = found + line.size() + 1;
    }
    return true;
}

// Runs the case's starts in a fresh root and checks the last one's output, the counter file and the
// result screen.
void expectRun(const Case& c) {
    // Names the case in every failure reported below.
    SCOPED_TRACE(c.name);
    TemporaryDirectory folder;
    const fs::path root = folder.Path() / "root";
    const fs::path scripts = folder.Path() / "scripts";
    // The pictures and the counter file sit under the run's own root, so no case sees another's
    // files.
    const fs::path pictures = root / "opt/test/share/hallvex/show-result";
    const fs::path counter = root / "var/lib/hallvex" / c.counterFile;
    fs::create_directories(scripts);
    fs::create_directories(pictures);
    // Only the counter file's folder is made; whether the file itself exists depends on
    // counterBefore.
    fs::create_directories(counter.parent_path());
    writePicture(pictures / "ok.bmp", kOkColour[0], kOkColour[1], kOkColour[2]);
    writePicture(pictures / "ng.bmp", kNgColour[0], kNgColour[1], kNgColour[2]);
    // A null counterBefore becomes "", so no counter file is written before the run.
    const std::string before = c.counterBefore == nullptr ? "" : c.counterBefore;
    if (before == "folder") {
        // A folder where the counter file should be; the check below expects it still there and
        // still empty.
        fs::create_directory(counter);
    } else if (!before.empty()) {
        std::ofstream(counter) << before;
    }
    // The first start's script is named after the program file, later ones get ".2", ".3" and so
    // on after the name.
    const std::string name = fs::path(c.program).filename();
    ProgramResult result;
    // Every start shares one root, so counts add up: trq starting at 3, 2, 1 reaches 5, 4, 1 after
    // two passes.
    for (std::size_t start = 0; start < c.scripts.size(); ++start) {
        std::ofstream(scripts / (start == 0 ? name : name + "." + std::to_string(start + 1))) << c.scripts[start];
        ProgramRequest request;
        request.program = c.program;
        request.root = root;
        request.scripts = scripts;
        result = zund::testing::runProgram(request);
        // Stops the case at the first start that exits otherwise, showing its standard error.
        ASSERT_EQ(result.exitStatus, c.exitStatus) << result.standardError;
    }
    // Only the first 4000 characters of the output are shown on failure.
    EXPECT_TRUE(containsInOrder(result.standardOutput, c.output)) << result.standardOutput.substr(0, 4000);
    // An empty errorStart is found at position 0, so that case puts no demand on standard error.
    EXPECT_NE(result.standardError.find(c.errorStart), std::string::npos) << result.standardError;
    // With no expected text the counter must be as it was before: an empty folder if one was made,
    // else the same text, "" when there was none.
    if (c.counterAfter != nullptr) {
        EXPECT_EQ(fileText(counter), c.counterAfter);
    } else if (before == "folder") {
        EXPECT_TRUE(fs::is_directory(counter));
        EXPECT_TRUE(fs::is_empty(counter));
    } else {
        EXPECT_EQ(fileText(counter), before);
    }
    if (c.picture == Picture::none) return;
    int width = 0, height = 0, channels = 0;
    // The last start's capture, loaded as 3 channels whatever the file holds.
    unsigned char* pixels = stbi_load((scripts / "result.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << "no result screen captured";
    // The offscreen driver's desktop: the full-screen window has its size.
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    const uint8_t* expected = c.picture == Picture::ok ? kOkColour : kNgColour;
    // The centre pixel of a 1024 by 768 picture is at byte (384 * 1024 + 512) * 3.
    const unsigned char* centre = pixels + (std::size_t(height / 2) * std::size_t(width) + std::size_t(width / 2)) * 3;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(centre[i], expected[i], 1) << "component " << i;
    stbi_image_free(pixels);
}

TEST(ControllerKeytest, WholeRunsUnderScripts) {
    const char* orbx = ORBX_KMRD_PROGRAM;
    const char* trq = TRQ_PROGRAM;
    // Left+B after a failure leaves every count at 0, while Select+Start keeps the counts; with no
    // file beforehand the program prints "File open error" and still writes the counts of one pad.
    const Case cases[] = {
        {"a pass, then Select+Start", orbx, {passRun(kOrbxKeys, "back", "start")}, "orbx-kmrd-log", nullptr,
         "[TOTAL]:1\n[OK]:1\n[NG]:0\n",
         {"File open error", "controller===0", "start show result...", "win_w is :1024", "win_h is :768",
          "renderpresent"},
         "warning: eventually triggered early exit", Picture::ok, 0},
        {"up with down held, then Select+Start", orbx, {upWithDownRun("back", "start")}, "orbx-kmrd-log", nullptr,
         "[TOTAL]:1\n[OK]:0\n[NG]:1\n",
         {"controller===-2", "msg====Controller1 up NG.  Error Code: 90-00-01", "start show result..."},
         "warning: eventually triggered early exit", Picture::ng, 0},
        {"up with down held, then Left+B clears the counts", orbx, {upWithDownRun("dpleft", "b")}, "orbx-kmrd-log",
         "[TOTAL]:7\n[OK]:5\n[NG]:2\n", "[TOTAL]:0\n[OK]:0\n[NG]:0\n", {"controller===-2"},
         "warning: clear controller-log ", Picture::ng, 0},
        {"trq: two starts add up", trq,
         {passRun(kTrqKeys, "back", "start"), passRun(kTrqKeys, "back", "start")}, "trq-log",
         "[TOTAL]:3\n[OK]:2\n[NG]:1\n", "[TOTAL]:5\n[OK]:4\n[NG]:1\n", {"controller===0"},
         "warning: eventually triggered early exit", Picture::ok, 0},
        {"a folder in the counter file's place", orbx, {passRun(kOrbxKeys, "back", "start")}, "orbx-kmrd-log",
         "folder", nullptr, {"File open error", "controller===0"}, "warning: eventually triggered early exit",
         Picture::ok, 0},
        {"Escape while unplugging: not counted", orbx, {escapeWhileUnplugging()}, "orbx-kmrd-log",
         "[TOTAL]:7\n[OK]:5\n[NG]:2\n", nullptr, {}, "", Picture::none, 0},
    };
    // Each case gets a fresh temporary root inside expectRun.
    for (const Case& c : cases) expectRun(c);
}

// Counter files at the int limit, with negative counts and with a damaged line: the pad is recorded
// (its result printed and shown) and the file written back holds counts in 0..INT_MAX.
TEST(ControllerKeytest, CounterFileLimits) {
    const char* orbx = ORBX_KMRD_PROGRAM;
    const char* trq = TRQ_PROGRAM;
    // Counts stay at INT_MAX rather than wrapping; a count at the limit stays there while TOTAL
    // moves from 2147483646 to 2147483647. Negative counts are read as 0, so one pass gives 1, 1,
    // 0. "99999999999" and "#" become 0 while "7 pads" keeps its 7, so a pass gives 1, 8, 0.
    const Case cases[] = {
        {"a pass with every count at the int limit", orbx, {passRun(kOrbxKeys, "back", "start")}, "orbx-kmrd-log",
         "[TOTAL]:2147483647\n[OK]:2147483647\n[NG]:2147483647\n",
         "[TOTAL]:2147483647\n[OK]:2147483647\n[NG]:2147483647\n", {"controller===0", "start show result..."},
         "warning: eventually triggered early exit", Picture::ok, 0},
        {"a failure with NG at the int limit", orbx, {upWithDownRun("back", "start")}, "orbx-kmrd-log",
         "[TOTAL]:2147483646\n[OK]:4\n[NG]:2147483647\n", "[TOTAL]:2147483647\n[OK]:4\n[NG]:2147483647\n",
         {"controller===-2", "msg====Controller1 up NG.  Error Code: 90-00-01"},
         "warning: eventually triggered early exit", Picture::ng, 0},
        {"negative counts", trq, {passRun(kTrqKeys, "back", "start")}, "trq-log",
         "[TOTAL]:-4\n[OK]:-2147483648\n[NG]:-1\n", "[TOTAL]:1\n[OK]:1\n[NG]:0\n", {"controller===0"},
         "warning: eventually triggered early exit", Picture::ok, 0},
        {"counts past the int range and a damaged line", orbx, {passRun(kOrbxKeys, "back", "start")},
         "orbx-kmrd-log", "[TOTAL]:99999999999\n[OK]:7 pads\n[NG]:#\n", "[TOTAL]:1\n[OK]:8\n[NG]:0\n",
         {"controller===0"}, "warning: eventually triggered early exit", Picture::ok, 0},
    };
    for (const Case& c : cases) expectRun(c);
}

TEST(ControllerKeytest, NoRendererEndsTheProgram) {
    TemporaryDirectory folder;
    fs::create_directories(folder.Path() / "scripts");
    ProgramRequest request;
    request.program = ORBX_KMRD_PROGRAM;
    // The root folder is never created, so the counter file's folder is missing: reading prints
    // "File open error" and writing prints "File creation failed".
    request.root = folder / "root";
    request.scripts = folder / "scripts";
    // Under SDL's dummy video driver the program fails to create its renderer, as the expected
    // standard error shows.
    request.environment = {{"SDL_VIDEODRIVER", "dummy"}};
    const ProgramResult result = zund::testing::runProgram(request);
    EXPECT_EQ(result.standardOutput,
              "File open error\nFile creation failed\ncontroller===-1\n"
              "msg====Controller init error.  Error Code: 0A-08-09\n");
    // rfind with position 0 equals 0 only when the error text starts with that prefix.
    EXPECT_EQ(result.standardError.rfind("error: failed creating renderer - ", 0), 0u) << result.standardError;
    EXPECT_EQ(result.exitStatus, 1);
}

} // namespace
