// The cache rule of RZP.h as a model of a few lines, against the coprocessor over every sequence of
// up to three host actions, then a start at $0000 or at $8000. Two ROM banks and two RAM banks hold a
// program of their own at each address. Every start, the ones part-way through a sequence too, is made
// without grants: it stops exactly when the model says the line it runs from lies in the window and is
// marked, with what the model says the line holds; otherwise it waits, slice after slice, until both
// grants come and then runs the program bank's own program at that address (which fills its line from
// a ROM bank, and none from a RAM bank).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/coprocessors/rzp/tests/RzpHost.h"
#include "emulator/coprocessors/rzp/tests/RzpMachine.h"

namespace KMRD::test {
namespace {

enum class HostAction : uint8_t {
    PlaceLine,   // the main CPU places line 0
    StatusZero,  // $3030 = 0
    BaseHeld,    // $303E/$303F with the base they hold
    BaseOther,   // with the other of $0000 and $8000
    BankHeld,    // $3034 with the bank it holds
    BankOther,   // with the other bank of its kind (ROM banks 0 and 1, RAM banks $70 and $71)
    BankKind,    // with the bank of the other kind (0 and $70, 1 and $71)
    StartZero,   // a start at $0000, as at the end of a sequence
    StartEight,  // a start at $8000: the bank's program there sets the cache base first
};
constexpr std::array kHostActions = {HostAction::PlaceLine, HostAction::StatusZero, HostAction::BaseHeld,
                                     HostAction::BaseOther, HostAction::BankHeld,   HostAction::BankOther,
                                     HostAction::BankKind,  HostAction::StartZero,  HostAction::StartEight};
const char* const kActionNames[] = {"place",      "$3030=0",   "base held",      "base other",    "bank held",
                                    "bank other", "bank kind", "start at $0000", "start at $8000"};

constexpr uint16_t kPlacedResult = 0x7FFF;
constexpr uint16_t kUntouched = 0xDEAD;  // R1 before every start
constexpr uint8_t kRomBanks[] = {0x00, 0x01}, kRamBanks[] = {0x70, 0x71};

bool isRomBank(uint8_t bank) { return bank < 0x70; }

// Each bank's program at each start address sets R1 to a value of its own.
uint16_t programResult(uint8_t bank, uint16_t start) { return uint16_t(0x1000 | bank << 8 | start >> 12); }

void putPrograms(RzpMachine& m) {
    for (const uint8_t* banks : {kRomBanks, kRamBanks})
        for (size_t i = 0; i < 2; ++i) {
            const uint8_t bank = banks[i];
            m.put(bank, 0x0000, setR1Program(programResult(bank, 0x0000)));
            std::vector<uint8_t> cached = {0x02};  // cache, then the same
            const std::vector<uint8_t> rest = setR1Program(programResult(bank, 0x8000));
            cached.insert(cached.end(), rest.begin(), rest.end());
            m.put(bank, 0x8000, cached);
        }
}

// The rule: the window (base and program bank), line 0's mark and what it holds, and whether the main
// CPU has marked a line since the window last moved. Every program here lies in line 0 of a window
// based at its start, so a run reads line 0 or nothing of the cache.
struct CacheRuleModel {
    struct Line {
        enum class Kind : uint8_t { Unmarked, Placed, Filled } kind = Kind::Unmarked;
        uint8_t bank = 0;  // Filled: the ROM bytes of bank:address
        uint16_t address = 0;
    };
    uint16_t base = 0;
    uint8_t bank = 0;
    Line line;
    bool placedSinceMove = false;

