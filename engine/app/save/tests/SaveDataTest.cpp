/*
 * Checks the save system against a temporary directory and the CRC-64 helpers against fixed values
 * and a bit-at-a-time reference. The SaveData fixture creates a fresh root for each test, starts a
 * SaveSystem whose completion callback is `record`, and drives it like the frame loop by calling
 * step until enough completions sit in g_completions. Tests build or damage save directories by
 * hand (data plus hash, ".new" and ".old" copies, FIFOs, symlinks) and then check what reads,
 * writes and removes report and leave on disk. KilledWriter calls perform directly in a forked
 * child that is killed mid-write.
 */
#include "engine/app/save/Crc64.h"
#include "engine/app/save/SaveSystem.h"

#include "engine/scene/tests/EngineDataFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using dwen::SaveAction;
using dwen::SaveSystem;

// One delivered result as the callback saw it; `data` holds a copy of the delivered bytes.
struct Completion {
    std::int32_t slot;
    SaveAction action;
    zund::Result result;
    std::int32_t userValue;
    std::string data;
};
// `record` is a free function with no state, so results go to this global vector, which SetUp
// clears before each test.
std::vector<Completion> g_completions;

void record(std::int32_t slot, SaveAction action, zund::Result result, std::int32_t userValue, const char* data,
            std::uint32_t length) {
    // std::string(data, length) copies exactly `length` bytes, so a zero byte inside the data is
    // kept.
    g_completions.push_back({slot, action, result, userValue, std::string(data, length)});
}

class SaveData : public dwen::testing::EngineDataTest {
protected:
    // Each test gets its own directory, removed in TearDown, so saves never leak from one test
    // into another.
    void SetUp() override {
        EngineDataTest::SetUp();
        char pattern[] = "/tmp/dwen-save-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // The trailing "/" lets path() append a save name directly; start would add one too if it
        // were missing.
        root_ = std::string(pattern) + "/";
        g_completions.clear();
    }
    void TearDown() override {
        // Destroying the system first stops its thread, so nothing writes into the directory while
        // it is being deleted.
        system_.reset();
        EXPECT_EQ(std::system(("rm -rf '" + root_ + "'").c_str()), 0);
        EngineDataTest::TearDown();
    }

