// Every scalar field both state readers accept, set in turn to its own type's extremes (7F, 80 and FF;
// 7FFF, 8000 and FFFF; 7FFFFFFF, 80000000 and FFFFFFFF) on busy saved states: the load is refused with
// the machine unchanged, or five frames follow, each reaching its vertical blank. A frame that ends at
// the cycle ceiling or the event budget fails the case: no real frame reaches either, so a reader check
// was outrun.
//
// The fields are found by walking the streams, not listed: every QuickSave row of at most 16 bytes and
// every field of at most 16 bytes of the coprocessors' blocks, element by element; every StateSaver
// value field (each record of a repeated block), element by element, of the tables and memories a
// spread of their elements. Each word is keyed by the unit that owns it (the QuickSave field table or
// block that holds the row, or the record it lies in; the StateSaver block) and set on the fixture
// where that unit runs: the console's own units on the tally fixture, each processor's on its own.
//
// The saved states keep the timing machinery running: the three sound timers, HDMA on every line and
// the H and V timer IRQ; one state with the main CPU running and one with it halted.
//
// The timing fields (the sound timers' periods, bases and planned event, the line events' positions
// and pending target, the H-IRQ position and line, the interrupt countdowns) are also set two at a
// time in memory on the busy tally machine, and the state written from there is loaded back.
//
// The wide sweep (every word with each value on both states; every pair of timing fields with every
// pair of values on both states) runs in the plain build (EVERY_SCALAR_FIELD_SWEEP=wide). The checked
// build runs a sample: each word once, the value and the state in rotation, fewer elements of the
// longer fields; each pair on one state, both fields at the same value and one pair of different values
// in rotation. A deadline around each test only catches a hang.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/QuickSaveFields.h"
#include "emulator/shell/state/QuickSaveRows.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/state/tests/StateTestSupport.h"
#include "emulator/shell/tests/LoadSupport.h"