    // A move of the window clears the marks; the same window keeps them.
    void setWindow(uint8_t newBank, uint16_t newBase) {
        if (newBank != bank || newBase != base) line = {}, placedSinceMove = false;
        bank = newBank;
        base = newBase;
    }
    void place() {
        line = {Line::Kind::Placed};
        placedSinceMove = true;
    }
    void statusZero() {
        if (!placedSinceMove) setWindow(bank, 0x0000);
    }
    // R1 after a run from `start`, or nothing while it waits for a grant.
    std::optional<uint16_t> run(uint16_t start, bool granted) {
        const bool cached = start == base && line.kind != Line::Kind::Unmarked;
        if (!cached && !granted) return std::nullopt;
        const Line runs = cached ? line : Line{Line::Kind::Filled, bank, start};
        // A fetch in the window fills its line from a ROM bank; a RAM bank fills none.
        if (!cached && start == base && isRomBank(bank)) line = runs;
        if (runs.kind == Line::Kind::Placed) return kPlacedResult;
        if (runs.address == 0x8000) {  // the cache instruction: its later fetches fill the line
            setWindow(bank, 0x8000);
            if (line.kind == Line::Kind::Unmarked && isRomBank(bank)) line = {Line::Kind::Filled, bank, 0x8000};
        }
        return programResult(runs.bank, runs.address);
    }
};

// A start at `start` without grants, checked against the model; given both grants when it waits, run
// to its stop and the grants taken back. Empty when it agrees, else what it did.
std::string startAndCheck(uint16_t start, CacheRuleModel& model) {
    char text[96];
    hostWrite(0x3002, uint8_t(kUntouched));
    hostWrite(0x3003, uint8_t(kUntouched >> 8));
    startHere(start);
    if (const std::optional<uint16_t> cached = model.run(start, false)) {
        if (!coprocessorRunning() && fileRegister(1) == *cached) return {};
        std::snprintf(text, sizeof text, "ran from the cache: %s, R1 %04X for %04X",
                      coprocessorRunning() ? "waits" : "stops", fileRegister(1), *cached);
        return text;
    }
    bool waits = coprocessorRunning() && fileRegister(1) == kUntouched;
    g_rzp.ranThisSlice = 0;
    g_rzp.runSlice();
    waits = waits && coprocessorRunning() && fileRegister(1) == kUntouched;
    if (!waits) {
        std::snprintf(text, sizeof text, "ran without grants: R1 %04X", fileRegister(1));
        return text;
    }
    hostWrite(0x303A, RZP::kGrantBoth);
    for (int i = 0; i < 8 && coprocessorRunning(); ++i) g_rzp.runSlice();
    hostWrite(0x303A, 0x00);
    const uint16_t expected = *model.run(start, true);
    if (!coprocessorRunning() && fileRegister(1) == expected) return {};
    std::snprintf(text, sizeof text, "with both grants: %s, R1 %04X for %04X", coprocessorRunning() ? "waits" : "stops",
                  fileRegister(1), expected);
    return text;
}

// The action on the coprocessor and on the model; empty when the coprocessor agrees.
std::string act(HostAction action, CacheRuleModel& model) {
    const uint16_t base = windowBase() & 0xFFF0;
    const uint8_t bank = g_rzp.regs[0x34];
    switch (action) {
        case HostAction::PlaceLine:
            placeInCache(setR1Program(kPlacedResult));
            model.place();
            break;
        case HostAction::StatusZero:
            hostWrite(0x3030, 0x00);
            model.statusZero();
            break;
        case HostAction::BaseHeld:
        case HostAction::BaseOther: {
            const uint16_t value = action == HostAction::BaseHeld ? base : uint16_t(base ^ 0x8000);
            hostWrite(0x303E, uint8_t(value));
            hostWrite(0x303F, uint8_t(value >> 8));
            model.setWindow(model.bank, action == HostAction::BaseHeld ? model.base : uint16_t(model.base ^ 0x8000));
            break;
        }
        case HostAction::BankHeld:
        case HostAction::BankOther:
        case HostAction::BankKind: {
            const uint8_t flip = action == HostAction::BankHeld ? 0x00 : action == HostAction::BankOther ? 0x01 : 0x70;
            hostWrite(0x3034, uint8_t(bank ^ flip));
            model.setWindow(uint8_t(model.bank ^ flip), model.base);
            break;
        }
        case HostAction::StartZero: return startAndCheck(0x0000, model);
        case HostAction::StartEight: return startAndCheck(0x8000, model);
    }
    return {};
}

std::string describe(const std::vector<HostAction>& sequence, uint16_t start) {
    std::string text;
    for (const HostAction action : sequence) text += std::string(kActionNames[size_t(action)]) + ", ";
    char tail[32];
    std::snprintf(tail, sizeof tail, "start at $%04X", start);
    return text + tail;
}

// Every sequence of 0 to 3 actions.
std::vector<std::vector<HostAction>> everySequence() {
    std::vector<std::vector<HostAction>> all = {{}};
    for (size_t from = 0, length = 1; length <= 3; ++length) {
        const size_t to = all.size();
        for (size_t i = from; i < to; ++i)
            for (const HostAction action : kHostActions) {
                std::vector<HostAction> longer = all[i];
                longer.push_back(action);
                all.push_back(longer);
            }
        from = to;
    }
    return all;
}

TEST(RzpCacheModel, EveryOrderOfHostActionsRunsAsTheRuleSays) {
    const std::vector<std::vector<HostAction>> sequences = everySequence();
    ASSERT_EQ(sequences.size(), 1u + 9u + 81u + 729u);
    int runs = 0, startsPartWay = 0, startsFromRam = 0;
    std::vector<std::string> disagreements;
    RzpMachine m;
    putPrograms(m);
    for (const std::vector<HostAction>& sequence : sequences)
        for (const uint16_t start : {uint16_t(0x0000), uint16_t(0x8000)}) {
            ++runs;
            g_rzp.reset();
            CacheRuleModel model;
            std::string wrong;
            for (size_t i = 0; i <= sequence.size() && wrong.empty(); ++i) {
                if (i < sequence.size()) {
                    const bool starts = sequence[i] == HostAction::StartZero || sequence[i] == HostAction::StartEight;
                    startsPartWay += starts ? 1 : 0;
                    startsFromRam += starts && !isRomBank(model.bank) ? 1 : 0;
                    wrong = act(sequence[i], model);
                } else {
                    startsFromRam += isRomBank(model.bank) ? 0 : 1;
                    wrong = startAndCheck(start, model);
                }
                if (!wrong.empty()) wrong = "at action " + std::to_string(i + 1) + ", " + wrong;
            }
            if (!wrong.empty()) disagreements.push_back(describe(sequence, start) + ": " + wrong);
        }
    EXPECT_EQ(runs, 1640);
    EXPECT_GT(startsPartWay, 0);
    EXPECT_GT(startsFromRam, 0);
    std::string list;
    for (size_t i = 0; i < disagreements.size() && i < 20; ++i) list += "\n  " + disagreements[i];
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " of " << runs << " runs disagree, the first:" << list;
}

}  // namespace
}  // namespace KMRD::test