    SaveSystem& startSystem() {
        system_ = std::make_unique<SaveSystem>();
        // Set before any request is posted, because each request takes the callback in force when
        // it is posted.
        system_->completion = record;
        EXPECT_EQ(system_->start(root_), 0u);
        return *system_;
    }
    // Steps the system like the frame loop until `count` completions arrived (5 s at most).
    bool waitForCompletions(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // Delivery happens only inside step, so the wait must keep stepping; it stops at the
        // deadline when completions never come.
        while (g_completions.size() < count && std::chrono::steady_clock::now() < deadline) {
            system_->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return g_completions.size() >= count;
    }
    // Posts one request and waits for its completion.
    Completion request(std::int32_t slot, SaveAction action, const std::string& data = {}) {
        // Results are counted from here, so earlier completions in g_completions do not satisfy
        // this request.
        const std::size_t before = g_completions.size();
        if (action == SaveAction::Write) {
            // The user value 7 is checked by tests to show it is passed through to the completion
            // unchanged.
            EXPECT_EQ(system_->postWrite(slot, data.data(), data.size(), 7), 0u);
        } else {
            EXPECT_EQ(system_->postRequest(slot, action, 7), 0u);
        }
        EXPECT_TRUE(waitForCompletions(before + 1));
        // An empty Completion is returned when nothing arrived, so a failed wait shows up as
        // failed expectations rather than an out-of-range index.
        return g_completions.size() > before ? g_completions[before] : Completion{};
    }

    std::string path(const std::string& relative) const { return root_ + relative; }
    bool exists(const std::string& relative) const {
        struct stat status;
        // lstat reports a symlink itself, so a dangling link still counts as existing.
        return ::lstat(path(relative).c_str(), &status) == 0;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(path(relative), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    void write(const std::string& relative, const std::string& content) const {
        std::ofstream(path(relative), std::ios::binary) << content;
    }
    // A save directory with data and its correct hash.
    void makeSave(const std::string& directory, const std::string& data) const {
        // The directory must not exist yet, so a test cannot silently reuse an old save.
        ASSERT_EQ(::mkdir(path(directory).c_str(), 0777), 0);
        write(directory + "/data", data);
        // 16 hex digits plus the terminator; write() stores the text without the terminator, as
        // the save system stores its hash.
        char hash[17];
        dwen::formatCrc64(dwen::crc64(data.data(), data.size()), hash);
        write(directory + "/hash", hash);
    }

    std::string root_;
    std::unique_ptr<SaveSystem> system_;
};

TEST(Crc64, KnownValues) {
    // "123456789" is the usual CRC check input; FileNameHash expects the same 16 digits.
    EXPECT_EQ(dwen::crc64("123456789", 9), 0x46A5A9388A5BEFFEull);
    // No bytes means no change to the zero start value and no final xor, so the result is 0.
    EXPECT_EQ(dwen::crc64("", 0), 0u);
    char text[17];
    dwen::formatCrc64(dwen::crc64("abc", 3), text);
    EXPECT_STREQ(text, "58893BB000000000");
    // Formatting pads with leading zeros to 16 digits: 0x1A becomes fourteen zeros followed by
    // "1A".
    dwen::formatCrc64(0x1Aull, text);
    EXPECT_STREQ(text, "000000000000001A");
}

// Bit-at-a-time reference of the same CRC: the fast path must agree on every length and alignment.
TEST(Crc64, MatchesBitwiseReference) {
    const auto reference = [](const std::uint8_t* bytes, std::size_t size) {
        std::uint64_t crc = 0;
        for (std::size_t i = 0; i < size; ++i) {
            crc ^= bytes[i];
            for (int bit = 0; bit < 8; ++bit) {
                // Reflected CRC: shift right one bit and xor the polynomial when the bit shifted
                // out was 1, starting from 0 with no final xor.
                crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xD800000000000000ull : crc >> 1;
            }
        }
        return crc;
    };
    // A fixed seed makes the random bytes, and therefore any failure, the same on every run.
    std::mt19937 random(64);
    std::vector<std::uint8_t> data(300);
    for (std::uint8_t& byte : data) {
        byte = static_cast<std::uint8_t>(random());
    }
    // Offsets 0 to 7 cover every start address modulo 8, and steps of 7 in size cover every length
    // modulo 8.
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (std::size_t size = 0; size + offset <= data.size(); size += 7) {
            ASSERT_EQ(dwen::crc64(data.data() + offset, size), reference(data.data() + offset, size))
                << "offset " << offset << " size " << size;
        }
    }
}

TEST_F(SaveData, WriteCreatesDataAndHashAndLeavesNoStaging) {
    SaveSystem& system = startSystem();
    const std::int32_t slot = system.createSlot("N", 16);
    const Completion done = request(slot, SaveAction::Write, "abc");
    EXPECT_EQ(done.result, 0u);
    EXPECT_EQ(done.action, SaveAction::Write);
    EXPECT_EQ(done.userValue, 7);
    // A write's completion carries no data.
    EXPECT_EQ(done.data, "");
    EXPECT_EQ(read("N/data"), "abc");
    EXPECT_EQ(read("N/hash"), "58893BB000000000");
    // After the commit neither the staging copy nor the old copy remains.
    EXPECT_FALSE(exists("N.new"));
    EXPECT_FALSE(exists("N.old"));

    const Completion readBack = request(slot, SaveAction::Read);
    EXPECT_EQ(readBack.result, 0u);
    EXPECT_EQ(readBack.data, "abc");
    EXPECT_TRUE(system.exists("N"));
    // With no request pending or in progress, isIdle is true.
    EXPECT_TRUE(system.isIdle());
}

TEST_F(SaveData, CutCommitIsRepairedByTheNextAccess) {
    // A commit cut after the current save became the old copy and before the staging took its place.
    makeSave("N.old", "previous");
    // N itself is missing, so restoreOld renames N.old back to N and the read sees "previous".
    makeSave("N.new", "half-done");
    SaveSystem& system = startSystem();
    const std::int32_t slot = system.createSlot("N", 64);
    const Completion done = request(slot, SaveAction::Read);
    EXPECT_EQ(done.result, 0u);
    EXPECT_EQ(done.data, "previous");
    EXPECT_FALSE(exists("N.old"));
    // The repair only restores the old copy; the stale staging stays until the next write replaces
    // it.
    EXPECT_TRUE(exists("N.new"));

    // The write's own commit replaces N.new, so both extra copies are gone afterwards.
    EXPECT_EQ(request(slot, SaveAction::Write, "next").result, 0u);
    EXPECT_EQ(read("N/data"), "next");
    EXPECT_FALSE(exists("N.new"));
    EXPECT_FALSE(exists("N.old"));
}

TEST_F(SaveData, ExistenceTestRepairsToo) {
    makeSave("N.old", "previous");
    SaveSystem& system = startSystem();
    // exists runs the same repair, so N/data holds "previous" once it returns.
    EXPECT_TRUE(system.exists("N"));
    EXPECT_EQ(read("N/data"), "previous");
    // A name with neither a directory nor an old copy reports false.
    EXPECT_FALSE(system.exists("missing"));
}

TEST_F(SaveData, StaleOldCopyBesideTheSaveDoesNotBlockWrites) {
    makeSave("N", "current");
    // A leftover old copy beside a complete save must not make the commit's rename through N.old
    // fail.
    makeSave("N.old", "stale");
    SaveSystem& system = startSystem();
    const std::int32_t slot = system.createSlot("N", 64);
    EXPECT_EQ(request(slot, SaveAction::Write, "one").result, 0u);
    EXPECT_EQ(request(slot, SaveAction::Write, "two").result, 0u);
    EXPECT_EQ(read("N/data"), "two");
    // Two writes in a row both succeed and end with no old copy left behind.
    EXPECT_FALSE(exists("N.old"));
}

TEST_F(SaveData, FailedReadsAndRemovesReportTheirCodes) {
    struct Case {
        const char* what;
        std::string data;
        std::string hash; // empty: the correct hash
        std::uint32_t slotSize;
        SaveAction action;
        zund::Result expected;
    };
    // "more data than the slot": the read is capped at 3 bytes, "abc", whose CRC differs from the
    // stored hash of "abcdef", so it reports a mismatch. "hash with a line end" fails because the
    // hash text is compared exactly.
    const Case cases[] = {
        {"data edited by hand", "abd", "58893BB000000000", 16, SaveAction::Read, dwen::kResultSaveHashMismatch},
        {"hash with a line end", "abc", "58893BB000000000\n", 16, SaveAction::Read, dwen::kResultSaveHashMismatch},
        {"more data than the slot", "abcdef", "", 3, SaveAction::Read, dwen::kResultSaveHashMismatch},
        {"zero-length slot", "abc", "", 0, SaveAction::Read, 0x80000004u},
        {"correct save", "abc", "", 16, SaveAction::Read, 0u},
    };
    SaveSystem& system = startSystem();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "case" + std::to_string(index++);
        // Each case uses its own directory case0, case1, ... so the cases do not see one another's
        // files.
        makeSave(name, c.data);
        // An empty hash in the table keeps the correct hash written by makeSave.
        if (!c.hash.empty()) {
            write(name + "/hash", c.hash);
        }
        const std::int32_t slot = system.createSlot(name, c.slotSize);
        EXPECT_EQ(request(slot, c.action).result, c.expected);
    }
    // No save named "missing" exists, so both the read and the remove fail with their own codes.
    const std::int32_t missing = system.createSlot("missing", 16);
    EXPECT_EQ(request(missing, SaveAction::Read).result, 0x80000008u);
    EXPECT_EQ(request(missing, SaveAction::Remove).result, 0x80000004u);
}

TEST_F(SaveData, ReadDeliversExactlyTheBytesRead) {
    SaveSystem& system = startSystem();
    const std::int32_t slot = system.createSlot("N", 32);
    // The 17-byte save comes first so that a read returning a stale length would show up.
    EXPECT_EQ(request(slot, SaveAction::Write, std::string("long earlier save", 17)).result, 0u);
    EXPECT_EQ(request(slot, SaveAction::Write, std::string("a\0b", 3)).result, 0u);
    const Completion done = request(slot, SaveAction::Read);
    EXPECT_EQ(done.result, 0u);
    // The read gives 3 bytes: not the earlier 17, not the slot's 32, and not cut short at the zero
    // byte.
    EXPECT_EQ(done.data, std::string("a\0b", 3));
}

TEST_F(SaveData, RemoveDeletesTheSave) {
    SaveSystem& system = startSystem();
    const std::int32_t slot = system.createSlot("N", 8);
    EXPECT_EQ(request(slot, SaveAction::Write, "x").result, 0u);
    EXPECT_EQ(request(slot, SaveAction::Remove).result, 0u);
    // Remove deletes the directory itself, and the system's exists agrees.
    EXPECT_FALSE(exists("N"));
    EXPECT_FALSE(system.exists("N"));
}

TEST_F(SaveData, OversizedWriteIsRefusedAndKeepsThePreviousSave) {
    SaveSystem& system = startSystem();
    const std::int32_t slot = system.createSlot("N", 4);
    // Four bytes fit a 4-byte buffer exactly.
    EXPECT_EQ(request(slot, SaveAction::Write, "abcd").result, 0u);
    // Five bytes exceed the buffer, so nothing is copied and storage is not touched.
    EXPECT_EQ(request(slot, SaveAction::Write, "abcde").result, 0x80000004u);
    EXPECT_EQ(read("N/data"), "abcd");
    EXPECT_EQ(request(slot, SaveAction::Read).data, "abcd");
}

TEST_F(SaveData, FailedDataWriteDoesNotCommit) {
    SaveSystem& system = startSystem();
    const std::int32_t slot = system.createSlot("N", 8);
    EXPECT_EQ(request(slot, SaveAction::Write, "good").result, 0u);
    // The staging's data file is a device that refuses every write.
    ASSERT_EQ(::mkdir(path("N.new").c_str(), 0777), 0);
    // Writes to /dev/full fail with "no space", so writing the staging data fails before any
    // commit.
    ASSERT_EQ(::symlink("/dev/full", path("N.new/data").c_str()), 0);
    const Completion failed = request(slot, SaveAction::Write, "bad");
    // Only failure is checked, not which code, and the hex value is printed when it does not fail.
    EXPECT_TRUE(zund::IsFailure(failed.result)) << std::hex << failed.result;
    EXPECT_EQ(read("N/data"), "good");
    // The slot's length is now that of the refused data; a fresh slot reads the whole save.
    EXPECT_EQ(request(system.createSlot("N", 8), SaveAction::Read).data, "good");
}

TEST_F(SaveData, RefusedSlotNames) {
    SaveSystem& system = startSystem();
    for (const std::string& name : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                                   std::string("../x"), std::string("a\0b", 3)}) {
        SCOPED_TRACE(name);
        // Each name would leave the root or name the root itself; refused names take no id and
        // report no save.
        EXPECT_EQ(system.createSlot(name, 8), -1);
        EXPECT_FALSE(system.exists(name));
    }
    // A dot inside a name is allowed; id 0 shows the refused names used up no ids.
    EXPECT_EQ(system.createSlot("fine.name", 8), 0);
}

