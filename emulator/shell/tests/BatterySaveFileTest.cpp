// The battery-save file set: digest regions, checksum, SHA-1 backends, restore table, crash safety.
#include <algorithm>
#include <filesystem>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "emulator/shell/BatterySaveFile.h"
#include "emulator/shell/Sha1Kernel.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace shell_test {
namespace {


// Renders bytes as lower-case hex, two digits each, so a digest can be compared with a literal
// string and printed readably when the comparison fails.
std::string hex(const uint8_t* bytes, size_t size) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// Byte i is i*7+seed, truncated to 8 bits; seed 10 gives 10, 17, 24 and so on. Different seeds
// give different images, and in every image byte 1 minus byte 0 is 7 mod 256.
std::vector<uint8_t> pattern(uint8_t seed) {
    std::vector<uint8_t> ram(kRamSize);
    for (uint32_t i = 0; i < kRamSize; ++i) ram[i] = uint8_t(i * 7 + seed);
    return ram;
}

// RAM + digest of the title's region, as the writer stores it.
std::vector<uint8_t> goodFile(const std::vector<uint8_t>& ram, uint16_t title = kTitle) {
    std::vector<uint8_t> file = ram;
    uint8_t digest[20];
    // Only the title's region is hashed, as reported by getSramHashRegion, and the 20-byte digest
    // follows the RAM, so the file is ram.size()+20 bytes.
    hashTitleSram(digest, ram.data(), uint32_t(ram.size()), title);
    file.insert(file.end(), digest, digest + 20);
    return file;
}

std::string asText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The same three bytes go through the libcrypto backend, the automatic choice and the socket path
// called directly; all three must give the same digest of "abc".
TEST(Sha1, AbcThroughBothBackends) {
    const uint8_t abc[3] = {'a', 'b', 'c'};
    uint8_t digest[20];
    setSha1Backend(Sha1Backend::Libcrypto);
    sha1Kernel(digest, abc, 3);
    EXPECT_EQ(hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    setSha1Backend(Sha1Backend::Automatic);
    sha1Kernel(digest, abc, 3);  // the socket where the kernel has it, else libcrypto
    EXPECT_EQ(hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // A false return means the socket path could not produce a digest, so only the two libcrypto
    // results were checked.
    if (sha1KernelSocket(digest, abc, 3))
        EXPECT_EQ(hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    else
        GTEST_LOG_(INFO) << "no AF_ALG socket here; libcrypto computed the digests";
}

TEST(BatteryRam, HashRegions) {
    struct Row { uint16_t title; uint32_t ramSize; uint32_t offset; uint32_t length; };
    // Each row is title, RAM size, and the expected offset and length. For title 4255 the region
    // is 0x1F00 with length 0xFF, bytes 7,936 to 8,190. Title 4669 with 0x2000 bytes of RAM gets a
    // region starting at the RAM's end with length 0.
    for (const Row& row : {Row{4000, 8192, 0, 8192}, Row{4252, 8192, 0, 0x1FFD}, Row{4253, 8192, 0, 0x1FFD},
                           Row{4255, 8192, 0x1F00, 0xFF}, Row{4668, 0x8000, 0x3912, 0x134},
                           Row{4675, 0x8000, 0x7C00, 0x27C}, Row{4669, 0x2000, 0x2000, 0}, Row{4254, 2048, 0, 2048}}) {
        const SramHashRegion region = getSramHashRegion(row.title, row.ramSize);
        EXPECT_EQ(region.offset, row.offset) << row.title;
        EXPECT_EQ(region.length, row.length) << row.title;
    }
}

TEST(BatteryRam, ChecksumOfAFourByteImage) {
    // 36 bytes means a 32-byte header plus 4 bytes of RAM. sramChecksum sums the little-endian
    // words at every multiple of 4 except 12, wrapping mod 2^32. For example, the word at 4 adds
    // 0x05050505.
    std::vector<uint8_t> image(36, 0);
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) image[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    uint32_t expected = 0;
    for (uint32_t at : {0u, 4u, 8u, 16u, 20u, 24u, 28u, 32u}) {
        put(at, 0x01010101u * (at + 1));
        expected += 0x01010101u * (at + 1);
    }
    // A value unlike its neighbours sits at 12, so the sum would differ if that word were counted.
    put(12, 0xDEADBEEF);  // the checksum word is left out
    EXPECT_EQ(sramChecksum(image.data(), 4), expected);
}

TEST(BatteryRam, OnlyTheTitleRegionIsDigested) {
    std::vector<uint8_t> ram = pattern(1);
    std::vector<uint8_t> file = goodFile(ram, 4255);
    // For title 4255, byte 100 lies outside the region, so the file still verifies. Flipping
    // 7,936, the region's first byte, must make it bad.
    file[100] ^= 0xFF;  // outside 7,936-8,190
    TemporaryDirectory directory;
    writeBytes(directory / "s.sav", file);
    std::vector<uint8_t> buffer(kRamSize);
    EXPECT_EQ(verifySramFile(directory / "s.sav", buffer.data(), kRamSize, 4255), kSramFileGood);
    file[7936] ^= 0xFF;
    writeBytes(directory / "s.sav", file);
    EXPECT_EQ(verifySramFile(directory / "s.sav", buffer.data(), kRamSize, 4255), kSramFileBad);
}

TEST(BatteryRam, VerifyTable) {
    TemporaryDirectory directory;
    std::vector<uint8_t> good = goodFile(pattern(3));
    std::vector<uint8_t> longer = good;
    longer.push_back(0x55);
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<uint8_t> wrong = good;
    wrong[5] ^= 1;
    std::filesystem::create_directories(directory / "folder");
    struct Row { const char* name; const std::vector<uint8_t>* bytes; SramFileState state; };
    // The rows show that a trailing extra byte is accepted, one byte short is bad, one flipped RAM
    // bit is bad, a name that is absent is missing, and a directory under the file's name is bad
    // rather than missing.
    for (const Row& row : {Row{"good", &good, kSramFileGood}, Row{"longer", &longer, kSramFileGood},
                           Row{"shorter", &shorter, kSramFileBad}, Row{"wrong", &wrong, kSramFileBad},
                           Row{"missing", nullptr, kSramFileMissing}, Row{"folder", nullptr, kSramFileBad}}) {
        if (row.bytes != nullptr) writeBytes(directory / row.name, *row.bytes);
        std::vector<uint8_t> buffer(kRamSize);
        EXPECT_EQ(verifySramFile(directory / row.name, buffer.data(), kRamSize, kTitle), row.state) << row.name;
    }
}

// Recovery table: which copy is taken, which names remain.
TEST(BatteryRam, RestoreTable) {
    const std::vector<uint8_t> a = pattern(10), b = pattern(20), c = pattern(30);
    // It has the right length but is filled with one byte value, and every row expects it to fail
    // verification.
    const std::vector<uint8_t> bad(kRamSize + 20, 0x11);
    struct Row {
        const char* name;
        const std::vector<uint8_t>* p;
        const std::vector<uint8_t>* pNew;
        const std::vector<uint8_t>* pOld;
        bool exitOnBad;
        int32_t status;
        const std::vector<uint8_t>* loaded;  // null: RAM untouched
        std::vector<const char*> remaining;
    };
    const std::vector<uint8_t> fileA = goodFile(a), fileB = goodFile(b), fileC = goodFile(c);
    // P is preferred to P.new, and P.new to P.old. A taken copy is renamed to P and the other
    // copies go. With the option off, bad copies are kept as .damaged. With it on, a bad P returns
    // -3 and stays as it is. Nothing found returns 0 even with the option on.
    const std::vector<Row> rows = {
        {"P good", &fileA, &fileB, &fileC, false, 0, &a, {"s.sav"}},
        {"P missing, new bad, old good", nullptr, &bad, &fileC, false, 0, &c, {"s.sav"}},
        {"P bad, new good", &bad, &fileB, nullptr, false, 0, &b, {"s.sav"}},
        {"all missing", nullptr, nullptr, nullptr, true, 0, nullptr, {}},
        {"P bad, option off", &bad, nullptr, nullptr, false, 0, nullptr, {"s.sav.damaged"}},
        {"P and old bad, option off", &bad, nullptr, &bad, false, 0, nullptr, {"s.sav.damaged", "s.sav.old.damaged"}},
        {"P bad, option on", &bad, nullptr, nullptr, true, -3, nullptr, {"s.sav"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory directory;
        const std::string path = directory / "s.sav";
        if (row.p) writeBytes(path, *row.p);
        if (row.pNew) writeBytes(path + ".new", *row.pNew);
        if (row.pOld) writeBytes(path + ".old", *row.pOld);
        // RAM starts as 0x60 everywhere, so a restore that loads nothing can be told apart from
        // one that loads a copy.
        std::vector<uint8_t> ram(kRamSize, 0x60), scratch(kRamSize);
        // Captures what the restore prints so it stays out of the test output. GetCapturedStdout
        // ends the capture and the text is dropped.
        testing::internal::CaptureStdout();
        EXPECT_EQ(restoreSramFiles(path, ram.data(), scratch.data(), kRamSize, kTitle, row.exitOnBad), row.status);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ram, row.loaded ? *row.loaded : std::vector<uint8_t>(kRamSize, 0x60));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory.Path()))
            names.push_back(entry.path().filename().string());
        // A directory listing comes in no fixed order, so the names are sorted before they are
        // compared with the expected list.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, std::vector<std::string>(row.remaining.begin(), row.remaining.end()));
    }
}

TEST(BatteryRam, WriteStoresRamDigestAndHashFile) {
    TemporaryDirectory directory;
    const std::string path = directory / "s.sav";
    writeBytes(path, goodFile(pattern(1)));
    const std::vector<uint8_t> ram = pattern(2);
    // With the hash option on, P gets RAM plus digest, P.hash gets only the 20 digest bytes, and a
    // finished write leaves no P.old or P.new.
    ASSERT_TRUE(writeSramFileRotating(path, ram.data(), kRamSize, kTitle, true));
    const std::string stored = readText(path);
    EXPECT_EQ(stored, asText(goodFile(ram)));
    EXPECT_EQ(readText(path + ".hash"), stored.substr(kRamSize));
    EXPECT_FALSE(std::filesystem::exists(path + ".old"));
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

// The hook is passed as a plain function, so the step it should fail on is kept in a static that
// each loop pass sets.
SramWriteStep s_failingStep;
bool failOneStep(SramWriteStep step) {
    return step == s_failingStep;
}

// Each step failing in turn: the set still restores a copy with a valid digest (old or new), and the
// next write succeeds.
TEST(BatteryRam, EveryFailedStepLeavesARecoverableSet) {
    const std::vector<uint8_t> before = pattern(5), after = pattern(6);
    for (SramWriteStep step : {SramWriteStep::RenameToOld, SramWriteStep::Open, SramWriteStep::Write,
                               SramWriteStep::Fsync, SramWriteStep::Close, SramWriteStep::RenameNew,
                               SramWriteStep::UnlinkOld}) {
        SCOPED_TRACE(int(step));
        TemporaryDirectory directory;
        const std::string path = directory / "s.sav";
        writeBytes(path, goodFile(before));
        s_failingStep = step;
        // The hook is cleared straight after the write, so the restore and the second write below
        // run without injected faults.
        setSramWriteFaultHook(failOneStep);
        testing::internal::CaptureStdout();
        const bool written = writeSramFileRotating(path, after.data(), kRamSize, kTitle, false);
        setSramWriteFaultHook(nullptr);
        std::vector<uint8_t> ram(kRamSize, 0x60), scratch(kRamSize);
        EXPECT_EQ(restoreSramFiles(path, ram.data(), scratch.data(), kRamSize, kTitle, true), 0);
        testing::internal::GetCapturedStdout();
        // The test expects a true return only when the fault hits the first rename or the final
        // unlink.
        const bool completed = step == SramWriteStep::RenameToOld || step == SramWriteStep::UnlinkOld;
        EXPECT_EQ(written, completed);
        // A fault after the data went out leaves a complete P.new, which is as good as P.
        EXPECT_TRUE(ram == after || (!completed && ram == before));
        // With the hook gone, a fresh write must succeed over whatever set the fault left, and P
        // must hold the new RAM and its digest.
        EXPECT_TRUE(writeSramFileRotating(path, after.data(), kRamSize, kTitle, false));
        EXPECT_EQ(readText(path), asText(goodFile(after)));
    }
}

// A writer killed at random moments always leaves a set that restores to one of the written copies.
TEST(BatteryRam, KilledWriterLeavesARecoverableSet) {
    for (int round = 0; round < 6; ++round) {
        TemporaryDirectory directory;
        const std::string path = directory / "s.sav";
        writeBytes(path, goodFile(pattern(0)));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child writes seeds 1, 2 and so on, wrapping after 255, and never returns. Only
            // the SIGKILL below ends it.
            for (uint8_t n = 1;; ++n) {
                const std::vector<uint8_t> ram = pattern(n);
                writeSramFileRotating(path, ram.data(), kRamSize, kTitle, false);
            }
        }
        // Precedence gives 3000 + (round*7919 % 20000) microseconds: round 1 waits 10,919 and
        // round 3 waits 6,757, so the kill lands at varying points in the write cycle.
        usleep(useconds_t(3000 + round * 7919 % 20000));
        // SIGKILL cannot be caught, so the writer stops at whatever step it had reached, with no
        // cleanup.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::vector<uint8_t> ram(kRamSize, 0x60), scratch(kRamSize);
        EXPECT_EQ(restoreSramFiles(path, ram.data(), scratch.data(), kRamSize, kTitle, true), 0) << round;
        // RAM differing from the 0x60 fill shows that some copy was actually loaded, not just that
        // the status was 0.
        EXPECT_NE(ram, std::vector<uint8_t>(kRamSize, 0x60)) << round;
        EXPECT_EQ((ram[1] - ram[0]) & 0xFF, 7) << round;  // one whole pattern
    }
}

} // namespace
} // namespace shell_test
