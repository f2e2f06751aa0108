// The input log: the written text (worked example golden file), value texts, the parser, channel
// lookups, the "# Sha1 " check, growth and inputs files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/tests/TemporaryDirectory.h"
#include "emulator/shell/Sha1Kernel.h"
#include "emulator/shell/input/InputLog.h"
#include "emulator/shell/input/ReplayInput.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace {

using zund::testing::TemporaryDirectory;

constexpr const char* kRomMd5 = "d41d8cd98f00b204e9800998ecf8427e";

// The worked example: pad 1 connected, pad 2 absent, both pads read every frame, Up held in frames
// 3 and 4.
std::string workedExample() {
    // Begin starts the text with InputLog::kHeaderLine and Append adds raw text, so the RomMd5
    // line follows the header directly, as the hand-checked prefix below requires.
    InputLog log;
    log.Begin();
    log.Append("# RomMd5: ");
    log.Append(kRomMd5);
    log.Append("\n");
    // Six hundred frames at sixty per second end on the ten-second mark, which is why the text
    // closes with the '# 0m10s (frame 600)' line.
    for (int frame = 1; frame <= 600; ++frame) {
        const struct {
            const char* name;
            float value;
        } values[] = {{"TrellA", 1}, {"TrellB", 0}, {"TrellC", 0}, {"TrellD", 0}, {"Reset", 0}, {"Shot", 0},
                      {"Resume", 0}, {"Save", 0}, {"V", frame == 3 || frame == 4 ? 2048.0f : 0.0f}, {"W", 0}};
        log.PlayFrame();  // resets the lookup cursor, as every frame does
        // WriteChannel writes a name and value only when the value differs from the channel's last
        // one, so frame 1 writes all ten, frame 2 only '_', frame 3 'V2048_', frame 4 '_' and
        // frame 5 'V0_'.
        for (const auto& v : values) log.WriteChannel(log.FindChannel(v.name), v.value);
        log.EndFrame();
    }
    return std::string(log.Text());
}

TEST(inputlog_golden, WorkedExampleMatchesTheFile) {
    const std::string expected = shell_test::readText(std::string(SHELL_TEST_FIXTURES) + "/inputlog/worked_example.txt");
    ASSERT_FALSE(expected.empty());
    const std::string text = workedExample();
    EXPECT_EQ(text, expected);
    // Hand-checked pieces of the same text.
    EXPECT_EQ(text.find(std::string(InputLog::kHeaderLine) + "# RomMd5: " + kRomMd5 + "\n"
                        "TrellA1TrellB0TrellC0TrellD0Reset0Shot0Resume0Save0V0W0__V2048__V0_"), 0u);
    // The 22 characters are frame 600's '_', a line feed, then the 19-character timestamp comment
    // and its line feed.
    EXPECT_EQ(text.substr(text.size() - 22), "_\n# 0m10s (frame 600)\n");
}

TEST(InputLogText, ValueTextsAndTotal) {
    InputLog log;
    log.Begin();
    const size_t header = log.Text().size();
    InputChannel& c = log.FindChannel("Q");
    // Integral values are written without decimals and 0.5 with six; the final 1.0 repeats the
    // previous value, so six writes give five entries.
    for (float v : {0.5f, 65535.0f, -1.0f, 0.0f, 1.0f, 1.0f}) log.WriteChannel(c, v);
    EXPECT_EQ(log.Text().substr(header), "Q0.500000Q65535Q-1Q0Q1");
    // 3900 frames are 65 seconds, and 65 is no multiple of ten, so no automatic timestamp ends the
    // text; the explicit ' Total' one follows the blank line.
    for (int i = 0; i < 3900; ++i) log.EndFrame();
    log.Append("\n");
    log.WriteTimestamp(" Total");
    const std::string text(log.Text());
    EXPECT_EQ(text.substr(text.size() - 29), "\n\n# Total 1m05s (frame 3900)\n");
    EXPECT_NE(text.find("# 1m00s (frame 3600)\n"), std::string::npos);
}

