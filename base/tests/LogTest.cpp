/*
 * Tests the log writer LogWriteV and the console colour helpers. Short messages are formatted
 * without the log lock. Longer ones, up to 65,535 characters, use a shared buffer under the lock
 * when EnableLogLock has made it available, and are written unlocked otherwise. Anything longer is
 * refused and nothing is written. The colour tests swap TERM, call DetectConsoleColours and
 * compare what reaches a pseudo-terminal or a plain file.
 */
#include "base/Log.h"
#include "base/ConsoleColour.h"
#include "base/Result.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace {

using namespace std::chrono_literals;
using zund::kResultInvalidArgument;
using zund::kResultOutOfMemory;

std::int32_t WriteLog(std::FILE* stream, std::uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::int32_t WriteLog(std::FILE* stream, std::uint32_t colour, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::int32_t result = zund::LogWriteV(stream, colour, format, arguments);
    va_end(arguments);
    return result;
}

std::string ReadAll(std::FILE* file) {
    // Flushes pending output and rewinds, so everything written through the stream is read back
    // from the start.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char chunk[4096];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text.append(chunk, count);
    }
    return text;
}

// Each test gets its own temporary stream and leaves the log lock withdrawn.
class LogTest : public ::testing::Test {
protected:
    // tmpfile gives an unnamed file that is removed when it is closed.
    void SetUp() override { file_ = std::tmpfile(); }
    void TearDown() override {
        zund::DisableLogLock();
        std::fclose(file_);
    }
    std::FILE* file_ = nullptr;
};

TEST_F(LogTest, ShortMessageTakesNoLock) {
    zund::EnableLogLock();
    zund::SpinLock* lock = zund::LogLockPointer();
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->IsHeld());
    // The test itself holds the lock, so any writer that tries to take it blocks.
    lock->Lock();
    const std::string text(1023, 's');
    // A writer that wrongly locks would hang; it runs apart so the test can release it and fail.
    auto writer = std::async(std::launch::async, [&] { return WriteLog(file_, 0, "%s", text.c_str()); });
    const bool finished = writer.wait_for(5s) == std::future_status::ready;
    // Unlocked before the checks, so a writer that did block can still finish and get() does not
    // hang.
    lock->Unlock();
    EXPECT_TRUE(finished) << "a 1,023-character message waited for the log lock";
    EXPECT_EQ(writer.get(), 1023);
    EXPECT_EQ(ReadAll(file_), text);
}

TEST_F(LogTest, LongMessageUsesTheSharedBufferUnderTheLock) {
    zund::EnableLogLock();
    zund::SpinLock* lock = zund::LogLockPointer();
    lock->Lock();
    // 1,024 characters is one more than the 1,023 just shown to need no lock.
    const std::string text(1024, 'l');
    auto writer = std::async(std::launch::async, [&] { return WriteLog(file_, 0, "%s", text.c_str()); });
    // If the writer is still pending after 100 milliseconds, it is waiting on the lock.
    const bool finishedEarly = writer.wait_for(100ms) == std::future_status::ready;
    lock->Unlock();
    EXPECT_FALSE(finishedEarly) << "a 1,024-character message did not wait for the log lock";
    EXPECT_EQ(writer.get(), 1024);
    EXPECT_FALSE(lock->IsHeld());
    EXPECT_EQ(ReadAll(file_), text);
}

TEST_F(LogTest, MessageLengthsAroundBothBuffers) {
    struct Row {
        size_t length;
        std::int32_t expected;
        bool written;
    };
    // The limits sit at 1,023 characters without the lock and 65,535 with the shared buffer. At
    // 65,536 and beyond the writer returns kResultOutOfMemory and writes nothing.
    const Row rows[] = {
        {0, 0, true},
        {1023, 1023, true},
        {1024, 1024, true},
        {65535, 65535, true},
        {65536, static_cast<std::int32_t>(kResultOutOfMemory), false},
        {100000, static_cast<std::int32_t>(kResultOutOfMemory), false},
    };
    zund::EnableLogLock();
    for (const Row& row : rows) {
        std::FILE* file = std::tmpfile();
        const std::string text(row.length, 'm');
        const std::int32_t result = WriteLog(file, 0, "%s", text.c_str());
        EXPECT_EQ(result, row.expected) << "length " << row.length;
        EXPECT_EQ(ReadAll(file), row.written ? text : std::string()) << "length " << row.length;
        // Even a refused message must leave the lock released.
        EXPECT_FALSE(zund::LogLockPointer()->IsHeld()) << "lock left held after length " << row.length;
        std::fclose(file);
    }
}