namespace shell_test {
namespace {

constexpr int kFramesAfterALoad = 5;
// QuickSave rows and block fields longer than this are memories and tables, not scalars.
constexpr uint32_t kQuickSaveScalarBytes = 16;
// StateSaver value fields longer than this are tables and memories (palettes, sprite tables, RAM,
// caches, page times): a spread of kMemoryElements of their elements is set in the wide sweep.
constexpr uint32_t kMemoryBytes = 64;
constexpr uint32_t kMemoryElements = 16;
// The sampled sweep sets this many elements, spread, of a field longer than 16 bytes.
constexpr uint32_t kSampledLongElements = 4;
// The failures named one by one; the rest are counted.
constexpr int kFailuresNamed = 12;

// The whole sweep, or the sample the checked build runs.
bool wideSweep() {
    const char* sweep = std::getenv("EVERY_SCALAR_FIELD_SWEEP");
    return sweep != nullptr && std::strcmp(sweep, "wide") == 0;
}

// The type's largest value, smallest value and -1, for an element of `bytes` bytes (1, 2 or 4).
uint32_t extreme(uint32_t bytes, size_t which) {
    const uint32_t bits = 8 * bytes;
    const uint32_t all = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const uint32_t top = 1u << (bits - 1);
    return which == 0 ? top - 1 : which == 1 ? top : all;
}
constexpr size_t kExtremes = 3;

// Ends the test process when the test has not finished by then: a frame that never ends would
// otherwise hang the run. Says which case was running.
class HangDeadline {
public:
    explicit HangDeadline(std::chrono::minutes limit)
        : watcher_([this, limit] {
              std::unique_lock lock(mutex_);
              if (finished_.wait_for(lock, limit, [this] { return done_; })) return;
              std::fprintf(stderr, "hung at case %d: the deadline around the test ended it\n",
                           currentCase.load());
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

// The units a word can belong to, and the fixture each runs on.
enum class Unit : uint8_t { Console, Accelerator, CommandCoprocessor, Coprocessor7F40, GraphicsCoprocessor };

struct Fixture {
    const char* name;
    const char* path;
    Unit unit; // the unit whose words this fixture sets
};
const Fixture kFixtures[] = {{"tally", TALLY_IMAGE, Unit::Console},
                             {"accelerator", KX1_TALLY_IMAGE, Unit::Accelerator},
                             {"command_coprocessor", CMDCALC_IMAGE, Unit::CommandCoprocessor},
                             {"coprocessor_7f40", C7F40CALC_IMAGE, Unit::Coprocessor7F40},
                             {"graphics_coprocessor", RZPCOMPUTE_IMAGE, Unit::GraphicsCoprocessor}};

bool unitFitted(Unit unit) {
    switch (unit) {
    case Unit::Console:
        return true;
    case Unit::Accelerator:
        return statesaver::fitted(statesaver::Fitted::Accelerator);
    case Unit::CommandCoprocessor:
        return statesaver::fitted(statesaver::Fitted::CommandCoprocessor);
    case Unit::Coprocessor7F40:
        return statesaver::fitted(statesaver::Fitted::Coprocessor7F40);
    case Unit::GraphicsCoprocessor:
        return statesaver::fitted(statesaver::Fitted::GraphicsCoprocessor);
    }
    return false;
}

// A place in a stream that holds one element of a scalar field (at most 4 bytes; a wider element is
// set in 4-byte parts).
struct Word {
    uint32_t offset;
    uint8_t bytes;      // in the stream
    uint8_t valueBytes; // the element's own width: its extremes, zero-extended to `bytes`
    bool bigEndian;
    Unit unit;
    std::string name; // the row's tag or the field's place, for the failure message
};

void setWord(std::vector<uint8_t>& stream, const Word& word, uint32_t value) {
    for (uint32_t k = 0; k < word.bytes; ++k)
        stream[word.offset + (word.bigEndian ? word.bytes - 1 - k : k)] = uint8_t(value >> (8 * k));
}

// The elements of a field to set: all of a field of at most 16 bytes; of a longer one all of it, or a
// spread of `limit` elements.
std::vector<uint32_t> chosenElements(uint32_t count, uint32_t fieldBytes, uint32_t limit) {
    std::vector<uint32_t> chosen;
    if (fieldBytes <= kQuickSaveScalarBytes || count <= limit) {
        for (uint32_t e = 0; e < count; ++e)
            chosen.push_back(e);
        return chosen;
    }
    for (uint32_t i = 0; i < limit; ++i)
        chosen.push_back(uint32_t(uint64_t(i) * (count - 1) / (limit - 1)));
    return chosen;
}

// Words of the chosen elements of a field of `count` elements of `width` stream bytes, each holding
// `hostBytes` bytes of its own.
void addElements(std::vector<Word>& words, uint32_t offset, uint32_t width, uint32_t hostBytes,
                 const std::vector<uint32_t>& elements, bool bigEndian, Unit unit, const std::string& name) {
    for (const uint32_t e : elements)
        for (uint32_t part = 0; part < width; part += 4) {
            const uint32_t bytes = std::min(4u, width - part);
            const uint32_t own = width <= 4 ? std::min(std::max(hostBytes, 1u), width) : bytes;
            words.push_back(
                {offset + e * width + part, uint8_t(bytes), uint8_t(own), bigEndian, unit,
                 name + " element " + std::to_string(e) + (width > 4 ? " +" + std::to_string(part) : "")});
        }
}

// ---- QuickSave

Unit unitOfRecordPlace(KMRD::System& s, const uint8_t* at) {
    const auto within = [at](const auto& object) {
        const auto* first = reinterpret_cast<const uint8_t*>(&object);
        return at >= first && at < first + sizeof object;
    };
    if (within(s.kx1)) return Unit::Accelerator;
    if (within(s.coprocessor7F40)) return Unit::Coprocessor7F40;
    if (within(KMRD::g_rzp)) return Unit::GraphicsCoprocessor;
    if (within(KMRD::g_commandCoprocessor)) return Unit::CommandCoprocessor;
    return Unit::Console;
}

// The unit of a plain row: the unit's own field table, else the record place the field lies in. The
// audio unit's rows and the rows no unit holds are the console's.
Unit quickSaveRowUnit(KMRD::System& s, const quicksave::RowBinding& binding) {
    if (binding.block != nullptr) return Unit::GraphicsCoprocessor; // the one unit block
    const quicksave::QuickSaveField* field = binding.field;
    if (field == nullptr) return Unit::Console;
    const auto inTable = [field](std::span<const quicksave::QuickSaveField> table) {
        return field >= table.data() && field < table.data() + table.size();
    };
    if (inTable(quicksave::acceleratorRecordFields())) return Unit::Accelerator;
    if (inTable(quicksave::coprocessor7F40SaveFields())) return Unit::Coprocessor7F40;
    const uint8_t* place = field->locate(s);
    return place != nullptr ? unitOfRecordPlace(s, place + field->recordOffset) : Unit::Console;
}

// The graphics coprocessor's block, as its writer lays it out (words big-endian).
struct BlockField {
    uint32_t width;
    uint32_t count;
    const char* name;
};
const BlockField kGraphicsBlock[] = {{4, 1, "version"},     {1, 768, "registers"}, {4, 1, "pipeline"},
                                     {4, 1, "savedSelect"}, {4, 1, "ramAddress"},  {4, 1, "plotFlags"},
                                     {1, 1, "romReadBank"}, {4, 1, "spanStart"},   {4, 1, "spanEnd"}};

// The words of one coprocessor block: its fields of at most 16 bytes.
void addBlockWords(std::vector<Word>& words, uint32_t at, std::span<const BlockField> fields, Unit unit,
                   const std::string& tag) {
    for (const BlockField& field : fields) {
        if (field.width * field.count <= kQuickSaveScalarBytes)
            addElements(words, at, field.width, field.width, chosenElements(field.count, 0, field.count),
                        true, unit, tag + " " + field.name);
        at += field.width * field.count;
    }
}

std::vector<Word> quickSaveWords(KMRD::System& s, const std::vector<uint8_t>& save) {
    std::vector<Word> words;
    const std::vector<quicksave::RowBinding>& bindings = quicksave::rowBindings();
    for (const QuickSaveChunk& chunk : quickSaveChunks(save)) {
        const size_t index = quicksave::findQuickSaveRow(chunk.tag);
        if (index == quicksave::kQuickSaveRowCount) continue;
        const quicksave::QuickSaveRow& row = quicksave::kQuickSaveRows[index];
        char tag[16];
        std::snprintf(tag, sizeof tag, "row %03X", chunk.tag);
        if (row.kind == quicksave::kKindCommandCoprocessor &&
            chunk.length == quicksave::kCommandCoprocessorBlockBytes) {
            std::vector<BlockField> fields{{1, 1, "mark"}};
            for (const KMRD::CommandSaveField& field : KMRD::commandCoprocessorSaveFields())
                fields.push_back({field.width, field.count, "field"});
            addBlockWords(words, chunk.payload, fields, Unit::CommandCoprocessor, tag);
            continue;
        }
        if (row.kind == quicksave::kKindGraphicsCoprocessor &&
            chunk.length == quicksave::kGraphicsCoprocessorBlockBytes) {
            addBlockWords(words, chunk.payload, kGraphicsBlock, Unit::GraphicsCoprocessor, tag);
            continue;
        }
        if (chunk.length == 0 || chunk.length > kQuickSaveScalarBytes) continue;
        const quicksave::RowBinding& binding = bindings[index];
        const uint32_t width =
            row.elementBytes != 0 && chunk.length % row.elementBytes == 0 ? row.elementBytes : chunk.length;
        uint32_t hostBytes = width;
        if (binding.field != nullptr && binding.field->hostSize != 0 && !quicksave::storesPointer(row.kind) &&
            row.kind != quicksave::kKindRenderer)
            hostBytes = std::min(binding.field->hostSize, width);
        addElements(words, chunk.payload, width, hostBytes,
                    chosenElements(chunk.length / width, 0, chunk.length), true, quickSaveRowUnit(s, binding),
                    tag);
    }
    return words;
}

// ---- StateSaver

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
                for (uint8_t& byte : scratch_)
                    byte = uint8_t(~byte);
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

// Each field of the StateSaver tables (records' fields too) by the unit of its block.
std::map<const statesaver::Field*, Unit> stateSaverFieldUnits() {
    std::map<const statesaver::Field*, Unit> units;
    const auto unitOf = [](statesaver::Fitted fitted) {
        switch (fitted) {
        case statesaver::Fitted::Accelerator:
            return Unit::Accelerator;
        case statesaver::Fitted::Coprocessor7F40:
            return Unit::Coprocessor7F40;
        case statesaver::Fitted::CommandCoprocessor:
            return Unit::CommandCoprocessor;
        case statesaver::Fitted::GraphicsCoprocessor:
            return Unit::GraphicsCoprocessor;
        case statesaver::Fitted::Always:
            break;
        }
        return Unit::Console;
    };
    const auto walk = [&units](auto& self, std::span<const statesaver::Field> fields, Unit unit) -> void {
        for (const statesaver::Field& field : fields) {
            units[&field] = unit;
            if (field.kind == statesaver::FieldKind::Record) self(self, field.sub, unit);
        }
    };
    for (const statesaver::Block& block : statesaver::blocks())
        walk(walk, block.fields, unitOf(block.fitted));
    return units;
}

// The StateSaver words of the live machine: written once plain and once with every value field
// complemented, the bytes that differ are the value fields, one after another in the order the
// writer fetched them.
std::vector<Word> stateSaverWords(KMRD::System& system, bool wide) {
    static const std::map<const statesaver::Field*, Unit> units = stateSaverFieldUnits();
    const uint32_t capacity = statesaver::capacityFor(system);
    std::vector<uint8_t> plain(capacity), changed(capacity);
    ComplementingSource plainSource(system, false), complemented(system, true);
    plain.resize(statesaver::Write(plainSource, plain.data(), capacity));
    changed.resize(statesaver::Write(complemented, changed.data(), capacity));
    std::vector<Word> words;
    if (plain.empty() || plain.size() != changed.size()) return words;
    uint32_t at = statesaver::kHeaderBytes;
    for (size_t index = 0; index < complemented.valueFields.size(); ++index) {
        const statesaver::Field& field = *complemented.valueFields[index].field;
        while (at < plain.size() && plain[at] == changed[at])
            ++at;
        const uint32_t offset = at, bytes = field.count * field.width;
        at = offset + bytes;
        if (bytes == 0) continue;
        const auto unit = units.find(&field);
        const uint32_t limit = !wide                   ? kSampledLongElements
                               : bytes <= kMemoryBytes ? field.count
                                                       : kMemoryElements;
        addElements(words, offset, field.width, field.hostSize, chosenElements(field.count, bytes, limit),
                    false, unit != units.end() ? unit->second : Unit::Console,
                    "value field " + std::to_string(index) + " (stream offset " + std::to_string(offset) +
                        ")");
    }
    return words;
}

void sealQuickSave(std::vector<uint8_t>& save) {
    const uint32_t sum = quicksave::Checksum(save.data(), uint32_t(save.size()));
    std::memcpy(save.data() + 8, &sum, 4); // little-endian, as the header is
}

// ---- the busy machine

// HDMA channel 7 writes the fixed colour ($2132) on every visible line from a table at $7F:FF00; the H
// and V timers raise an IRQ at dot 128 of line 100; the three sound timers run (targets 16, 32 and 3
// ticks).
void makeBusy(KMRD::System& s) {
    uint8_t* table = s.workRam + 0x1FF00;
    for (int entry = 0; entry < 8; ++entry) {
        table[2 * entry] = 28;
        table[2 * entry + 1] = uint8_t(0xE0 + entry);
    }
    table[16] = 0;
    const uint8_t channel[] = {0x00, 0x32, 0x00, 0xFF, 0x7F}; // mode 0, $2132, $7F:FF00
    for (uint16_t i = 0; i < sizeof channel; ++i)
        s.write8CPU(uint16_t(0x4370 + i), channel[i]);
    s.write8CPU(0x420C, uint8_t(s.hdmaEnable | 0x80));
    s.write8CPU(0x4207, 128);
    s.write8CPU(0x4208, 0);
    s.write8CPU(0x4209, 100);
    s.write8CPU(0x420A, 0);
    s.write8CPU(0x4200, uint8_t(s.last4200 | 0x30));
    KMRD::SoundCPU& sound = s.audio.cpu;
    sound.writeTarget(0, 2);
    sound.writeTarget(1, 4);
    sound.writeTarget(2, 3);
    sound.writeControl(uint8_t(sound.ram[0xF1] | 0x07));
}

// What is not running of the timing machinery, or empty.
std::string idleParts(const KMRD::System& s) {
    std::string idle;
    for (int i = 0; i < 3; ++i)
        if (s.audio.cpu.timers[i].period == 0) idle += " sound timer " + std::to_string(i) + ";";
    if (s.audio.cpu.nextTimer == KMRD::SoundCPU::kNoTimer) idle += " no sound timer event planned;";
    if (!(s.hdmaEnable & 0x80)) idle += " HDMA;";
    if (!s.hTimerIrqEnable || !s.vTimerIrqEnable) idle += " the H and V timer IRQ;";
    return idle;
}

// A saved state of the busy machine and the words to set in it.
struct SavedState {
    const char* name;
    std::vector<uint8_t> stream;
    std::vector<Word> words;
};

// Tallies of a test's cases; the failures, the first ones by name.
struct Tally {
    int cases = 0, refused = 0, loaded = 0, changed = 0, atALimit = 0;
    std::string named;
    void fail(int& count, const std::string& what) {
        if (changed + atALimit < kFailuresNamed) named += "  " + what + "\n";
        ++count;
    }
};

class StateCases : public LoadTest {
protected:
    KMRD::System& sys() { return *KMRDEmuCore::s_system; }
    std::vector<uint8_t> write(bool stateSaver) {
        KMRD::System& s = sys();
        std::vector<uint8_t> out(stateSaver ? statesaver::capacityFor(s) : quicksave::boundFor(s));
        out.resize(stateSaver ? statesaver::WriteState(s, out.data(), uint32_t(out.size()))
                              : quicksave::Write(s, out.data(), uint32_t(out.size())));
        return out;
    }
    bool read(bool stateSaver, const std::vector<uint8_t>& stream) {
        KMRD::System& s = sys();
        return stateSaver ? statesaver::Load(s, stream.data(), uint32_t(stream.size()), 0)
                          : quicksave::Load(s, stream.data(), uint32_t(stream.size())) == 0;
    }
    // The machine a refused load must leave as it is.
    void takeRecord() {
        const auto* first = reinterpret_cast<const uint8_t*>(&sys());
        record_.assign(first, first + sizeof(KMRD::System));
        memories_ = frameHash(sys());
    }
    bool recordKept() {
        return std::memcmp(&sys(), record_.data(), sizeof(KMRD::System)) == 0 &&
               frameHash(sys()) == memories_;
    }

    // The fixture loaded, made busy and saved running and halted: false when it does not load or a
    // part of the timing machinery does not run.
    bool saveBusyStates(const Fixture& fixture, bool stateSaver, bool wide, std::vector<SavedState>& states) {
        if (load(readBinary(fixture.path)) != 0) return false;
        for (int frame = 0; frame < 30; ++frame)
            emu.RunFrame();
        makeBusy(sys());
        for (const char* name : {"running", "halted"}) {
            if (std::strcmp(name, "halted") == 0) sys().halted = 1;
            for (int frame = 0; frame < 3; ++frame)
                emu.RunFrame();
            if (const std::string idle = idleParts(sys()); !idle.empty()) {
                ADD_FAILURE() << fixture.name << " " << name << ": not running:" << idle;
                return false;
            }
            sys().beforeStateSave();
            SavedState state{name, write(stateSaver), {}};
            if (state.stream.empty()) return false;
            state.words = stateSaver ? stateSaverWords(sys(), wide) : quickSaveWords(sys(), state.stream);
            states.push_back(std::move(state));
        }
        return true;
    }

    // One crafted stream loaded: refused with the machine unchanged, or frames that end at their
    // vertical blanks. The machine is taken again after a load.
    void runCase(bool stateSaver, const std::vector<uint8_t>& stream, const std::string& what, Tally& tally) {
        ++tally.cases;
        if (!read(stateSaver, stream)) {
            ++tally.refused;
            if (!recordKept()) tally.fail(tally.changed, what + ": refused, but the machine changed");
            return;
        }
        ++tally.loaded;
        sys().ceilingReported = 0;
        for (int frame = 0; frame < kFramesAfterALoad; ++frame) {
            emu.RunFrame();
            if (sys().ceilingReported) {
                tally.fail(tally.atALimit,
                           what + ": frame " + std::to_string(frame + 1) +
                               " after the load ended at the cycle ceiling or the event budget");
                break;
            }
        }
    }

    static void report(const std::string& log, const Tally& tally, const std::string& counts) {
        int limits = 0;
        for (size_t at = log.find("Frame runner: "); at != std::string::npos;
             at = log.find("Frame runner: ", at + 1))
            ++limits;
        std::printf("%s, %d cases: %d refused, %d loaded; %d frames ended at a limit\n", counts.c_str(),
                    tally.cases, tally.refused, tally.loaded, limits);
        EXPECT_GT(tally.cases, 0) << "no case ran";
        EXPECT_EQ(tally.changed + tally.atALimit, 0)
            << tally.changed << " refused loads changed the machine, " << tally.atALimit
            << " loads let a frame end at a limit:\n"
            << tally.named;
    }

    std::vector<uint8_t> record_, memories_;
};

// ---- every word on its unit's fixture

struct Case {
    size_t fixture; // in kFixtures
    bool stateSaver;
};

class EveryScalarField : public StateCases, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryScalarField, IsRefusedWithTheMachineUnchangedOrItsFramesEnd) {
    HangDeadline deadline(std::chrono::minutes(30));
    const Fixture& fixture = kFixtures[GetParam().fixture];
    const bool stateSaver = GetParam().stateSaver, wide = wideSweep();
    std::vector<SavedState> states;
    ASSERT_TRUE(saveBusyStates(fixture, stateSaver, wide, states)) << output;
    ASSERT_TRUE(unitFitted(fixture.unit)) << fixture.name << ": its unit is not fitted";
    size_t all = 0, own = 0;
    std::vector<std::vector<Word>> words(states.size());
    for (size_t s = 0; s < states.size(); ++s) {
        all += states[s].words.size();
        for (const Word& word : states[s].words)
            if (word.unit == fixture.unit) words[s].push_back(word);
        own += words[s].size();
    }
    Tally tally;
    takeRecord();
    std::vector<std::vector<uint8_t>> streams;
    for (const SavedState& state : states)
        streams.push_back(state.stream);
    ::testing::internal::CaptureStdout();
    // Wide: each word with each value on each state. Sampled: each word once, the value and the state
    // in rotation over the words.
    const size_t words0 = words[0].size();
    for (size_t w = 0; w < words0; ++w) {
        for (size_t s = 0; s < states.size(); ++s) {
            for (size_t value = 0; value < kExtremes; ++value) {
                const size_t turn = (w + GetParam().fixture) % (kExtremes * states.size());
                if (!wide && (turn % states.size() != s || turn / states.size() != value)) continue;
                if (w >= words[s].size()) continue;
                const Word& word = words[s][w];
                const uint32_t v = extreme(word.valueBytes, value);
                deadline.currentCase.store(tally.cases);
                std::vector<uint8_t>& stream = streams[s];
                setWord(stream, word, v);
                if (stateSaver)
                    redigest(stream);
                else
                    sealQuickSave(stream);
                char what[160];
                std::snprintf(what, sizeof what, "%s = 0x%X (%s state)", word.name.c_str(), unsigned(v),
                              states[s].name);
                const int loaded = tally.loaded;
                runCase(stateSaver, stream, what, tally);
                std::copy_n(states[s].stream.begin() + word.offset, word.bytes, stream.begin() + word.offset);
                if (tally.loaded != loaded) takeRecord();
            }
        }
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    char counts[160];
    std::snprintf(counts, sizeof counts,
                  "%s sweep: %zu words of the %s of %zu (%zu per state), busy running and halted",
                  wide ? "wide" : "sampled", own, fixture.name, all, words0);
    report(log, tally, counts);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(kFixtures[info.param.fixture].name) +
           (info.param.stateSaver ? "_StateSaver" : "_QuickSave");
}

std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (size_t fixture = 0; fixture < std::size(kFixtures); ++fixture)
        for (const bool stateSaver : {false, true})
            cases.push_back({fixture, stateSaver});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EveryScalarField, ::testing::ValuesIn(allCases()), caseName);

// ---- the timing fields two at a time

struct TimingField {
    const char* name;
    uint8_t* (*locate)(KMRD::System&);
    uint32_t bytes;
};
#define TIMING(name, member)                                                                                 \
    TimingField {                                                                                            \
        name, [](KMRD::System& s) { return reinterpret_cast<uint8_t*>(&s.member); },                         \
            sizeof(std::declval<KMRD::System&>().member)                                                     \
    }
const TimingField kTimingFields[] = {
    TIMING("sound timer 0 period", audio.cpu.timers[0].period),
    TIMING("sound timer 1 period", audio.cpu.timers[1].period),
    TIMING("sound timer 2 period", audio.cpu.timers[2].period),
    TIMING("sound timer 0 base", audio.cpu.timers[0].base),
    TIMING("sound timer 1 base", audio.cpu.timers[1].base),
    TIMING("sound timer 2 base", audio.cpu.timers[2].base),
    TIMING("sound timer clock at the event", audio.cpu.timerClock),
    TIMING("sound timer event lines", audio.cpu.timerLines),
    TIMING("sound timer event offset", audio.cpu.timerOffset),
    TIMING("refresh position", eventPosition[KMRD::Refresh]),
    TIMING("HDMA position", eventPosition[KMRD::Hdma]),
    TIMING("line end position", eventPosition[KMRD::EndOfLine]),
    TIMING("H timer position", eventPosition[KMRD::HTimer]),
    TIMING("sound timer position", eventPosition[KMRD::SoundTimer]),
    TIMING("pending event target", eventTarget),
    TIMING("H-IRQ position", hIrqPosition),
    TIMING("IRQ line", irqLine),
    TIMING("NMI countdown", nmiDelay),
    TIMING("IRQ countdown", irqDelay),
};
#undef TIMING

// The values each timing field takes: 0, 1 and its type's extremes.
uint32_t timingValue(uint32_t bytes, size_t which) {
    return which < 2 ? uint32_t(which) : extreme(bytes, which - 2);
}
constexpr size_t kTimingValues = 2 + kExtremes;

void setMember(uint8_t* at, uint32_t bytes, uint32_t value) {
    std::memcpy(at, &value, bytes);
} // little-endian host

class TimingFieldPairs : public StateCases, public ::testing::WithParamInterface<bool> {};

TEST_P(TimingFieldPairs, AreRefusedWithTheMachineUnchangedOrTheirFramesEnd) {
    HangDeadline deadline(std::chrono::minutes(30));
    const bool stateSaver = GetParam(), wide = wideSweep();
    std::vector<SavedState> states;
    ASSERT_TRUE(saveBusyStates(kFixtures[0], stateSaver, false, states)) << output;
    Tally tally;
    ::testing::internal::CaptureStdout();
    size_t pairs = 0, turn = 0;
    for (size_t s = 0; s < states.size(); ++s) {
        // The busy machine of this state, as a load leaves it: the fields are set on it.
        const auto restore = [&] {
            const bool loads = read(stateSaver, states[s].stream);
            sys().beforeStateSave();
            takeRecord();
            return loads;
        };
        if (!restore()) {
            ADD_FAILURE() << states[s].name << ": the saved state does not load";
            break;
        }
        for (size_t i = 0; i < std::size(kTimingFields); ++i)
            for (size_t j = i + 1; j < std::size(kTimingFields); ++j) {
                if (s == 0) ++pairs;
                const TimingField &first = kTimingFields[i], &second = kTimingFields[j];
                // Sampled: each pair on one state, the two in turn; both fields at the same value, and one
                // pair of different values in rotation.
                const bool sampledHere = (i + j) % states.size() == s;
                size_t offDiagonal = 0;
                const size_t chosenOff = turn++ % (kTimingValues * (kTimingValues - 1));
                for (size_t a = 0; a < kTimingValues; ++a)
                    for (size_t b = 0; b < kTimingValues; ++b) {
                        if (!wide && (!sampledHere || (a != b && offDiagonal++ != chosenOff))) continue;
                        deadline.currentCase.store(tally.cases);
                        uint8_t* x = first.locate(sys());
                        uint8_t* y = second.locate(sys());
                        uint32_t keptX = 0, keptY = 0;
                        std::memcpy(&keptX, x, first.bytes);
                        std::memcpy(&keptY, y, second.bytes);
                        const uint32_t va = timingValue(first.bytes, a), vb = timingValue(second.bytes, b);
                        setMember(x, first.bytes, va);
                        setMember(y, second.bytes, vb);
                        const std::vector<uint8_t> stream = write(stateSaver);
                        setMember(x, first.bytes, keptX);
                        setMember(y, second.bytes, keptY);
                        char what[160];
                        std::snprintf(what, sizeof what, "%s = 0x%X, %s = 0x%X (%s state)", first.name,
                                      unsigned(va), second.name, unsigned(vb), states[s].name);
                        if (stream.empty()) {
                            ++tally.cases;
                            ++tally.refused; // the writer takes nothing the format cannot hold
                            continue;
                        }
                        const int loaded = tally.loaded;
                        runCase(stateSaver, stream, what, tally);
                        if (tally.loaded != loaded && !restore()) {
                            ADD_FAILURE() << states[s].name << ": the saved state does not load again";
                            return;
                        }
                    }
            }
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    char counts[160];
    std::snprintf(counts, sizeof counts,
                  "%s sweep: %zu timing fields, %zu pairs x %zu x %zu values, busy running and halted",
                  wide ? "wide" : "sampled", std::size(kTimingFields), pairs, kTimingValues, kTimingValues);
    report(log, tally, counts);
}

INSTANTIATE_TEST_SUITE_P(Formats, TimingFieldPairs, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "StateSaver" : "QuickSave";
                         });

} // namespace
} // namespace shell_test