TEST_F(SaveData, SlotIdsAreReused) {
    SaveSystem& system = startSystem();
    EXPECT_EQ(system.createSlot("a", 4), 0);
    EXPECT_EQ(system.createSlot("b", 4), 1);
    EXPECT_EQ(system.createSlot("c", 4), 2);
    system.releaseSlot(1);
    EXPECT_EQ(system.findSlot(1), nullptr);
    // The smallest free id is reused before a new one is taken.
    EXPECT_EQ(system.createSlot("d", 4), 1);
    EXPECT_EQ(system.createSlot("e", 4), 3);
    // Id 9 was never created, so the request is refused and nothing is posted.
    EXPECT_EQ(system.postRequest(9, SaveAction::Read, 0), 0x80000004u);
}

TEST_F(SaveData, ReleaseWithAPendingRequestDoesNothing) {
    SaveSystem& system = startSystem();
    // Paused, the thread leaves the write pending, which keeps the slot busy.
    system.pause();
    const std::int32_t slot = system.createSlot("a", 4);
    ASSERT_EQ(system.postWrite(slot, "x", 1, 0), 0u);
    // Release is refused while a request is pending.
    system.releaseSlot(slot);
    EXPECT_NE(system.findSlot(slot), nullptr);
    EXPECT_FALSE(system.isComplete(slot));
    system.unpause();
    EXPECT_TRUE(waitForCompletions(1));
    // Once its completion is delivered, the slot is complete and can be released.
    EXPECT_TRUE(system.isComplete(slot));
    system.releaseSlot(slot);
    EXPECT_EQ(system.findSlot(slot), nullptr);
}

