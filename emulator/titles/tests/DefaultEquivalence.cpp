/*
 * Runs a handler and an opcode's default handler from the same random state on two consoles of one
 * title and reports the first field where the results part. StateMaker draws registers, memory and
 * an opcode byte placed just before a random program counter in work RAM. applyState writes that
 * state into each twin, and firstDifference walks the scalar fields of kFields and then the memory
 * areas of kBlocks. differenceFromDefault repeats this over a seeded series of states, skipping
 * those the filter rejects, and expectDefaultEquivalent looks up the registered variant and turns
 * any difference into a test failure.
 */
#include "emulator/titles/tests/DefaultEquivalence.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "emulator/titles/tests/TitleRig.h"

namespace KMRD::testing {

namespace {

// A 64 KiB mapping-20 cartridge whose program idles on one BRA at $00:8000, with 8 KiB of battery
// RAM; its vectors all lead there.
constexpr uint32_t kIdleRomSize = 0x10000;
// Offset of the cartridge header in the image. The 21-byte title goes here, and the 11 field bytes
// follow at $7FD5.
constexpr uint32_t kHeader = 0x7FC0;

std::vector<uint8_t> idleRom() {
    std::vector<uint8_t> rom(kIdleRomSize, 0xFF);
    rom[0] = 0x80;  // BRA -2
    rom[1] = 0xFE;
    // The literal is 21 characters of text padded with spaces. The memcpy copies exactly 21 bytes
    // and leaves out the terminating zero.
    const char title[] = "DEFAULT TWIN         ";
    std::memcpy(&rom[kHeader], title, 21);
    const uint8_t fields[] = {0x20, 0x00, 0x08, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(&rom[kHeader + 21], fields, sizeof fields);
    // Sixteen words from $7FE0 to $7FFE, each written low byte first as 00 80, so every vector
    // reads $8000.
    for (uint32_t vector = 0x7FE0; vector < 0x8000; vector += 2) {
        rom[vector] = 0x00;
        rom[vector + 1] = 0x80;
    }
    return rom;
}

// What the twins are given before each instruction.
struct RandomState {
    uint16_t a, x, y, d, s;
    uint8_t dbr, p, emulation, openBus;
    uint32_t programCounter;  // one past the opcode, in work RAM
    int32_t cycles;
    std::vector<uint8_t> workRam;
    std::vector<uint8_t> cartridgeRam;
};

class StateMaker {
public:
    explicit StateMaker(uint64_t seed) : random_(seed) {}

    // Emulation mode is true when the low two bits are both zero, about one state in four. The PC
    // bank is $7E or $7F, and cycles fall in [0, s_lineLength).
    void make(RandomState& state, uint8_t opcode, uint32_t cartridgeRamSize) {
        state.a = uint16_t(random_());
        state.x = uint16_t(random_());
        state.y = uint16_t(random_());
        state.d = uint16_t(random_());
        state.s = uint16_t(random_());
        state.dbr = uint8_t(random_());
        state.p = uint8_t(random_());
        state.emulation = (random_() & 3) == 0;
        state.openBus = uint8_t(random_());
        const uint32_t bank = 0x7E + (random_() & 1);
        // The offset runs from 1 to $FFFF, so the opcode address PC-1 stays inside the same bank,
        // at 0 to $FFFE.
        state.programCounter = bank << 16 | uint16_t(1 + random_() % 0xFFFF);
        state.cycles = int32_t(random_() % uint64_t(System::s_lineLength));
        fill(state.workRam, System::kWorkRamSize);
        fill(state.cartridgeRam, cartridgeRamSize);
        // Writes the opcode just before the PC, as the byte already fetched. PC $7F:1235 gives
        // work RAM index $11234.
        state.workRam[(state.programCounter - 1 - 0x7E0000) & 0x1FFFF] = opcode;
    }

private:
    // Memory contents are copied from a random offset of one pool drawn at the start: drawing 128 KiB
    // from the generator for every state was most of the checker's time under the sanitizers.
    void fill(std::vector<uint8_t>& bytes, size_t size) {
        // The pool is drawn only when it is too small for the request plus 256 KiB. That leaves
        // 256 KiB + 1 starting offsets, and smaller later requests reuse the same pool.
        if (pool_.size() < size + kPoolSpread) drawPool(size + kPoolSpread);
        const size_t offset = size_t(random_() % (pool_.size() - size + 1));
        bytes.assign(pool_.begin() + std::ptrdiff_t(offset), pool_.begin() + std::ptrdiff_t(offset + size));
    }

    void drawPool(size_t size) {
        pool_.resize(size);
        for (size_t i = 0; i < size; i += 8) {
            const uint64_t word = random_();
            // The last chunk copies only the bytes that remain when the size is not a multiple of
            // 8.
            std::memcpy(&pool_[i], &word, std::min<size_t>(8, size - i));
        }
    }

    static constexpr size_t kPoolSpread = 256 * 1024;
    std::mt19937_64 random_;
    std::vector<uint8_t> pool_;
};

// Both twins get the same state through this function. Emulation forces P bits $30 and puts S in
// page 1, so P $05 becomes $35 and S $1234 becomes $0134. setP runs first so that indexIs8 sees
// the new flags when X and Y are truncated. recomputeDirectPenalties runs only after D is set.
void applyState(System& sys, const RandomState& state) {
    sys.flagE = state.emulation;
    sys.setP(state.emulation ? uint8_t(state.p | 0x30) : state.p);
    sys.pStale = 1;
    const bool index8 = sys.indexIs8();
    sys.a = state.a;
    sys.x = index8 ? uint16_t(state.x & 0xFF) : state.x;
    sys.y = index8 ? uint16_t(state.y & 0xFF) : state.y;
    sys.d = state.d;
    sys.recomputeDirectPenalties();
    sys.dbr = state.dbr;
    sys.s = state.emulation ? uint16_t(0x0100 | (state.s & 0xFF)) : state.s;
    sys.programCounter = state.programCounter;
    sys.openBus = state.openBus;
    sys.cycles = state.cycles;
    sys.halted = 0;
    sys.waitHalted = 0;
    std::memcpy(sys.workRam, state.workRam.data(), state.workRam.size());
    std::memcpy(sys.cartridgeRam, state.cartridgeRam.data(), state.cartridgeRam.size());
}

struct Field {
    const char* name;
    int64_t (*value)(const System&);
};

// Stringizes the member name, so a report names the field exactly as System spells it. Every value
// is widened to int64_t so all fields compare the same way.
#define KMRD_FIELD(member) {#member, [](const System& sys) -> int64_t { return sys.member; }}
// The order of this list decides which difference is reported when several differ, and the program
// counter is checked first.
constexpr Field kFields[] = {
    KMRD_FIELD(programCounter), KMRD_FIELD(a), KMRD_FIELD(x), KMRD_FIELD(y), KMRD_FIELD(d), KMRD_FIELD(dbr),
    KMRD_FIELD(s), KMRD_FIELD(flagC), KMRD_FIELD(flagZ), KMRD_FIELD(flagN), KMRD_FIELD(flagV), KMRD_FIELD(flagI),
    KMRD_FIELD(flagD), KMRD_FIELD(flagX), KMRD_FIELD(flagM), KMRD_FIELD(flagE), KMRD_FIELD(pStale),
    KMRD_FIELD(pCache), KMRD_FIELD(widthMode), KMRD_FIELD(accumulator16), KMRD_FIELD(index8),
    KMRD_FIELD(directPenalty), KMRD_FIELD(directIndexedPenalty), KMRD_FIELD(workByte), KMRD_FIELD(workWord),
    KMRD_FIELD(halted), KMRD_FIELD(waitHalted), KMRD_FIELD(cycles), KMRD_FIELD(openBus),
};
#undef KMRD_FIELD

struct Block {
    const char* name;
    std::span<const uint8_t> (*bytes)(const System&);
};

// CGRAM is read as the raw bytes of the colour array, so its difference index is a byte offset,
// not a colour index.
constexpr Block kBlocks[] = {
    {"workRam", [](const System& sys) { return std::span<const uint8_t>(sys.workRam, System::kWorkRamSize); }},
    {"cartridgeRam",
     [](const System& sys) { return std::span<const uint8_t>(sys.cartridgeRam, sys.cartridgeRamSize); }},
    {"ioShadow", [](const System& sys) { return std::span<const uint8_t>(sys.ioShadow); }},
    {"vram", [](const System& sys) { return std::span<const uint8_t>(sys.ppu.pVram, KPPU::kVramSize); }},
    {"cgram",
     [](const System& sys) {
         return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(sys.ppu.aCgram), sizeof sys.ppu.aCgram);
     }},
    {"oam", [](const System& sys) { return std::span<const uint8_t>(sys.ppu.sprites.aOam); }},
};

// The opcode address is shown as PC-1, masked to 24 bits.
std::string describe(const RandomState& state, uint8_t opcode) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "opcode $%02X at $%06" PRIX32 ", A=$%04X X=$%04X Y=$%04X D=$%04X DBR=$%02X S=$%04X P=$%02X E=%u",
                  opcode, (state.programCounter - 1) & 0xFFFFFF, state.a, state.x, state.y, state.d, state.dbr,
                  state.s, state.p, unsigned(state.emulation));
    return text;
}