TEST_F(LogTest, LongMessageWithoutTheLibraryStartIsWrittenUnlocked) {
    // With no lock available, a long message is still written in full.
    zund::DisableLogLock();
    const std::string text(3000, 'u');
    EXPECT_EQ(WriteLog(file_, 0, "%s", text.c_str()), 3000);
    EXPECT_EQ(ReadAll(file_), text);
}

TEST_F(LogTest, EncodingErrorWritesNothing) {
    const wchar_t text[] = {static_cast<wchar_t>(0x400), 0};
    // A conversion failure partway through means even the text before it is not written.
    EXPECT_EQ(WriteLog(file_, 0, "before %ls after", text),
              static_cast<std::int32_t>(kResultInvalidArgument));
    EXPECT_EQ(ReadAll(file_), "");
}

// 50 strings and 50 numbers, 2,000 characters in all: the second formatting pass must see the same arguments.
template <size_t... I>
std::pair<std::int32_t, std::string> LogHundredArguments(std::FILE* file, std::index_sequence<I...>) {
    // The arrays live in this frame, so the c_str pointers placed in the tuple stay valid for the
    // call.
    std::string strings[sizeof...(I)];
    int numbers[sizeof...(I)];
    for (size_t i = 0; i < sizeof...(I); ++i) {
        strings[i] = std::string(32, static_cast<char>('A' + i % 26)) + "-";
        numbers[i] = 1000000 + static_cast<int>(i);
    }
    std::string format;
    for (size_t i = 0; i < sizeof...(I); ++i) {
        format += "%s%d";
    }
    // Expands the index pack into one tuple of 100 values alternating string and number.
    // std::apply then passes them as separate variadic arguments.
    auto arguments = std::tuple_cat(std::make_tuple(strings[I].c_str(), numbers[I])...);
    const std::int32_t result = std::apply(
        [&](auto... values) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
            // The format is built at run time, so the compiler's format warnings are switched off
            // around this call only.
            return WriteLog(file, 0, format.c_str(), values...);
#pragma GCC diagnostic pop
        },
        arguments);
    std::string expected;
    for (size_t i = 0; i < sizeof...(I); ++i) {
        expected += strings[i] + std::to_string(numbers[i]);
    }
    return {result, expected};
}

TEST_F(LogTest, HundredArgumentsSurviveTheSecondPass) {
    zund::EnableLogLock();
    const auto [result, expected] = LogHundredArguments(file_, std::make_index_sequence<50>());
    ASSERT_EQ(expected.size(), 2000u);
    // Each pair prints 33 characters of string and a 7-digit number, 40 in all, and 50 pairs give
    // 2,000.
    EXPECT_EQ(result, 2000);
    EXPECT_EQ(ReadAll(file_), expected);
}

TEST_F(LogTest, LogWritesToStandardOutputWithoutColour) {
    setenv("TERM", "xterm-256color", 1);
    zund::DetectConsoleColours();
    ::testing::internal::CaptureStdout();
    // The returned 9 counts the characters of "value 42\n". The output holds no escape sequence
    // even though TERM names a colour terminal.
    const std::int32_t result = zund::Log("value %d%s", 42, "\n");
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 9);
    EXPECT_EQ(output, "value 42\n");
}

TEST(ConsoleColourTest, TerminalNamesAreComparedExactly) {
    const std::pair<const char*, bool> rows[] = {
        {"xterm", true},           {"xterm-color", true}, {"xterm-256color", true}, {"screen", true},
        {"screen-256color", true}, {"linux", true},       {"XTERM", false},         {"xterm-kitty", false},
        {"vt100", false},          {"", false},           {"dumb", false},          {nullptr, false},
    };
    for (const auto& [name, expected] : rows) {
        // Names match only in full and with exact case, so "XTERM" and "xterm-kitty" are refused.
        EXPECT_EQ(zund::IsColourTerminalName(name), expected) << (name ? name : "(unset)");
    }
}

