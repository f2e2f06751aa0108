// The demo cartridges through the emulator object: pictures by golden hash and by pixels worked out
// from the cartridges' own rules (DemoAssets.h), sound by the notes of the tune and its echo tail,
// the pad through a controller, and both cartridges through the program's frame loop ended by SIGTERM.
#include <gtest/gtest.h>

#include <atomic>

#include <stb_image.h>

#include "emulator/cpu/System.h"
#include "emulator/shell/state/tests/StateTestSupport.h"
#include "emulator/shell/tests/InProcessProgram.h"
#include "emulator/shell/tests/ShellTestSupport.h"
#include "tools/sample-game/DemoAssets.h"
#include "tools/sample-game/tests/DemoCheck.h"
#include "tools/sample-game/tests/DemoGolden.h"

namespace demo_test {
namespace {

constexpr uint32_t kFrameCounter = 0x10;  // work RAM word both cartridges count NMIs in
constexpr uint32_t kMoveCounter = 0x12;   // demo-mode1: sprite moves made
constexpr uint32_t kMathIndex = 0x14;     // demo-mode1: colour-maths mode 0-2
constexpr uint32_t kOamBuffer = 0x200;    // demo-mode1: OAM as the NMI sends it
constexpr size_t kSoundRate = 32000;

void expectHash(const Picture& picture, uint64_t golden, const std::string& name) {
    const std::string png = writePng(picture, name);
    EXPECT_FALSE(png.empty());
    const uint64_t hash = pictureHash(picture);
    EXPECT_EQ(hash, golden) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
}

double notePower(const std::vector<int16_t>& sound, size_t from, size_t to, int semitones) {
    return tonePower(sound, from, to, demo::hzOfPitch(demo::pitchFor(demo::noteHz(semitones))));
}

// After 240 frames: the player sprite at rest, a moving sprite where its speed took it, the
// backdrop gradient on lines no layer or sprite covers.
TEST(DemoMode1, PictureAfter240Frames) {
    DemoRun run(DEMO_MODE1_IMAGE);
    ASSERT_EQ(run.status(), 0);
    run.runFrames(kGoldenFrames);
    const Picture picture = run.picture();
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 224);

