// The rollback ring and its directory: closing segments, the dump (names, digest lines, frame
// counts, crash safety) and reading a directory back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/tests/TemporaryDirectory.h"
#include "emulator/shell/Sha1Kernel.h"
#include "emulator/shell/rollback/RollbackRecorder.h"
#include "emulator/shell/tests/ShellTestSupport.h"
#include "emulator/video/flash/RollbackSeekSeam.h"

namespace {

using shell_test::readText;
using zund::testing::TemporaryDirectory;

// Numbers the fake snapshots; tests reset it so states read "state 0", "state 1", and so on in
// capture order.
int s_captures = 0;

// The "snapshot" is the capture number, kept as the entry's state bytes.
void captureNumber(RollbackEntry& entry) {
    const std::string text = "state " + std::to_string(s_captures++);
    ASSERT_EQ(entry.state.Resize(uint32_t(text.size())), zund::kResultSuccess);
    std::memcpy(entry.state.data(), text.data(), text.size());
    entry.snapshotValid = entry.stateStale = true;
}

class RollbackDirectory : public ::testing::Test {
protected:
    // Swaps in the numbering capture. TearDown restores it and sets failWrite back to never
    // failing, since some tests replace it.
    void SetUp() override {
        s_captures = 0;
        previousCapture = rollbackseams::captureSnapshot;
        rollbackseams::captureSnapshot = captureNumber;
    }
    void TearDown() override {
        rollbackseams::captureSnapshot = previousCapture;
        rollbackseams::failWrite = [](const std::string&) { return false; };
    }
    void (*previousCapture)(RollbackEntry&) = nullptr;