TEST(InputLogText, FirstFrameAfterBeginWritesEveryChannel) {
    InputLog log;
    log.Begin();
    log.WriteChannel(log.FindChannel("A"), 3);
    log.EndFrame();
    log.EndFrame();
    // A second Begin restarts the text and drops 'A3__', yet the channel keeps its value: the
    // first EndFrame after it writes every known channel again.
    log.Begin();
    log.EndFrame();
    EXPECT_EQ(log.Text(), std::string(InputLog::kHeaderLine) + "A3_");
}

// One parse case: the text is loaded and PlayFrame is called `frames` times. Then mode, channel
// count, line (only while still playing) and one channel's value are checked.
struct ParseRow {
    const char* text;
    int frames;          // PlayFrame calls
    const char* name;    // channel checked ("" for none)
    float value;
    int line;
    int mode;
    int channelCount;
};

TEST(InputLogParser, Table) {
    // A 20-letter name is dropped while a 19-letter one is kept. An empty text, or running past
    // the last frame, switches to recording. A '#' comment runs to the line end, and line feeds
    // advance `line`. A missing number reads 0 and an overflowing one reads as infinity.
    const ParseRow rows[] = {
        {"V12  W3 _", 1, "W", 3, 1, InputLog::kPlay, 2},
        {"V12  W3 _", 1, "V", 12, 1, InputLog::kPlay, 2},
        {"V12#note\nW3_", 1, "W", 3, 2, InputLog::kPlay, 2},
        {"ABCDEFGHIJKLMNOPQRST5V7_", 1, "V", 7, 1, InputLog::kPlay, 1},
        {"ABCDEFGHIJKLMNOPQRS5_", 1, "ABCDEFGHIJKLMNOPQRS", 5, 1, InputLog::kPlay, 1},
        {"", 1, "", 0, 0, InputLog::kRecord, 0},
        {"V5", 1, "V", 5, 1, InputLog::kPlay, 1},
        {"V5", 2, "V", 5, 0, InputLog::kRecord, 1},
        {"V5_\n\n# end\n", 2, "V", 5, 0, InputLog::kRecord, 1},
        {"V-2.5e1_", 1, "V", -25, 1, InputLog::kPlay, 1},
        {"V_", 1, "V", 0, 1, InputLog::kPlay, 1},
        {"\x01\xff\x80V3\r\t_", 1, "V", 3, 1, InputLog::kPlay, 1},
        {"V99999999999999999999999999999999999999999999_", 1, "V", HUGE_VALF, 1, InputLog::kPlay, 1},
    };
    for (const ParseRow& row : rows) {
        InputLog log;
        // The last argument false skips the '# Sha1 ' check, as the Sha1Line test shows.
        ASSERT_TRUE(log.Load(row.text, uint32_t(std::strlen(row.text)), false)) << row.text;
        for (int i = 0; i < row.frames; ++i) log.PlayFrame();
        EXPECT_EQ(log.mode, row.mode) << row.text;
        EXPECT_EQ(log.channelCount, row.channelCount) << row.text;
        if (row.mode == InputLog::kPlay) {
            EXPECT_EQ(log.line, row.line) << row.text;
        }
        if (*row.name != 0) {
            EXPECT_EQ(log.FindChannel(row.name).value, row.value) << row.text;
        }
    }
}

TEST(InputLogParser, ThirtySecondNameNeverStays) {
    InputLog log;
    // 31 distinct names such as 'Na0' and 'Nb1' fill every kept slot.
    for (int i = 0; i < 31; ++i) log.FindChannel(("N" + std::string(1, char('a' + i % 26)) + std::to_string(i)).c_str()).value = float(i);
    EXPECT_EQ(log.channelCount, 31);
    // The 32nd name gets a usable channel but is not counted, and looking it up again gives a
    // fresh value of 0.
    log.FindChannel("Extra").value = 99;
    EXPECT_EQ(log.channelCount, 31);
    EXPECT_EQ(log.FindChannel("Extra").value, 0) << "re-added with value 0";
    log.FindChannel("Other");
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(log.FindChannel(("N" + std::string(1, char('a' + i % 26)) + std::to_string(i)).c_str()).value, float(i));
}

