// Every title with a step function of its own gets its kind of step, and no other kind: one probe per
// kind, run on each of the 19 titles. A title left on the default step shows none of them, and a
// halted CPU shows nothing at all.

#include <cstring>
#include <vector>

#include "emulator/titles/steps/tests/StepRig.h"

namespace KMRD {
namespace {

using steptest::kNop;
using steptest::kPha;

// Bit flags, one per kind of step, so that one row can OR several kinds together and each probe is
// tested with `row.kinds & probe.kind`.
enum StepKind : unsigned {
    kCountsHoldOff = 1,
    kStackWindow = 2,
    kSoundWaitStall = 4,
    kModeFlags = 8,
    kFlashTable = 16,
};

struct TitleKinds {
    uint16_t title;
    unsigned kinds;
};

// The kinds each title must show. For example, 4343 carries the hold-off and stack-window kinds,
// so those two probes must show on it and the other three must not.
constexpr TitleKinds kTitleKinds[] = {
    {4196, kFlashTable},
    {4242, kCountsHoldOff},
    {4245, kCountsHoldOff},
    {4246, kCountsHoldOff},
    {4247, kCountsHoldOff},
    {4265, kCountsHoldOff},
    {4266, kCountsHoldOff},
    {4267, kCountsHoldOff},
    {4271, kModeFlags},
    {4272, kModeFlags},
    {4273, kModeFlags},
    {4274, kModeFlags},
    {4275, kModeFlags},
    {4338, kCountsHoldOff},
    {4339, kCountsHoldOff},
    {4343, kCountsHoldOff | kStackWindow},
    {4363, kCountsHoldOff | kSoundWaitStall},
    {4364, kCountsHoldOff | kSoundWaitStall},
    {4365, kCountsHoldOff | kSoundWaitStall},
};

// One instruction at `address` after `prepare`; `shows` tells whether the kind's work was done.
struct KindProbe {
    StepKind kind;
    const char* name;
    uint32_t address;
    uint8_t opcode;
    void (*prepare)(System&);
    bool (*shows)(const System&);
};

// Each probe sits at its own address, so the loop that places all five opcodes writes one byte
// each without any overlap. The hold-off probe starts at 3 and wants 2, which is one count down.
// The stack-window probe reads the same field, but from the 0 left by clearStepState. The
// sound-wait probe counts as shown when the PC has not moved past its instruction.
const KindProbe kProbes[] = {
    {kCountsHoldOff, "hold-off counted", 0xC30000, kNop, [](System& s) { s.interruptHoldOff = 3; },
     [](const System& s) { return s.interruptHoldOff == 2; }},
    {kStackWindow, "stack window", 0xC30010, kPha, [](System& s) { s.s = 0x0BFB; },  // PHA leaves $0BFA
     [](const System& s) { return s.interruptHoldOff == 2; }},
    {kSoundWaitStall, "sound-wait stall", 0xC30020, kNop, [](System& s) { s.audio.portClearCountdown = 38; },
     [](const System& s) { return s.programCounter == 0xC30020; }},
    {kModeFlags, "4271 scene flag", 0x008988, kNop, [](System&) {},
     [](const System& s) { return s.titleHooks.t4271_flashScene == 1; }},
    {kFlashTable, "4196 flash table", 0x8095CD, kNop, [](System&) {},
     [](const System& s) { return s.titleHooks.t4196_flashOn == 1 && s.titleHooks.t4196_fadeStep == 1; }},
};

// Everything a step may change.
std::vector<uint8_t> stepState(const System& s) {
    // Packs the raw titleHooks bytes, followed by each listed word, into one byte vector, so that
    // two snapshots compare with a single ==.
    std::vector<uint8_t> bytes(sizeof s.titleHooks);
    std::memcpy(bytes.data(), &s.titleHooks, sizeof s.titleHooks);
    // Each word is split low byte first. A PC of $C30010 gives 10 00 C3 00, and signed cycles and
    // hold-off are cast to 32 bits before the split.
    for (const uint32_t word : {s.programCounter, uint32_t(s.cycles), uint32_t(s.interruptHoldOff),
                                s.audio.portClearCountdown, s.audio.t4363_guardFF10, s.audio.t4363_guardFF14,
                                uint32_t(s.s)})
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(word >> shift));
    return bytes;
}

// Resets every field a probe reads or prepares, so that a probe run on the same system does not
// inherit the previous probe's effects.
void clearStepState(System& s) {
    s.titleHooks = TitleHookState{};
    s.interruptHoldOff = 0;
    s.audio.portClearCountdown = 0;
    s.audio.t4363_guardFF10 = 0;
    s.audio.t4363_guardFF14 = 0;
}

TEST(StepFunctions, EachTitleRunsItsKindOfStep) {
    for (const TitleKinds& row : kTitleKinds) {
        auto rig = steptest::loadWatchedMap(row.title);
        ASSERT_TRUE(rig->loaded()) << rig->error();
        System& sys = rig->system();
        // All five opcodes are written once, before any probe runs, into this title's freshly
        // loaded rig.
        for (const KindProbe& probe : kProbes) steptest::placeAt(sys, probe.address, {probe.opcode});

        for (const KindProbe& probe : kProbes) {
            SCOPED_TRACE(::testing::Message() << "title " << row.title << ", " << probe.name);
            // The order matters: clear first, then readyAt, then prepare. If they ran the other
            // way round, clearing or readying would wipe out what prepare had set.
            clearStepState(sys);
            steptest::readyAt(sys, probe.address);
            probe.prepare(sys);

            // This must follow readyAt, which sets halted to 0. One step taken while halted must
            // leave every byte of stepState as it was.
            sys.halted = 1;
            const std::vector<uint8_t> before = stepState(sys);
            rig->runSteps(1);
            EXPECT_EQ(stepState(sys), before) << "a halted CPU changed a field";

            // Un-halt and take the real step. The probe must show exactly when the row lists its
            // kind.
            sys.halted = 0;
            rig->runSteps(1);
            EXPECT_EQ(probe.shows(sys), (row.kinds & probe.kind) != 0);
        }
    }
}

}  // namespace
}  // namespace KMRD