    // Records `frames` frames of changing pad words in segments of `period`, as the frame loop does.
    void record(RollbackRecorder& recorder, uint32_t period, int frames) {
        // Each time the log reaches period frames, the segment is closed and a new log begun. With
        // period 60 over 200 frames this closes at 60, 120 and 180, leaving 20 frames open.
        recorder.snapshotPeriod = period;
        captureNumber(recorder.NextEntry());
        recorder.log.Begin();
        for (int f = 0; f < frames; ++f) {
            recorder.log.PlayFrame();
            // The V value changes every 7 frames, cycling through 0, 16, 32, 48 and 64.
            recorder.log.WriteChannel(recorder.log.FindChannel("V"), float((f / 7) % 5 * 16));
            recorder.log.EndFrame();
            if (uint32_t(recorder.log.frameCount) >= period) {
                recorder.CloseEntry();
                recorder.log.Begin();
            }
        }
    }
    // Sorted so comparisons don't depend on directory iteration order.
    std::vector<std::string> files(const TemporaryDirectory& directory) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The ring keeps six entries, so after eight the oldest (age 0) is the third one made, with frames
// 2.
TEST_F(RollbackDirectory, RingAges) {
    RollbackRecorder recorder;
    for (int i = 0; i < 8; ++i) recorder.NextEntry().frames = uint32_t(i);
    EXPECT_EQ(recorder.count, 6u);
    for (uint32_t age = 0; age < 6; ++age) EXPECT_EQ(recorder.EntryAt(age).frames, age + 2);
}

// Each closed 60-frame segment gives a pair; the newest entry is written as a .break only. 421
// frames make eight entries, and the ring's six are written numbered from 0.
TEST_F(RollbackDirectory, DumpTable) {
    struct Row {
        const char* what;
        uint32_t period;
        int frames;
        bool sramHash;
        std::vector<std::string> expected;
    } rows[] = {
        {"default period: one segment", 0xFFFFFFFF, 200, false, {"0.break"}},
        {"period 60, quit one frame after the seventh period", 60, 421, false,
         {"0.break", "0.inputs", "1.break", "1.inputs", "2.break", "2.inputs", "3.break", "3.inputs", "4.break",
          "4.inputs", "5.break"}},
        {"quit right after a boundary: no empty segment kept open", 60, 120, false,
         {"0.break", "0.inputs", "1.break", "1.inputs", "2.break"}},
        {"with the sram hash", 60, 61, true, {"0.break", "0.inputs", "1.break", "sram.hash"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Restarts the numbering for each row's recording.
        s_captures = 0;
        TemporaryDirectory directory;
        RollbackRecorder recorder;
        recorder.outputDir = directory.Path().string();
        recorder.writeSramHash = row.sramHash;
        record(recorder, row.period, row.frames);
        ASSERT_TRUE(recorder.DumpBreak());
        EXPECT_EQ(files(directory), row.expected);
        for (const std::string& name : row.expected) {
            if (name.find(".inputs") == std::string::npos) continue;
            const std::string text = readText(directory / name);
            ASSERT_GT(text.size(), 48u);
            EXPECT_TRUE(parseSha1Header(text.data(), int32_t(text.size()))) << name;
            // Each .inputs file ends on the segment's last frame and a total line of frame 60.
            EXPECT_EQ(text.substr(text.size() - 28), "_\n\n# Total 0m01s (frame 60)\n") << name;
        }
    }
}

TEST_F(RollbackDirectory, DefaultPeriodDumpsTheFirstStateAsFinal) {
    // With one segment for the whole run the ring holds the start state only.
    TemporaryDirectory directory;
    RollbackRecorder recorder;
    recorder.outputDir = directory.Path().string();
    record(recorder, 0xFFFFFFFF, 30);
    ASSERT_TRUE(recorder.DumpBreak());
    // The dumped final state is the capture made when recording began, not a new one.
    EXPECT_EQ(readText(directory / "0.break"), "state 0");
}

// 200 frames at period 60 give three closed 60-frame segments plus a final state, 180 frames in
// all. The playback frame at entry 2 is 60 + 60 = 120.
TEST_F(RollbackDirectory, ReadBack) {
    TemporaryDirectory directory;
    RollbackRecorder recorder;
    recorder.outputDir = directory.Path().string();
    record(recorder, 60, 200);
    ASSERT_TRUE(recorder.DumpBreak());

    RollbackRecorder replay;
    replay.snapshotPeriod = 60;
    replay.inputDir = directory.Path().string();
    ASSERT_TRUE(replay.OpenSession(false));
    ASSERT_EQ(replay.count, 4u);
    for (uint32_t age = 0; age < 3; ++age) {
        EXPECT_FALSE(replay.EntryAt(age).inputsInvalid) << age;
        EXPECT_EQ(replay.EntryAt(age).frames, 60u);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(replay.EntryAt(3).state.data()), replay.EntryAt(3).state.size()),
              "state 3");
    EXPECT_EQ(replay.GetTotalFrames(), 180u);
    replay.current = 2;
    EXPECT_EQ(replay.GetPlaybackFrame(), 120u);

    // Without 2.inputs, 2.break is the final state even though 3.break exists.
    std::filesystem::remove(directory / "2.inputs");
    ASSERT_TRUE(replay.OpenSession(false));
    EXPECT_EQ(replay.count, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(replay.EntryAt(2).state.data()), replay.EntryAt(2).state.size()),
              "state 2");

    // A bad digest line marks its segment invalid; it then counts as a whole period.
    std::string text = readText(directory / "1.inputs");
    // Flips one character so the file's digest line no longer matches.
    text[10] = text[10] == '0' ? '1' : '0';
    shell_test::writeBytes(directory / "1.inputs", std::vector<uint8_t>(text.begin(), text.end()));
    // Too short to hold a header, so this segment is also marked invalid.
    shell_test::writeBytes(directory / "0.inputs", {'#', ' ', 'S'});  // truncated
    ASSERT_TRUE(replay.OpenSession(false));
    EXPECT_TRUE(replay.EntryAt(0).inputsInvalid);
    EXPECT_TRUE(replay.EntryAt(1).inputsInvalid);

    replay.inputDir = directory / "missing";
    // A missing input directory makes the open fail.
    EXPECT_FALSE(replay.OpenSession(false));
}

// Every seek that lands runs the flash filters' seek hook once; a refused one does not.
TEST_F(RollbackDirectory, SeekRunsTheSeekHookOnlyWhenItLands) {
    TemporaryDirectory directory;
    RollbackRecorder recorder;
    recorder.outputDir = directory.Path().string();
    record(recorder, 60, 200);
    ASSERT_TRUE(recorder.DumpBreak());
    RollbackRecorder replay;
    replay.snapshotPeriod = 60;
    replay.inputDir = directory.Path().string();
    ASSERT_TRUE(replay.OpenSession(false));
    // Static so that the captureless lambda, which must convert to a function pointer, can count.
    static int s_seeks = 0;
    s_seeks = 0;
    flash::setRollbackSeekCallback([](void*) { ++s_seeks; }, nullptr);
    const auto previousLoad = rollbackseams::loadState;
    // Loads always succeed, so only the ring's own checks can refuse a seek.
    rollbackseams::loadState = [](const ByteBuffer&) { return true; };
    EXPECT_TRUE(replay.SeekTo(1));
    EXPECT_TRUE(replay.SeekTo(0));
    EXPECT_EQ(s_seeks, 2);
    // An index equal to count lies past the newest entry.
    EXPECT_FALSE(replay.SeekTo(replay.count)) << "beyond the ring";
    replay.EntryAt(2).inputsInvalid = true;
    EXPECT_FALSE(replay.SeekTo(2)) << "segment without valid inputs";
    EXPECT_EQ(s_seeks, 2);
    rollbackseams::loadState = previousLoad;
    flash::setRollbackSeekCallback(nullptr, nullptr);
}

// A dump either writes every file or leaves the directory as it was.
TEST_F(RollbackDirectory, FailedDumpKeepsThePreviousRecording) {
    TemporaryDirectory directory;
    RollbackRecorder first;
    first.outputDir = directory.Path().string();
    record(first, 60, 200);
    ASSERT_TRUE(first.DumpBreak());
    std::vector<std::string> before;
    // Names paired with contents, so a changed, extra or missing file all show up.
    for (const std::string& name : files(directory)) before.push_back(name + ":" + readText(directory / name));

    // A second, shorter recording whose dump fails at each file in turn.
    const std::vector<std::string> names = {"0.break", "0.inputs", "1.break"};
    for (const std::string& failing : names) {
        SCOPED_TRACE(failing);
        // Static for the captureless lambda, as above.
        static std::string s_failing;
        s_failing = failing;
        rollbackseams::failWrite = [](const std::string& name) { return name == s_failing; };
        // Starting at 100 tells this recording's states apart from the first recording's.
        s_captures = 100;
        RollbackRecorder second;
        second.outputDir = directory.Path().string();
        record(second, 60, 70);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(second.DumpBreak());
        const std::string output = testing::internal::GetCapturedStdout();
        // The message names the file that could not be written.
        EXPECT_NE(output.find("couldn't write " + directory / failing), std::string::npos) << output;
        std::vector<std::string> after;
        for (const std::string& name : files(directory)) after.push_back(name + ":" + readText(directory / name));
        EXPECT_EQ(after, before);
    }
    rollbackseams::failWrite = [](const std::string&) { return false; };

    // The same shorter recording dumped without a fault replaces it and removes the stale pairs.
    s_captures = 100;
    RollbackRecorder second;
    second.outputDir = directory.Path().string();
    record(second, 60, 70);
    ASSERT_TRUE(second.DumpBreak());
    EXPECT_EQ(files(directory), (std::vector<std::string>{"0.break", "0.inputs", "1.break"}));
    // The final state is this recording's second capture.
    EXPECT_EQ(readText(directory / "1.break"), "state 101");
}

TEST_F(RollbackDirectory, MissingOutputDirectoryFailsWithAMessage) {
    TemporaryDirectory directory;
    RollbackRecorder recorder;
    recorder.outputDir = directory / "missing";
    record(recorder, 60, 70);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(recorder.DumpBreak());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("couldn't write"), std::string::npos);
    // An empty output directory fails too.
    recorder.outputDir.clear();
    EXPECT_FALSE(recorder.DumpBreak());
}

// Blocks up to 4 KiB; anything larger fails.
class SmallBlocks : public zund::Allocator {
public:
    void* Allocate(uint32_t size, uint32_t alignment, uint32_t) override {
        // Sizes are rounded up to a multiple of the alignment, as std::aligned_alloc requires.
        return size > 4096 ? nullptr : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Free(void* block) override { std::free(block); }
};

TEST(ByteBufferTest, ResizeGrowsAndKeepsBytes) {
    SmallBlocks blocks;
    ByteBuffer buffer(&blocks);
    ASSERT_EQ(buffer.Resize(3), zund::kResultSuccess);
    // Capacity can exceed the requested size: 3 gives 4 and 5 gives 6, while 100 gives exactly
    // 100.
    EXPECT_EQ(buffer.capacity(), 4u);
    std::memcpy(buffer.data(), "abc", 3);
    ASSERT_EQ(buffer.Resize(5), zund::kResultSuccess);
    EXPECT_EQ(buffer.capacity(), 6u);
    EXPECT_EQ(std::memcmp(buffer.data(), "abc", 3), 0);
    ASSERT_EQ(buffer.Resize(100), zund::kResultSuccess);
    EXPECT_EQ(buffer.capacity(), 100u);
    ASSERT_EQ(buffer.Resize(1), zund::kResultSuccess);
    // Shrinking keeps the capacity.
    EXPECT_EQ(buffer.capacity(), 100u);
    // 5000 is over SmallBlocks' 4 KiB limit.
    EXPECT_EQ(buffer.Resize(5000), ByteBuffer::kOutOfMemory);
    EXPECT_EQ(buffer.size(), 1u) << "a failed growth changes nothing";
    EXPECT_EQ(buffer.data()[0], 'a');
}

} // namespace
