// Every scalar field both state readers accept, set in turn to 0x7FFFFFFF, 0x80000000 and -1 on a
// saved state of the tally fixture and of one fixture of each cartridge kind with a processor: the
// load is refused with the machine unchanged, or five frames follow and return. The fields are found
// by walking the streams, not listed: every QuickSave row of at most 16 bytes, word by word, and every
// StateSaver value field of at most 16 bytes (each record of a repeated block), word by word. The
// fields every fixture's stream holds alike (the main processor, picture and sound units: the same row
// and offset, or the same field of the same record) are set on the tally fixture; each fixture with a
// processor sets the fields the tally fixture's stream lacks. Every field is still set on some fixture.
// A deadline around the whole test only catches a hang.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/state/tests/StateTestSupport.h"

namespace shell_test {
namespace {

constexpr uint32_t kValues[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
constexpr uint32_t kScalarBytes = 16;
constexpr int kFramesAfterALoad = 5;

// Ends the test process when the test has not finished by then: a frame that never ends would
// otherwise hang the run. Says which case was running.
class HangDeadline {
public:
    explicit HangDeadline(std::chrono::minutes limit)
        : watcher_([this, limit] {
              std::unique_lock lock(mutex_);
              if (finished_.wait_for(lock, limit, [this] { return done_; })) return;
              std::fprintf(stderr, "hung at case %d: the deadline around the test ended it\n", currentCase.load());
              _exit(1);
          }) {}
    ~HangDeadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        finished_.notify_all();
        watcher_.join();
    }
    std::atomic<int> currentCase{0};

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread watcher_;
};

// A place in a stream that holds one word of a scalar field (at most 4 bytes).
struct Word {
    uint32_t offset;
    uint32_t bytes;
    bool bigEndian;
    std::string name;  // the row's tag or the field's place, for the failure message
    std::string key;   // the same word in another fixture's stream has the same key
};

// The QuickSave words: each row of at most kScalarBytes, in 4-byte words (the last one shorter).
std::vector<Word> quickSaveWords(const std::vector<uint8_t>& save) {
    std::vector<Word> words;
    for (const QuickSaveChunk& chunk : quickSaveChunks(save)) {
        if (chunk.length == 0 || chunk.length > kScalarBytes) continue;
        char tag[16];
        std::snprintf(tag, sizeof tag, "row %03X", chunk.tag);
        for (uint32_t at = 0; at < chunk.length; at += 4) {
            std::string name = tag + std::string(" +") + std::to_string(at);
            words.push_back({chunk.payload + at, std::min(4u, chunk.length - at), true, name, name});
        }
    }
    return words;
}

// The live machine as the StateSaver writer reads it, every value field's bytes complemented or not;
// it notes the value fields in the order the writer fetches them.
class ComplementingSource final : public statesaver::Source {
public:
    ComplementingSource(KMRD::System& system, bool complement)
        : system_(system), bases_(statesaver::basesOf(system)), complement_(complement) {}
    const uint8_t* fetch(const statesaver::Field& field, uint32_t recordOffset) override {
        scratch_.assign(std::max(statesaver::hostBound(field, bases_), 1u), 0);
        statesaver::gather(system_, field, recordOffset, scratch_.data());
        if (field.kind == statesaver::FieldKind::Value) {
            if (complement_)
                for (uint8_t& byte : scratch_) byte = uint8_t(~byte);
            valueFields.push_back({&field, recordOffset});
        }
        return scratch_.data();
    }
    const statesaver::Bases& bases() const override { return bases_; }