// The first field the two records hold differently, or empty.
std::string firstDifference(const System& variant, const System& reference) {
    char text[160];
    for (const Field& field : kFields) {
        const int64_t mine = field.value(variant), theirs = field.value(reference);
        if (mine == theirs) continue;
        std::snprintf(text, sizeof text, "%s: variant $%" PRIX64 ", default $%" PRIX64, field.name, uint64_t(mine),
                      uint64_t(theirs));
        return text;
    }
    for (const Block& block : kBlocks) {
        const std::span<const uint8_t> mine = block.bytes(variant), theirs = block.bytes(reference);
        if (std::memcmp(mine.data(), theirs.data(), mine.size()) == 0) continue;
        size_t at = 0;
        while (mine[at] == theirs[at]) ++at;
        std::snprintf(text, sizeof text, "%s[$%05zX]: variant $%02X, default $%02X", block.name, at, mine[at],
                      theirs[at]);
        return text;
    }
    return {};
}

}  // namespace

// The seed mixes title and opcode, so each pair draws its own fixed series. Title 4000 ($0FA0)
// with opcode $A9 gives $910000 | $0FA000 | $A9 = $9FA0A9.
std::string differenceFromDefault(CpuHandler handler, uint8_t opcode, uint16_t title, const StateFilter& filter,
                                  int states) {
    const CartridgeSetup setup{.titleNumber = title};
    TitleRig variant(idleRom(), setup);
    TitleRig reference(idleRom(), setup);
    if (!variant.loaded() || !reference.loaded()) return "the twin consoles did not load: " + variant.error();
    StateMaker maker(0x91u << 16 | uint64_t(title) << 8 | opcode);
    RandomState state;
    int tried = 0;
    for (int i = 0; i < states; ++i) {
        maker.make(state, opcode, variant.system().cartridgeRamSize);
        applyState(variant.system(), state);
        applyState(reference.system(), state);
        // The filter sees each twin after applyState and may change it. A split decision is
        // reported at once, because the twins would then no longer start alike.
        if (filter) {
            const bool variantKept = filter(variant.system());
            if (variantKept != filter(reference.system())) return "the filter decided apart on the twins";
            if (!variantKept) continue;
        }
        ++tried;
        // Each twin is made current before its handler runs. The reference always runs
        // defaultHandler(opcode).
        variant.makeCurrent();
        runHandler(variant.system(), handler);
        reference.makeCurrent();
        runHandler(reference.system(), defaultHandler(opcode));
        if (std::string difference = firstDifference(variant.system(), reference.system()); !difference.empty())
            return difference + " (" + describe(state, opcode) + ")";
    }
    // A filter that rejected every state is reported as a difference, so the check cannot pass
    // without running anything.
    if (tried == 0) return "the filter let no state through";
    return {};
}

// A title and opcode with no registered variant fail the test here instead of being compared.
void expectDefaultEquivalent(uint16_t title, uint8_t opcode, const StateFilter& filter) {
    const CpuHandler variant = titleVariant(title, opcode, nullptr);
    if (!variant) {
        ADD_FAILURE() << "title " << title << " has no registered variant of opcode $" << std::hex << int(opcode);
        return;
    }
    const std::string difference = differenceFromDefault(variant, opcode, title, filter);
    EXPECT_TRUE(difference.empty()) << "title " << title << ", opcode $" << std::hex << int(opcode) << std::dec
                                    << ": the variant differs from its default handler: " << difference;
}

}  // namespace KMRD::testing
