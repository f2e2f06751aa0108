// The cache rule of RZP.h as a model of a few lines, against the coprocessor over every sequence of
// up to three host actions, each followed by a start at $0000 and one at $8000 without grants: the
// start stops exactly when the model says the line it runs from lies in the window and is marked,
// with what the model says the line holds; otherwise it waits until both grants come and then runs
// the program bank's own program at that address.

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
    PlaceLine,     // the main CPU places line 0
    StatusZero,    // $3030 = 0
    BaseHeld,      // $303E/$303F with the base they hold
    BaseOther,     // with the other of $0000 and $8000
    BankHeld,      // $3034 with the bank it holds
    BankOther,     // with the other of banks 0 and 1
    CacheProgram,  // the bank's self-stopping program at $8000 (cache first), run with both grants
};
constexpr std::array kHostActions = {HostAction::PlaceLine, HostAction::StatusZero, HostAction::BaseHeld,
                                     HostAction::BaseOther, HostAction::BankHeld,   HostAction::BankOther,
                                     HostAction::CacheProgram};
const char* const kActionNames[] = {"place", "$3030=0", "base held", "base other", "bank held", "bank other",
                                    "cache program"};

constexpr uint16_t kPlacedResult = 0x7FFF;
constexpr uint16_t kUntouched = 0xDEAD;  // R1 before every start

// Each bank's program at each start address sets R1 to a value of its own.
uint16_t romResult(uint8_t bank, uint16_t start) { return uint16_t(0x1000 | bank << 8 | start >> 12); }

void putRomPrograms(RzpMachine& m) {
    for (const uint8_t bank : {0x00, 0x01}) {
        m.put(bank, 0x0000, setR1Program(romResult(bank, 0x0000)));
        std::vector<uint8_t> cached = {0x02};  // cache, then the same
        const std::vector<uint8_t> rest = setR1Program(romResult(bank, 0x8000));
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
        if (!cached && start == base) line = runs;  // a ROM fetch in the window fills its line
        if (runs.kind == Line::Kind::Placed) return kPlacedResult;
        if (runs.address == 0x8000) {  // the cache instruction: its later fetches fill the line
            setWindow(bank, 0x8000);
            if (line.kind == Line::Kind::Unmarked) line = {Line::Kind::Filled, bank, 0x8000};
        }
        return romResult(runs.bank, runs.address);
    }
};

void clearR1() {
    hostWrite(0x3002, uint8_t(kUntouched));
    hostWrite(0x3003, uint8_t(kUntouched >> 8));
}

// The action on the coprocessor and on the model; false when a grant-given run disagreed.
bool act(HostAction action, CacheRuleModel& model) {
    const uint16_t base = windowBase() & 0xFFF0;
    const uint8_t bank = g_rzp.regs[0x34];
    switch (action) {
        case HostAction::PlaceLine:
            placeInCache(setR1Program(kPlacedResult));
            model.place();
            return true;
        case HostAction::StatusZero:
            hostWrite(0x3030, 0x00);
            model.statusZero();
            return true;
        case HostAction::BaseHeld:
        case HostAction::BaseOther: {
            const uint16_t value = action == HostAction::BaseHeld ? base : uint16_t(base ^ 0x8000);
            hostWrite(0x303E, uint8_t(value));
            hostWrite(0x303F, uint8_t(value >> 8));
            model.setWindow(model.bank, action == HostAction::BaseHeld ? model.base : uint16_t(model.base ^ 0x8000));
            return true;
        }
        case HostAction::BankHeld:
        case HostAction::BankOther:
            hostWrite(0x3034, action == HostAction::BankHeld ? bank : uint8_t(bank ^ 1));
            model.setWindow(action == HostAction::BankHeld ? model.bank : uint8_t(model.bank ^ 1), model.base);
            return true;
        case HostAction::CacheProgram: {
            hostWrite(0x303A, RZP::kGrantBoth);
            clearR1();
            startHere(0x8000);
            for (int i = 0; i < 8 && coprocessorRunning(); ++i) g_rzp.runSlice();
            const std::optional<uint16_t> expected = model.run(0x8000, true);
            hostWrite(0x303A, 0x00);
            EXPECT_FALSE(coprocessorRunning()) << "the program at $8000 stops with both grants";
            EXPECT_EQ(fileRegister(1), expected.value_or(0));
            return !coprocessorRunning() && fileRegister(1) == expected.value_or(0);
        }
    }
    return false;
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
    ASSERT_EQ(sequences.size(), 1u + 7u + 49u + 343u);
    int runs = 0;
    std::vector<std::string> disagreements;
    RzpMachine m;
    putRomPrograms(m);
    for (const std::vector<HostAction>& sequence : sequences)
        for (const uint16_t start : {uint16_t(0x0000), uint16_t(0x8000)}) {
            const std::string what = describe(sequence, start);
            SCOPED_TRACE(what);
            ++runs;
            g_rzp.reset();
            hostWrite(0x303A, 0x00);
            CacheRuleModel model;
            bool agrees = true;
            for (const HostAction action : sequence) agrees = act(action, model) && agrees;

            clearR1();
            startHere(start);
            const std::optional<uint16_t> expected = model.run(start, false);
            if (expected) {
                EXPECT_FALSE(coprocessorRunning()) << "the line is in the window and marked";
                EXPECT_EQ(fileRegister(1), *expected);
                agrees = agrees && !coprocessorRunning() && fileRegister(1) == *expected;
            } else {
                EXPECT_TRUE(coprocessorRunning()) << "the run needs a grant";
                EXPECT_EQ(fileRegister(1), kUntouched);
                g_rzp.ranThisSlice = 0;
                g_rzp.runSlice();
                EXPECT_TRUE(coprocessorRunning()) << "a later slice waits too";
                agrees = agrees && coprocessorRunning() && fileRegister(1) == kUntouched;
                hostWrite(0x303A, RZP::kGrantBoth);
                for (int i = 0; i < 8 && coprocessorRunning(); ++i) g_rzp.runSlice();
                const uint16_t rom = romResult(model.bank, start);
                EXPECT_FALSE(coprocessorRunning()) << "both grants given";
                EXPECT_EQ(fileRegister(1), rom);
                agrees = agrees && !coprocessorRunning() && fileRegister(1) == rom;
            }
            if (!agrees) disagreements.push_back(what);
        }
    std::string list;
    for (const std::string& what : disagreements) list += "\n  " + what;
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " of " << runs << " runs disagree:" << list;
}

}  // namespace
}  // namespace KMRD::test