TEST(InputLogParser, LookupsInTheSameOrderTakeAtMostTwoComparisons) {
    InputLog log;
    const char* names[] = {"TrellA", "TrellB", "TrellC", "TrellD", "Reset", "Shot", "Resume", "Save", "V", "W", "X", "Y"};
    log.Begin();
    for (int frame = 0; frame < 50; ++frame) {
        log.PlayFrame();
        for (const char* name : names) {
            const uint64_t before = log.nameComparisons;
            log.WriteChannel(log.FindChannel(name), float(frame % 3));
            // Frame 0 adds the twelve channels, so its comparisons are not bounded; later frames
            // look names up in the order they were added.
            if (frame > 0) {
                EXPECT_LE(log.nameComparisons - before, 2u) << name;
            }
        }
        log.EndFrame();
    }
}

std::string withSha1Line(const std::string& body) {
    // The digest covers the body only, not the '# Sha1 ' line that is prepended to it.
    uint8_t digest[20];
    sha1Kernel(digest, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    char hex[41];
    for (int i = 0; i < 20; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::string("# Sha1 ") + hex + "\n" + body;
}

TEST(InputLogLoad, Sha1Line) {
    const std::string body = std::string(InputLog::kHeaderLine) + "V7_";
    const std::string good = withSha1Line(body);
    std::string bad = good;
    // Offset 10 lies inside the 40 hex digits that start at offset 7, so one digit changes and the
    // digest no longer matches.
    bad[10] = bad[10] == 'a' ? 'b' : 'a';

    InputLog log;
    // A text with no '# Sha1 ' line still loads when the check is on.
    ASSERT_TRUE(log.Load("W1_", 3, true));
    log.PlayFrame();
    EXPECT_FALSE(log.Load(bad.data(), uint32_t(bad.size()), true));
    EXPECT_EQ(log.mode, InputLog::kPlay);
    EXPECT_EQ(log.playCursor, 3u) << "the refused load left the log as it was";
    EXPECT_STREQ(log.text.get(), "W1_");

    EXPECT_TRUE(log.Load(bad.data(), uint32_t(bad.size()), false));
    EXPECT_TRUE(log.Load(good.data(), uint32_t(good.size()), true));
    // A matching line is removed: the kept text starts at the header.
    EXPECT_STREQ(log.text.get(), body.c_str());
    EXPECT_TRUE(log.Load(body.data(), uint32_t(body.size()), true));
    log.PlayFrame();
    EXPECT_EQ(log.FindChannel("V").value, 7);
    // 47 is '# Sha1 ' plus 40 digits without the line feed; the line is only accepted with it.
    EXPECT_FALSE(parseSha1Header(good.data(), 47));
    EXPECT_TRUE(parseSha1Header(good.data(), int32_t(good.size())));
}

TEST(InputLogText, GrowthKeepsTheText) {
    InputLog log;
    log.Begin();
    EXPECT_EQ(log.capacity, InputLog::kInitialCapacity);
    std::string expected(log.Text());
    for (int i = 0; i < 30000; ++i) {
        const std::string piece = "Abc" + std::to_string(i) + "_";
        // Thirty thousand pieces outgrow kInitialCapacity once but stay under twice it, so exactly
        // one doubling happens and the copy must keep every earlier character.
        log.Append(piece);
        expected += piece;
    }
    EXPECT_GT(expected.size(), size_t(InputLog::kInitialCapacity));
    EXPECT_EQ(log.capacity, 2 * InputLog::kInitialCapacity);
    EXPECT_EQ(log.Text(), expected);
    int32_t length = 0;
    EXPECT_EQ(std::string(log.GetText(length)), expected);
    EXPECT_EQ(size_t(length), expected.size());
}

// An hour of frames whose ten channels never change fits the first buffer: recording never reallocates.
TEST(InputLogText, AnHourOfUnchangedFramesKeepsTheFirstBuffer) {
    const char* names[] = {"TrellA", "TrellB", "TrellC", "TrellD", "Reset", "Shot", "Resume", "Save", "V", "W"};
    InputLog log;
    log.Begin();
    const char* buffer = log.text.get();
    // 216000 frames at sixty per second are one hour; after frame 0's ones, frame 1 writes the
    // zeros once and later frames add only frame ends.
    for (int frame = 0; frame < 216000; ++frame) {
        for (const char* name : names) log.WriteChannel(log.FindChannel(name), frame == 0 ? 1.0f : 0.0f);
        log.EndFrame();
    }
    EXPECT_EQ(log.text.get(), buffer);
    EXPECT_EQ(log.capacity, InputLog::kInitialCapacity);
    EXPECT_NE(log.Text().find("# 60m00s (frame 216000)\n"), std::string_view::npos);
}

TEST(InputLogText, OneFramePerUnchangedCharacter) {
    InputLog log;
    log.Begin();
    log.WriteChannel(log.FindChannel("V"), 0);
    const uint32_t capacity = log.capacity;
    // One character per frame, a line feed per second and a comment per ten seconds: 55 minutes fit.
    for (int i = 0; i < 200000; ++i) log.EndFrame();
    EXPECT_EQ(log.capacity, capacity);
    EXPECT_LT(log.writeEnd, capacity);
    EXPECT_GT(log.writeEnd, 200000u);
}

TEST(InputLogLoad, InputsFiles) {
    TemporaryDirectory directory;
    ReplayInput agent;
    g_inputLog = InputLog();
    agent.currentInputsPath = "before.inputs";
    EXPECT_FALSE(loadInputsFile(agent, directory / "missing.inputs"));
    // A directory path is refused like a missing file, and neither refusal changes
    // currentInputsPath.
    EXPECT_FALSE(loadInputsFile(agent, directory.Path().string()));
    EXPECT_EQ(agent.currentInputsPath, "before.inputs");
    shell_test::writeBytes(directory / "a.inputs", {'V', '3', '_'});
    EXPECT_TRUE(loadInputsFile(agent, directory / "a.inputs"));
    EXPECT_EQ(agent.currentInputsPath, directory / "a.inputs");
    EXPECT_EQ(g_inputLog.mode, InputLog::kPlay);
    g_inputLog = InputLog();
}

TEST(InputLogLoad, VersionHeaderDecidesThePadRegisterRestore) {
    // A text without a version line, and version 1.7.529, predate the restore; 1.7.530 and the
    // current header line do not.
    EXPECT_TRUE(predatesPadRegisterRestore("V1_"));
    EXPECT_TRUE(predatesPadRegisterRestore("# Inputs version 1.7.529\n"));
    EXPECT_FALSE(predatesPadRegisterRestore("# Inputs version 1.7.530\n"));
    EXPECT_FALSE(predatesPadRegisterRestore(InputLog::kHeaderLine));
}

TEST(InputLogCopy, CopyChannels) {
    InputLog source, destination;
    source.FindChannel("A").value = 4;
    source.FindChannel("B").value = 5;
    destination.Begin();
    // CopyChannels writes each source channel as name and value into the destination's text,
    // without a frame end.
    InputLog::CopyChannels(destination, source);
    EXPECT_EQ(destination.Text(), std::string(InputLog::kHeaderLine) + "A4B5");
    destination.injected = true;
    destination.FindChannel("A").value = 9;
    source.FindChannel("A").value = 1;
    // With `injected` set, the copy leaves the destination's value of 9 in place.
    InputLog::CopyChannels(destination, source);
    EXPECT_EQ(destination.FindChannel("A").value, 9);
}

} // namespace