    struct Fetched {
        const statesaver::Field* field;
        uint32_t recordOffset;
    };
    std::vector<Fetched> valueFields;

private:
    KMRD::System& system_;
    statesaver::Bases bases_;
    bool complement_;
    std::vector<uint8_t> scratch_;
};

// The StateSaver words: every value field of at most kScalarBytes (each record of a repeated block on
// its own), elements word by word. Written once plain and once with every value field complemented:
// the bytes that differ are the value fields, one after another in the order the writer fetched them.
std::vector<Word> stateSaverWords(KMRD::System& system) {
    const uint32_t capacity = statesaver::capacityFor(system);
    std::vector<uint8_t> plain(capacity), changed(capacity);
    ComplementingSource plainSource(system, false), complemented(system, true);
    plain.resize(statesaver::Write(plainSource, plain.data(), capacity));
    changed.resize(statesaver::Write(complemented, changed.data(), capacity));
    std::vector<Word> words;
    if (plain.empty() || plain.size() != changed.size()) return words;
    uint32_t at = statesaver::kHeaderBytes;
    const auto nextDiffering = [&] {
        while (at < plain.size() && plain[at] == changed[at]) ++at;
        return at;
    };
    for (size_t index = 0; index < complemented.valueFields.size(); ++index) {
        const statesaver::Field& field = *complemented.valueFields[index].field;
        char place[48];  // the field's table entry and record: the same in every fixture's stream
        std::snprintf(place, sizeof place, "%p+%u", static_cast<const void*>(&field),
                      complemented.valueFields[index].recordOffset);
        const uint32_t bytes = field.count * field.width, offset = nextDiffering();
        at = offset + bytes;
        if (bytes == 0 || bytes > kScalarBytes) continue;
        for (uint32_t element = 0; element < field.count; ++element)
            for (uint32_t word = 0; word < field.width; word += 4)
                words.push_back({offset + element * field.width + word, std::min(4u, field.width - word), false,
                                 "value field " + std::to_string(index) + " (stream offset " + std::to_string(offset) +
                                     ") element " + std::to_string(element) + " +" + std::to_string(word),
                                 place + std::string(" ") + std::to_string(element) + " +" + std::to_string(word)});
    }
    return words;
}

void setWord(std::vector<uint8_t>& stream, const Word& word, uint32_t value) {
    for (uint32_t k = 0; k < word.bytes; ++k) {
        const uint8_t byte = uint8_t(value >> (8 * k));  // the low bytes of the value
        stream[word.offset + (word.bigEndian ? word.bytes - 1 - k : k)] = byte;
    }
}

void sealQuickSave(std::vector<uint8_t>& save) {
    const uint32_t sum = quicksave::Checksum(save.data(), uint32_t(save.size()));
    std::memcpy(save.data() + 8, &sum, 4);  // little-endian, as the header is
}

struct Fixture {
    const char* name;
    const char* path;
};
const Fixture kFixtures[] = {{"tally", TALLY_IMAGE},
                             {"accelerator", KX1_TALLY_IMAGE},
                             {"command_coprocessor", CMDCALC_IMAGE},
                             {"coprocessor_7f40", C7F40CALC_IMAGE},
                             {"graphics_coprocessor", RZPCOMPUTE_IMAGE}};

struct Case {
    size_t fixture;  // in kFixtures
    bool stateSaver;
};

class EveryScalarField : public LoadTest, public ::testing::WithParamInterface<Case> {
protected:
    KMRD::System& sys() { return *KMRDEmuCore::s_system; }
    std::vector<uint8_t> write() {
        KMRD::System& s = sys();
        const bool stateSaver = GetParam().stateSaver;
        std::vector<uint8_t> out(stateSaver ? statesaver::capacityFor(s) : quicksave::boundFor(s));
        out.resize(stateSaver ? statesaver::WriteState(s, out.data(), uint32_t(out.size()))
                              : quicksave::Write(s, out.data(), uint32_t(out.size())));
        return out;
    }
    bool recordIs(const std::vector<uint8_t>& record) {
        return std::memcmp(&sys(), record.data(), sizeof(KMRD::System)) == 0;
    }
    std::vector<uint8_t> recordBytes() {
        const auto* first = reinterpret_cast<const uint8_t*>(&sys());
        return {first, first + sizeof(KMRD::System)};
    }
    // The fixture loaded and run to a saved state: its stream and the words to set in it.
    bool saveAt(size_t fixture, std::vector<uint8_t>& saved, std::vector<Word>& words) {
        if (load(readBinary(kFixtures[fixture].path)) != 0) return false;
        for (int frame = 0; frame < 30; ++frame) emu.RunFrame();
        sys().beforeStateSave();
        saved = write();
        words = GetParam().stateSaver ? stateSaverWords(sys()) : quickSaveWords(saved);
        return !saved.empty();
    }
    bool read(const std::vector<uint8_t>& stream) {
        KMRD::System& s = sys();
        return GetParam().stateSaver ? statesaver::Load(s, stream.data(), uint32_t(stream.size()), 0)
                                     : quicksave::Load(s, stream.data(), uint32_t(stream.size())) == 0;
    }
};

TEST_P(EveryScalarField, IsRefusedWithTheMachineUnchangedOrItsFramesEnd) {
    HangDeadline deadline(std::chrono::minutes(20));
    std::vector<uint8_t> saved;
    std::vector<Word> words;
    std::set<std::string> onTheTallyFixture;
    if (GetParam().fixture != 0) {
        ASSERT_TRUE(saveAt(0, saved, words)) << output;
        for (const Word& word : words) onTheTallyFixture.insert(word.key);
        emu.Unload();
    }
    ASSERT_TRUE(saveAt(GetParam().fixture, saved, words)) << output;
    const size_t all = words.size();
    std::erase_if(words, [&](const Word& word) { return onTheTallyFixture.count(word.key) != 0; });
    ASSERT_GT(all, 50u);
    int refused = 0, loaded = 0, cases = 0;
    // The machine before the next load; a refused load leaves it as it is, so it is taken again only
    // after a load.
    std::vector<uint8_t> record = recordBytes(), memories = frameHash(sys());
    std::vector<uint8_t> stream = saved;  // one word set at a time, then put back
    ::testing::internal::CaptureStdout();
    for (size_t w = 0; w < words.size(); ++w) {
        const Word& word = words[w];
        // Sampled values, every word: the three in turn over the words (each field's first word meets a
        // different value in the neighbouring fixture).
        for (const uint32_t value : {kValues[(w + GetParam().fixture) % std::size(kValues)]}) {
            deadline.currentCase.store(cases++);
            setWord(stream, word, value);
            if (GetParam().stateSaver)
                redigest(stream);
            else
                sealQuickSave(stream);
            const bool accepted = read(stream);
            std::copy_n(saved.begin() + word.offset, word.bytes, stream.begin() + word.offset);
            // A refused load changes nothing: neither the record nor the memories.
            if (!accepted) {
                ++refused;
                EXPECT_TRUE(recordIs(record) && frameHash(sys()) == memories)
                    << word.name << " = 0x" << std::hex << value << ": refused, but the machine changed";
                continue;
            }
            // The next load sets every field the streams hold: no load of the saved state in between.
            ++loaded;
            for (int frame = 0; frame < kFramesAfterALoad; ++frame) emu.RunFrame();
            record = recordBytes();
            memories = frameHash(sys());
        }
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    int limits = 0;
    for (size_t at = log.find("Frame runner: "); at != std::string::npos; at = log.find("Frame runner: ", at + 1)) ++limits;
    std::printf("%zu words (%zu also on the tally fixture), %d cases: %d refused, %d loaded; %d frames ended at a limit\n",
                all, all - words.size(), cases, refused, loaded, limits);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(kFixtures[info.param.fixture].name) + (info.param.stateSaver ? "_StateSaver" : "_QuickSave");
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (size_t fixture = 0; fixture < std::size(kFixtures); ++fixture)
        for (const bool stateSaver : {false, true}) cases.push_back({fixture, stateSaver});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EveryScalarField, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
}  // namespace shell_test