// A pseudo-terminal pair: the log writes to the slave, the test reads what arrived at the master.
class PseudoTerminal {
public:
    PseudoTerminal() {
        termios raw{};
        // Raw mode keeps the terminal from translating bytes, so the master sees exactly what was
        // written.
        cfmakeraw(&raw);
        if (openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        // The FILE takes over the slave descriptor, so closing the stream in the destructor closes
        // it too.
        stream_ = fdopen(slave_, "w");
    }
    ~PseudoTerminal() {
        std::fclose(stream_);
        close(master_);
    }
    std::FILE* Stream() const { return stream_; }
    std::string Drain() {
        std::fflush(stream_);
        std::string text;
        char chunk[256];
        pollfd entry{master_, POLLIN, 0};
        // Reads until no data arrives for 200 milliseconds; a read error or end of data also stops
        // it.
        while (poll(&entry, 1, 200) > 0) {
            const ssize_t count = read(master_, chunk, sizeof chunk);
            if (count <= 0) {
                break;
            }
            text.append(chunk, static_cast<size_t>(count));
        }
        return text;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::FILE* stream_ = nullptr;
};

TEST(ConsoleColourTest, ColourWrapsTextOnlyOnAKnownTerminal) {
    enum class Stream { Terminal, File };
    struct Row {
        const char* term; // null: unset
        std::uint32_t colour;
        Stream stream;
        bool coloured;
    };
    // Colour appears only with a known TERM, a terminal stream and a colour such as 2 or 12.
    // Colour 0, colour 16, an unknown or unset TERM, or a plain file each give bare text.
    const Row rows[] = {
        {"xterm-256color", 12, Stream::Terminal, true},  {"linux", 2, Stream::Terminal, true},
        {nullptr, 12, Stream::Terminal, false},          {"vt100", 12, Stream::Terminal, false},
        {"xterm-256color", 0, Stream::Terminal, false},  {"xterm-256color", 12, Stream::File, false},
        {"xterm-256color", 16, Stream::Terminal, false},
    };
    // TERM is saved here and restored afterwards, so later tests see the environment they started
    // with.
    const char* savedTerm = std::getenv("TERM");
    const std::optional<std::string> saved = savedTerm ? std::optional<std::string>(savedTerm) : std::nullopt;
    for (const Row& row : rows) {
        if (row.term != nullptr) {
            setenv("TERM", row.term, 1);
        } else {
            unsetenv("TERM");
        }
        zund::DetectConsoleColours();
        std::string output;
        std::int32_t result;
        if (row.stream == Stream::Terminal) {
            PseudoTerminal terminal;
            result = WriteLog(terminal.Stream(), row.colour, "alert %d", 7);
            output = terminal.Drain();
        } else {
            std::FILE* file = std::tmpfile();
            result = WriteLog(file, row.colour, "alert %d", 7);
            output = ReadAll(file);
            std::fclose(file);
        }
        // A coloured line is the colour's sequence, then the text, then the reset sequence.
        const std::string expected =
            row.coloured ? std::string(zund::kConsoleColourSequences[row.colour]) + "alert 7\33[0m"
                         : "alert 7";
        // The count is the 7 characters of text and never includes escape sequences.
        EXPECT_EQ(result, 7);
        EXPECT_EQ(output, expected) << "TERM " << (row.term ? row.term : "(unset)") << " colour "
                                    << row.colour << (row.stream == Stream::File ? " file" : " terminal");
    }
    if (saved) {
        setenv("TERM", saved->c_str(), 1);
    } else {
        unsetenv("TERM");
    }
    // Detection runs again so the colour switch matches the restored TERM.
    zund::DetectConsoleColours();
}

TEST(ConsoleColourTest, ErrorColourIsBrightRed) {
    EXPECT_STREQ(zund::kConsoleColourSequences[zund::kConsoleColourErrorRed], "\33[31;1m");
    // Index 0 has an empty sequence, so colour 0 adds no bytes.
    EXPECT_STREQ(zund::kConsoleColourSequences[0], "");
}

} // namespace