TEST_F(SaveData, PausedSystemPerformsAndDeliversNothing) {
    SaveSystem& system = startSystem();
    const std::int32_t slot = system.createSlot("N", 8);
    system.pause();
    ASSERT_EQ(system.postWrite(slot, "abc", 3, 0), 0u);
    // isIdle is true while paused, even with a request pending.
    EXPECT_TRUE(system.isIdle());
    // Thirty frames of stepping deliver nothing and leave no save on disk.
    for (int frame = 0; frame < 30; ++frame) {
        system.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(g_completions.empty());
    EXPECT_FALSE(exists("N"));
    system.unpause();
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_EQ(g_completions[0].result, 0u);
    EXPECT_EQ(read("N/data"), "abc");
    // After delivery the pending count is back at zero.
    EXPECT_TRUE(system.isIdle());
}

TEST_F(SaveData, ReplacedRequestCountsOnce) {
    SaveSystem& system = startSystem();
    const std::int32_t slot = system.createSlot("N", 8);
    system.pause();
    ASSERT_EQ(system.postWrite(slot, "one", 3, 0), 0u);
    // The second write replaces the pending first one, so one completion arrives and the data are
    // "two".
    ASSERT_EQ(system.postWrite(slot, "two", 3, 0), 0u);
    system.unpause();
    ASSERT_TRUE(waitForCompletions(1));
    EXPECT_EQ(read("N/data"), "two");
    // Idle afterwards shows the replaced request was counted only once.
    EXPECT_TRUE(system.isIdle());
}

// A write posted while a read of the same slot is on storage: the read must not replace the staged bytes,
// and both requests complete, in order, each to its own requester.
TEST_F(SaveData, WritePostedDuringAReadKeepsItsBytes) {
    const std::string old = "old";
    // The hash is that of "old", which matches the bytes the test later feeds through the FIFO.
    makeSave("N", old);
    // The save's data become a FIFO, so the read stays open until the test feeds it.
    ASSERT_EQ(::unlink(path("N/data").c_str()), 0);
    ASSERT_EQ(::mkfifo(path("N/data").c_str(), 0644), 0);
    SaveSystem& system = startSystem();
    const std::int32_t slot = system.createSlot("N", 8);
    // The read opens the FIFO and blocks until a writer opens and supplies data.
    ASSERT_EQ(system.postRequest(slot, SaveAction::Read, 1), 0u);

    // A writer end opens without blocking only once the save thread has the FIFO open for reading.
    int writer = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
        // A non-blocking write-only open of a FIFO fails until some process has it open for
        // reading, so success means the read is on storage.
        writer = ::open(path("N/data").c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_GE(writer, 0) << "the read never opened the data";
    // The read is in progress, so the slot is not complete; the id after it is unknown, which also
    // reports false.
    EXPECT_FALSE(system.isComplete(slot));
    EXPECT_FALSE(system.isComplete(slot + 1));
    ASSERT_EQ(system.postWrite(slot, "new", 3, 2), 0u);
    // Feeding the bytes and closing the writer gives the read its data and then end of file.
    ASSERT_EQ(::write(writer, old.data(), old.size()), static_cast<ssize_t>(old.size()));
    ::close(writer);

    // The read completes first with its own user value 1, then the write with its user value 2.
    ASSERT_TRUE(waitForCompletions(2));
    EXPECT_EQ(g_completions.size(), 2u);
    EXPECT_EQ(g_completions[0].action, SaveAction::Read);
    EXPECT_EQ(g_completions[0].result, 0u);
    EXPECT_EQ(g_completions[0].userValue, 1);
    EXPECT_EQ(g_completions[0].data, old);
    EXPECT_EQ(g_completions[1].action, SaveAction::Write);
    EXPECT_EQ(g_completions[1].result, 0u);
    EXPECT_EQ(g_completions[1].userValue, 2);
    // The staged "new" bytes reached storage and were not overwritten by what the read returned.
    EXPECT_EQ(read("N/data"), "new");
    EXPECT_TRUE(system.isComplete(slot));
    EXPECT_TRUE(system.isIdle());
}

TEST_F(SaveData, RequestsPendingAtStopArePerformed) {
    SaveSystem& system = startSystem();
    // Paused, so all three writes are still pending when stop is called.
    system.pause();
    for (int i = 0; i < 3; ++i) {
        const std::string name = "s" + std::to_string(i);
        const std::int32_t slot = system.createSlot(name, 8);
        ASSERT_EQ(system.postWrite(slot, name.data(), name.size(), 0), 0u);
    }
    // stop lets the thread perform everything pending and delivers the results without any call to
    // step.
    system.stop();
    EXPECT_EQ(g_completions.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read("s" + std::to_string(i) + "/data"), "s" + std::to_string(i));
    }
}

TEST_F(SaveData, FileNameHash) {
    // With no save system set, the name is returned unchanged.
    EXPECT_EQ(dwen::hashFileNameIfEnabled("profile"), "profile");
    startSystem();
    dwen::s_saveSystem = system_.get();
    const dwen::String hash = dwen::hashFileNameIfEnabled("123456789");
    // The global is cleared before the checks so it never points at a system that TearDown
    // destroys.
    dwen::s_saveSystem = nullptr;
    // The CRC-64 of the check input, the same digits as in KnownValues.
    EXPECT_EQ(hash, "46A5A9388A5BEFFE");
}

// A writer killed at random moments never leaves a slot that reads as anything but one whole save.
TEST_F(SaveData, KilledWriter) {
    const std::string first(4096, 'A');
    std::string second(4096, 'B');
    // The two payloads differ in every byte, so a data file mixing parts of both would match
    // neither.
    second[0] = 'b';
    {
        dwen::Vector<std::uint8_t> data(first.begin(), first.end());
        // A complete first save exists before any writer is killed.
        ASSERT_EQ(SaveSystem::perform(root_, "slot", SaveAction::Write, data), 0u);
    }
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        // The child writes and commits in a loop that never returns; only the kill ends it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (unsigned i = 0;; ++i) {
                const std::string& payload = (i & 1) != 0 ? first : second;
                dwen::Vector<std::uint8_t> data(payload.begin(), payload.end());
                SaveSystem::perform(root_, "slot", SaveAction::Write, data);
            }
        }
        // A random delay of up to 40 ms lets the kill land at varying points in a write or commit.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child makes sure it has stopped before anything reads the save.
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        // Results from the previous round are dropped, so request() counts only this round's read.
        g_completions.clear();
        // A fresh system per round repairs whatever the killed writer left, as a restarted program
        // would.
        SaveSystem& system = startSystem();
        const std::int32_t slot = system.createSlot("slot", 4096);
        const Completion done = request(slot, SaveAction::Read);
        EXPECT_EQ(done.result, 0u);
        EXPECT_TRUE(done.data == first || done.data == second) << "read " << done.data.size() << " bytes";
        // The system is stopped here so the next round's child is forked while no save thread is
        // running.
        system_.reset();
    }
}

} // namespace
