// The DSP's saved state: its tags in the table, a round trip of a playing DSP, the corrections of
// afterStateLoad for damaged states, and random state bytes rendered under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "emulator/apu/AudioUnitSaveTags.h"
#include "emulator/apu/tests/dsp_test_support.h"

namespace KMRD {
namespace {

using test::DspRig;

// Every field as saved, in table order.
std::vector<uint8_t> saveState(const AudioUnit& unit) {
    std::vector<uint8_t> state;
    for (const AudioSaveField& f : audioUnitSaveFields()) {
        const uint32_t size = storedElementSize(f);
        for (uint32_t i = 0; i < f.count; ++i) {
            state.resize(state.size() + size);
            saveElement(unit, f, i, state.data() + state.size() - size);
        }
    }
    return state;
}

void loadState(AudioUnit& unit, const std::vector<uint8_t>& state) {
    size_t at = 0;
    for (const AudioSaveField& f : audioUnitSaveFields()) {
        for (uint32_t i = 0; i < f.count; ++i) {
            loadElement(unit, f, i, state.data() + at);
            at += storedElementSize(f);
        }
    }
}

// Four voices on looping squares at different pitches, two of them through a 2-step echo.
void playFourVoicesWithEcho(DspRig& r) {
    r.write(0x6D, 0x40);
    r.write(0x7D, 0x02);
    r.write(0x0D, 0x50);
    r.write(0x1F, 0x20);
    r.write(0x2C, 0x40);
    r.write(0x3C, 0x30);
    r.write(0x6C, 0x00);
    r.sample(0, 0x1000, 0x1000, test::encodeBrr(test::squareSamples(16, 20000), true));
    r.sample(1, 0x1100, 0x1109, test::encodeBrr(test::squareSamples(32, 12000), true));
    const uint16_t pitches[4] = {0x1000, 0x0C00, 0x1555, 0x0800};
    for (unsigned v = 0; v < 4; ++v) r.voice(v, v & 1, pitches[v], 0x8A, 0x6F, 0);
    r.write(0x4D, 0x05);
    r.write(0x2D, 0x08);
    r.write(0x4C, 0x0F);
}

TEST(dsp_state, dsp_tags_once_each_inside_the_record) {
    std::set<uint16_t> tags;
    for (const AudioSaveField& f : audioUnitSaveFields()) {
        EXPECT_TRUE(tags.insert(f.tag).second) << std::hex << f.tag;
        EXPECT_LE(f.offset + (f.count - 1) * f.stride + f.elementSize, sizeof(AudioUnit)) << std::hex << f.tag;
    }
    for (uint16_t tag = 0xF81; tag <= 0xFC8; ++tag) {
        const bool named = tag <= 0xF83 || (tag >= 0xF90 && tag <= 0xF98) || (tag >= 0xFA0 && tag <= 0xFAF) ||
                           tag >= 0xFB0;
        EXPECT_EQ(tags.count(tag), named ? 1u : 0u) << std::hex << tag;
    }
    for (uint16_t tag = 0xFCA; tag <= 0xFCD; ++tag) EXPECT_EQ(tags.count(tag), 1u) << std::hex << tag;
}

TEST(dsp_state, round_trip_renders_the_same_samples) {
    DspRig original;
    playFourVoicesWithEcho(original);
    original.frames(3000);
    const std::vector<uint8_t> state = saveState(*original.unit);

    DspRig restored;
    loadState(*restored.unit, state);
    restored.dsp.afterStateLoad();
    EXPECT_EQ(restored.dsp.echoStart, restored.ram + 0x4000);
    EXPECT_EQ(restored.dsp.voices[0].mixDest, restored.dsp.echoMix);
    EXPECT_EQ(restored.dsp.voices[1].mixDest, restored.dsp.mainMix);

    original.out.clear();
    restored.out.clear();
    original.frames(4000);
    restored.frames(4000);
    EXPECT_GT(test::peak(original.out), 1000);
    EXPECT_EQ(original.out, restored.out);
    EXPECT_EQ(saveState(*original.unit), saveState(*restored.unit));
}

struct DamageCase {
    const char* name;
    std::function<void(SoundDSP&, uint8_t* ram)> damage;
    std::function<void(const SoundDSP&, const uint8_t* ram)> check;
};

TEST(dsp_state, damaged_states_are_corrected) {
    // The healthy state: ESA $40, EDL 2 (4,096 bytes), position 100 frames in.
    auto rebuilt = [](const SoundDSP& d, const uint8_t* ram) {
        EXPECT_EQ(d.echoStart, ram + 0x4000);
        EXPECT_EQ(d.echoPos, ram + 0x4000);
        EXPECT_EQ(d.echoEnd, ram + 0x5000);
        EXPECT_EQ(d.echoLength, 0x1000);
    };
    auto emptied = [](const SoundDSP& d, const uint8_t*) {
        EXPECT_EQ(d.queueHead, 0u);
        EXPECT_EQ(d.queueTail, 0u);
        for (const DspQueueEntry& e : d.queue) EXPECT_EQ(e.delay | e.next | e.reg | e.value, 0);
    };
    const std::vector<DamageCase> cases = {
        {"echo start outside RAM", [](SoundDSP& d, uint8_t* ram) { d.echoStart = ram + 0x10000; }, rebuilt},
        {"echo position past the end",
         [](SoundDSP& d, uint8_t* ram) { d.echoPos = ram + 0x5000; }, rebuilt},
        {"echo position before the start", [](SoundDSP& d, uint8_t* ram) { d.echoPos = ram + 0x3000; }, rebuilt},
        {"echo end past $FF01",
         [](SoundDSP& d, uint8_t* ram) {
             d.echoStart = d.echoPos = ram + 0xF000;
             d.echoEnd = ram + 0xFF40;
         },
         rebuilt},
        {"echo length wrong alone is kept (pointers decide)",
         [](SoundDSP& d, uint8_t*) { d.echoLength = 0x7800; },
         [](const SoundDSP& d, const uint8_t* ram) {
             EXPECT_EQ(d.echoPos, ram + 0x4000 + 400);
             EXPECT_EQ(d.echoLength, 0x7800);
         }},
        {"a 4-byte buffer (EDL 0) is healthy",
         [](SoundDSP& d, uint8_t* ram) { d.echoStart = d.echoPos = d.echoEnd = ram + 0xFF00; },
         [](const SoundDSP& d, const uint8_t* ram) { EXPECT_EQ(d.echoEnd, ram + 0xFF00); }},
        {"cyclic queue",
         [](SoundDSP& d, uint8_t*) {
             d.queueHead = 1;
             d.queueTail = 2;
             d.queue[1] = {5, 2, 0x4C, 1};
             d.queue[2] = {6, 1, 0x5C, 1};
         },
         emptied},
        {"queue link of 200",
         [](SoundDSP& d, uint8_t*) {
             d.queueHead = 1;
             d.queueTail = 1;
             d.queue[1] = {5, 0, 0x4C, 1};
             d.queue[7] = {5, 200, 0x4C, 1};
         },
         emptied},
        {"queue head of 130", [](SoundDSP& d, uint8_t*) { d.queueHead = 130; }, emptied},
        {"a healthy queue is kept",
         [](SoundDSP& d, uint8_t*) {
             d.queueHead = 3;
             d.queueTail = 4;
             d.queue[3] = {5, 4, 0x4C, 1};
             d.queue[4] = {9, 0, 0x5C, 2};
         },
         [](const SoundDSP& d, const uint8_t*) {
             EXPECT_EQ(d.queueHead, 3u);
             EXPECT_EQ(d.queue[4].delay, 9);
         }},
        {"odd history index", [](SoundDSP& d, uint8_t*) { d.echoHistoryIndex = 7; },
         [](const SoundDSP& d, const uint8_t*) { EXPECT_EQ(d.echoHistoryIndex, 6); }},
        {"history index of 20", [](SoundDSP& d, uint8_t*) { d.echoHistoryIndex = 20; },
         [](const SoundDSP& d, const uint8_t*) { EXPECT_EQ(d.echoHistoryIndex, 4); }},
        {"voice position and half",
         [](SoundDSP& d, uint8_t*) {
             d.voices[2].position = (40u << 16) | 0x1234;
             d.voices[2].decodedHalf = 5;
             d.voices[3].position = 20u << 16;
             d.voices[3].decodedHalf = 0;
             d.voices[4].pitch = 0xFFFFFFFF;
             d.voices[5].envelope = -300;
             d.voices[5].volume[0] = 3000;
         },
         [](const SoundDSP& d, const uint8_t*) {
             EXPECT_EQ(d.voices[2].position, (8u << 16) | 0x1234);
             EXPECT_EQ(d.voices[2].decodedHalf, 16);
             EXPECT_EQ(d.voices[3].decodedHalf, 16);
             EXPECT_EQ(d.voices[4].pitch, 0x3FFF0u);
             EXPECT_EQ(d.voices[5].envelope, 0);
             EXPECT_EQ(d.voices[5].volume[0], 127);
         }},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        DspRig r;
        r.write(0x7D, 0x02);
        r.write(0x6D, 0x40);
        r.write(0x6C, 0x00);
        r.frames(100);
        c.damage(r.dsp, r.ram);
        r.dsp.afterStateLoad();
        c.check(r.dsp, r.ram);
        r.frames(600);  // renders without leaving RAM or the samples
    }
}

TEST(dsp_state, random_state_bytes_render_safely) {
    std::mt19937 random(4104);
    for (int round = 0; round < 40; ++round) {
        DspRig r;
        playFourVoicesWithEcho(r);
        r.frames(50);
        std::vector<uint8_t> state = saveState(*r.unit);
        // Only the DSP's part is randomised (the sound CPU's RAM stays a valid program image).
        size_t at = 0;
        for (const AudioSaveField& f : audioUnitSaveFields()) {
            const size_t size = storedElementSize(f) * f.count;
            if (f.tag >= 0xF81) {
                for (size_t k = 0; k < size; ++k) {
                    if (random() % 3 == 0) state[at + k] = static_cast<uint8_t>(random());
                }
            }
            at += size;
        }
        loadState(*r.unit, state);
        r.dsp.afterStateLoad();
        for (int line = 0; line < 300; ++line) {
            r.dsp.writeRegister(static_cast<uint8_t>(random() & 0x7F), static_cast<uint8_t>(random()));
            r.dsp.run(SoundDSP::s_lineStep);
            test::drainRing(r.dsp, r.out);
        }
    }
}

// The delay queue of title 4372 saved while writes wait in it: the saved delays are the ones the
// queue shows at that line, and a DSP loaded from the state (one whose own queue had lines pending)
// plays on exactly like the one that kept running.
TEST(dsp_state, a_state_saved_with_writes_queued_holds_their_delays_and_plays_on_alike) {
    struct Write {
        int line;  // written before this line runs
        uint8_t reg, value;
    };
    const Write writes[] = {
        {0, 0x00, 0x30},    // voice 0 left volume
        {37, 0x6C, 0x60},   // mute: released writes behind it are dropped while it is queued
        {45, 0x6C, 0x20},   // sound on again
        {100, 0x5C, 0x02},  // key-off of voice 1
        {380, 0x10, 0x20},  // voice 1 left volume, queued after the load
    };
    struct Entry {
        uint8_t reg;
        uint16_t delay;
    };
    struct SaveCase {
        int line;                    // lines run before the save
        std::vector<Entry> chain;    // worked out by hand: 330 - (line - written)
        uint16_t hasFlg;
    };
    const SaveCase cases[] = {
        {150, {{0x00, 180}, {0x6C, 217}, {0x6C, 225}, {0x5C, 280}}, 1},
        // The mute was applied at line 365 and still counts until the next line's recompute.
        {366, {{0x6C, 9}, {0x5C, 64}}, 1},
        {420, {{0x5C, 10}, {0x10, 290}}, 0},
    };
    auto runLines = [&](DspRig& r, int from, int to) {
        for (int line = from; line < to; ++line) {
            for (const Write& w : writes)
                if (w.line == line) r.write(w.reg, w.value);
            r.frames(1);
        }
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.line);
        DspRig original;
        playFourVoicesWithEcho(original);
        original.frames(500);
        test::TitleScope scope(4372);
        runLines(original, 0, c.line);
        original.dsp.materialiseQueue();  // as every save does
        const std::vector<uint8_t> state = saveState(*original.unit);

        DspRig restored;
        restored.write(0x20, 0x11);
        restored.frames(20);  // lines pending in its own queue
        loadState(*restored.unit, state);
        restored.dsp.afterStateLoad();
        std::vector<Entry> chain;
        for (uint32_t k = restored.dsp.queueHead; k != 0 && chain.size() < 8; k = restored.dsp.queue[k].next)
            chain.push_back({restored.dsp.queue[k].reg, restored.dsp.queue[k].delay});
        ASSERT_EQ(chain.size(), c.chain.size());
        for (size_t k = 0; k < chain.size(); ++k) {
            EXPECT_EQ(chain[k].reg, c.chain[k].reg) << k;
            EXPECT_EQ(chain[k].delay, c.chain[k].delay) << k;
        }
        EXPECT_EQ(restored.dsp.queueHasFlg, c.hasFlg);

        original.out.clear();
        restored.out.clear();
        runLines(original, c.line, 1000);
        runLines(restored, c.line, 1000);
        EXPECT_GT(test::peak(original.out), 1000);
        EXPECT_EQ(original.out, restored.out);
        EXPECT_EQ(std::vector<uint8_t>(original.dsp.regs, original.dsp.regs + 128),
                  std::vector<uint8_t>(restored.dsp.regs, restored.dsp.regs + 128));
        EXPECT_EQ(original.dsp.regs[0x10], 0x20);  // the write queued after the save arrived
        original.dsp.materialiseQueue();
        restored.dsp.materialiseQueue();
        EXPECT_EQ(saveState(*original.unit), saveState(*restored.unit));
    }
}

// Queued delays age by the per-line rule "above 1: min(delay - 1, 330)" however long they wait,
// including delays above the limit that only a loaded state holds. A head with delay 0 (a damaged
// state) is never due, so the entries behind it age without being applied.
TEST(dsp_state, queued_delays_age_by_the_per_line_rule) {
    const uint16_t delays[] = {1, 2, 3, 200, 329, 330, 331, 332, 1000, 65535};
    for (int lines : {1, 2, 3, 329, 330, 331, 1500, 70000}) {
        SCOPED_TRACE(lines);
        DspRig r;
        test::TitleScope scope(4372);
        r.dsp.queue[1] = {0, 2, 0x0A, 0};
        uint32_t at = 2;
        for (uint16_t delay : delays) {
            r.dsp.queue[at] = {delay, static_cast<uint8_t>(at + 1), 0x0A, 0};
            ++at;
        }
        r.dsp.queue[at - 1].next = 0;
        r.dsp.queueHead = 1;
        r.dsp.queueTail = at - 1;
        r.dsp.afterStateLoad();
        r.frames(static_cast<unsigned>(lines));
        r.dsp.materialiseQueue();
        for (size_t k = 0; k < std::size(delays); ++k) {
            uint32_t expected = delays[k];
            for (int line = 0; line < lines && expected > 1; ++line) expected = std::min<uint32_t>(expected - 1, 330);
            EXPECT_EQ(r.dsp.queue[2 + k].delay, expected) << delays[k];
        }
        EXPECT_EQ(r.dsp.queue[1].delay, 0);
    }
}

}  // namespace
}  // namespace KMRD