    // Sprite 0 at (120, 100): the ball's fill under its centre.
    EXPECT_EQ(picture.at(128, 108), exportedColour(demo::spriteColour(0, 1)));
    // Sprite 63 (palette 7) moves 4 pixels a frame from x 181 on lines 126-141. The picture shows
    // the moves made before the last one: the NMI sends OAM, then the main loop moves the sprites.
    const int moves = run.workRamWord(kMoveCounter) - 1;
    EXPECT_GT(moves, 200);
    const int x = (demo::spriteStart(63).x + moves * demo::spriteStart(63).speed) & 255;
    EXPECT_EQ(picture.at((x + 8) & 255, 134), exportedColour(demo::spriteColour(7, 1))) << "x " << x;
    // HDMA's colour 0 on lines below the layers and away from the sprite band and the text.
    for (int y : {150, 180, 200}) {
        for (int column : {2, 250}) {
            EXPECT_EQ(picture.at(column, y), exportedColour(demo::gradientColour(y))) << column << ", " << y;
        }
    }
    // By hand: line 150 is red 31 - 18 = 13 -> 107, green 4 + 9 = 13 -> 107, blue 18 -> 148.
    EXPECT_EQ(picture.at(2, 150), 0xFF946B6Bu);
    expectHash(picture, kMode1Golden, "demo_mode1");
}

// The tune: over the first two seconds the held chord's notes stand far above frequencies between
// the tune's notes; after the key-off of every voice the echo keeps sounding, weaker each repeat.
TEST(DemoMode1, TuneNotesAndEchoTail) {
    DemoRun run(DEMO_MODE1_IMAGE);
    ASSERT_EQ(run.status(), 0);
    run.runFrames(250);
    EXPECT_FALSE(writeWav(run.sound, "demo_mode1").empty());
    const size_t start = firstSound(run.sound);
    ASSERT_LT(start, kSoundRate / 2) << "no sound within half a second";
    const size_t end = start + 2 * kSoundRate;
    for (int semitones : demo::kChordSemitones) {
        const double note = notePower(run.sound, start, end, semitones);
        for (double between : {600.0, 720.0, 850.0}) {
            EXPECT_GT(note, 1000 * tonePower(run.sound, start, end, between)) << semitones << " vs " << between << " Hz";
        }
    }
    // Step 24 keys every voice off (3 s after the first step); their release takes 8 ms.
    const size_t keyOff =
        start + kSoundRate * demo::kMode1RestStep * demo::kMode1TicksPerStep * demo::kTimerDivisor / 8000;
    ASSERT_LT(keyOff + kSoundRate / 2, run.sound.size() / 2);
    const int playing = peakLeft(run.sound, keyOff - kSoundRate / 20, keyOff);
    const int tail = peakLeft(run.sound, keyOff + kSoundRate / 20, keyOff + kSoundRate / 4);
    const int later = peakLeft(run.sound, keyOff + kSoundRate / 4, keyOff + kSoundRate / 2);
    EXPECT_GT(playing, 5000);
    EXPECT_GT(tail, 1000) << "no echo after the key-off";
    EXPECT_LT(tail, playing);
    EXPECT_LT(later, tail / 2) << "the echo does not fade";
    EXPECT_EQ(soundHash(run.sound), 0xe3b14886c475c6a9ull) << std::hex << "hash 0x" << soundHash(run.sound);
}

// Pad 1 as the auto-read sees it; everything else reads as nothing pressed.
class HeldPad : public KMRD_controller {
public:
    uint16_t held = 0;  // $4219 in the high byte, $4218 in the low
    uint16_t getPortState(int pad) override { return pad == 0 ? held : 0; }
    uint8_t readAutoPortLow(int pad) override { return pad == 0 ? uint8_t(held) : 0; }
    uint8_t readAutoPortHigh(int pad) override { return pad == 0 ? uint8_t(held >> 8) : 0; }
    uint8_t readSerial4016() override { return 0; }
    uint8_t readSerial4017() override { return 0; }
    void write4016(uint8_t) override {}
    void write4017(uint8_t) override {}
    void write4200(uint8_t) override {}
    void write4201(uint8_t) override {}
    void startAutoPortRead() override {}
};

// Right held for 10 frames moves sprite 0 ten pixels; A pressed once steps the colour maths, which
// changes where BG1 meets BG2 (lines 32-63) and nothing below the layers.
TEST(DemoMode1, PadMovesThePlayerAndSwitchesTheMaths) {
    // Frames in step: the layers scroll, so the picture after A is compared with a run without it at
    // the same frame, made first (the emulator object holds one machine per process).
    Picture added;
    {
        DemoRun plain(DEMO_MODE1_IMAGE);
        ASSERT_EQ(plain.status(), 0);
        plain.runFrames(76);
        added = plain.picture();
    }
    HeldPad pad;
    DemoRun run(DEMO_MODE1_IMAGE, &pad);
    ASSERT_EQ(run.status(), 0);
    run.runFrames(60);
    const Picture before = run.picture();
    pad.held = 0x0100;  // right
    run.runFrames(10);
    pad.held = 0;
    run.runFrames(2);
    EXPECT_EQ(run.workRamWord(kOamBuffer) & 0xFF, 130);
    const Picture moved = run.picture();
    EXPECT_EQ(moved.at(138, 108), exportedColour(demo::spriteColour(0, 1)));
    EXPECT_NE(moved.at(122, 108), exportedColour(demo::spriteColour(0, 1)));
    EXPECT_EQ(before.at(122, 108), exportedColour(demo::spriteColour(0, 1)));

    pad.held = 0x0080;  // A
    run.runFrames(1);
    pad.held = 0;
    run.runFrames(1);
    EXPECT_EQ(run.workRamWord(kMathIndex), 1);
    run.runFrames(2);
    const Picture halved = run.picture();
    int changed = 0;
    for (int x = 0; x < 256; ++x) changed += halved.at(x, 40) != added.at(x, 40);
    EXPECT_GT(changed, 64);
    for (int x = 0; x < 256; ++x) EXPECT_EQ(halved.at(x, 190), added.at(x, 190)) << x;
}

// After 240 frames every sampled pixel is the plane's, worked out from the table the NMI chose.
TEST(DemoMode7, PictureAfter240Frames) {
    DemoRun run(DEMO_MODE7_IMAGE);
    ASSERT_EQ(run.status(), 0);
    run.runFrames(kGoldenFrames);
    const Picture picture = run.picture();
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 224);
    // Table (frame / 2) mod 64 of the NMI count; row y of the table is the matrix of picture row y,
    // which shows line y + 1 of the plane's frame. Plane pixel (8.8) of picture pixel (x, y):
    // A (x - 128) + B (y + 1 - 112) + 512 x 256, and C, D for the other axis.
    const int entry = run.workRamWord(kFrameCounter) / 2 % demo::kMode7Entries;
    int wrong = 0;
    for (int y = 0; y < 224; y += 3) {
        const demo::Mode7Matrix m = demo::mode7Matrix(entry, y);
        for (int x = 0; x < 256; x += 3) {
            const int32_t px = m.a * (x - 128) + m.b * (y + 1 - 112) + demo::kPlaneCentre * 256;
            const int32_t py = m.c * (x - 128) + m.d * (y + 1 - 112) + demo::kPlaneCentre * 256;
            const int tile = demo::planeTile((px >> 11) & 127, (py >> 11) & 127);
            const uint32_t want = exportedColour(demo::planePixel(tile, (px >> 8) & 7, (py >> 8) & 7));
            if (picture.at(x, y) != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << ", " << y;
        }
    }
    EXPECT_EQ(wrong, 0);
    expectHash(picture, kMode7Golden, "demo_mode7");
}

// The one voice walks the scale: each of the first three notes stands far above the others.
TEST(DemoMode7, ScaleOnOneVoice) {
    DemoRun run(DEMO_MODE7_IMAGE);
    ASSERT_EQ(run.status(), 0);
    run.runFrames(120);
    EXPECT_FALSE(writeWav(run.sound, "demo_mode7").empty());
    const size_t start = firstSound(run.sound);
    ASSERT_LT(start, kSoundRate / 2) << "no sound within half a second";
    const size_t step = kSoundRate * demo::kMode7TicksPerStep * demo::kTimerDivisor / 8000;
    EXPECT_GT(peakLeft(run.sound, start, start + step), 2000);
    for (size_t k = 0; k < 3; ++k) {
        const size_t from = start + k * step + step / 8, to = start + (k + 1) * step - step / 8;
        const double playing = notePower(run.sound, from, to, demo::kScaleSemitones[k]);
        for (int other : demo::kScaleSemitones) {
            if (other == demo::kScaleSemitones[k]) continue;
            EXPECT_GT(playing, 100 * notePower(run.sound, from, to, other)) << "step " << k << ", note " << other;
        }
    }
    EXPECT_EQ(soundHash(run.sound), 0x8994fa87a23732f9ull) << std::hex << "hash 0x" << soundHash(run.sound);
}

// The states a run of each cartridge gives (its sound driver's timers among them) load again in both
// formats: the readers' checks refuse no state this program writes.
TEST(DemoStates, EveryStateOfARunLoads) {
    for (const char* image : {DEMO_MODE1_IMAGE, DEMO_MODE7_IMAGE}) {
        SCOPED_TRACE(image);
        DemoRun run(image);
        ASSERT_EQ(run.status(), 0);
        EXPECT_TRUE(shell_test::everyStateLoads([&run] { run.runFrames(1); }, 60));
    }
}

// The program's frame loop runs each cartridge headless until SIGTERM and writes its last picture.
// The cartridges switch the display on after the sound upload, some frames in, however long those
// frames take: the signal goes once the picture unit has had the display on for two of the program's
// frames, so the last one is drawn whole with it on, and the black frames of the start are over.
TEST(DemoProgram, SigtermWritesTheScreenshot) {
    for (const char* image : {DEMO_MODE1_IMAGE, DEMO_MODE7_IMAGE}) {
        SCOPED_TRACE(image);
        shell_test::TemporaryDirectory directory;
        const std::string shot = directory / "shot.png";
        shell_test::InProcessProgram program(
            {"-rom", image, "-no-audio", "-no-cpurender", "--save-screenshot-on-quit", shot});
        ASSERT_EQ(program.Start(), 0);
        uint32_t displayOnAt = 0;
        const auto displayShown = [&displayOnAt] {
            KMRDEmuCore* emulator = std::atomic_ref<KMRDEmuCore*>(KMRDEmuCore::s_instance).load();
            KMRD::System* system = std::atomic_ref<KMRD::System*>(KMRDEmuCore::s_system).load();
            if (emulator == nullptr || system == nullptr) return false;
            const uint32_t frames = shell_test::InProcessProgram::FramesRun();
            if (displayOnAt == 0) {
                KMRD::KPPU& ppu = system->ppu;
                if (std::atomic_ref<uint8_t>(ppu.bForcedBlank).load(std::memory_order_relaxed) == 0 &&
                    std::atomic_ref<uint8_t>(ppu.nBrightness).load(std::memory_order_relaxed) != 0)
                    displayOnAt = frames;
                return false;
            }
            return frames >= displayOnAt + 2 &&
                   std::atomic_ref<uint32_t>(emulator->blankFrames).load(std::memory_order_relaxed) == 0;
        };
        const int32_t status = program.RunUntilTerminated(displayShown);
        program.Finish();
        EXPECT_TRUE(program.reachedReady) << "the display never came on";
        EXPECT_EQ(status, 0);
        int width = 0, height = 0, channels = 0;
        uint8_t* png = stbi_load(shot.c_str(), &width, &height, &channels, 4);
        ASSERT_NE(png, nullptr);
        int coloured = 0;  // the pictures are colourful: not blank
        for (int i = 0; i < width * height; ++i) coloured += png[4 * i] != png[4 * i + 2];
        stbi_image_free(png);
        EXPECT_EQ(width, 256);
        EXPECT_EQ(height, 224);
        EXPECT_GT(coloured, width * height / 4);
    }
}

}  // namespace
}  // namespace demo_test
