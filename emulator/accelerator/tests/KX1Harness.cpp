/*
 * Runs table-driven accelerator instruction cases. runCase resets the console through SetUp, and
 * prepareCase maps pages, places code and data bytes and loads registers. Cpu::step then runs the
 * case's instructions, and every register, flag, cycle total and expected memory byte is compared.
 * hostByte and poke share the page tables with the emulated bus: a byte on an unmapped page gets a
 * harness-owned 4 KiB block in both the read and write tables, while special pages and
 * kept-unmapped pages go through Cpu::write8 and Cpu::read8. SetUp empties blocks_ and
 * keptUnmapped_ before each case.
 */
#include "emulator/accelerator/tests/KX1Harness.h"

#include <algorithm>

namespace KMRD::test {

namespace {

// Formats a register set on one line, so that describe (inputs) and describeActual (outputs) read
// alike; PBR gets four digits so its carry byte shows.
std::string kx1RegistersText(const Kx1CaseRegisters& r) {
    return "A=" + hexText(r.a, 4) + " X=" + hexText(r.x, 4) + " Y=" + hexText(r.y, 4) + " D=" + hexText(r.d, 4) +
           " S=" + hexText(r.s, 4) + " DBR=" + hexText(r.dbr, 2) + " PBR=" + hexText(r.pbr, 4) +
           " PC=" + hexText(r.pc, 4) + " P=" + hexText(r.p, 2) + " E=" + hexText(r.e, 1) +
           " openBus=" + hexText(r.openBus, 2) + " branchSkip=" + hexText(r.branchSkip, 2);
}

constexpr uint32_t kHarnessBwramSize = 256 * 1024;

// "\n  label: a b c" for a case's list, nothing for an empty one.
template <class Item, class ItemText>
void appendList(std::string& text, const char* label, const std::vector<Item>& items, ItemText itemText) {
    if (items.empty()) return;
    text += std::string("\n  ") + label + ":";
    for (const Item& item : items) text += " " + itemText(item);
}

// Masks to the 4 KiB page base, so $7E3456 prints as the page $7E3000.
std::string pageText(uint32_t address) { return hexText(address & 0xFFF000, 6); }

}  // namespace

// A nonzero e always packs both M and X. Otherwise M is set for a row without wide A and X for a
// row with narrow index, so a row with wide A and narrow index packs X alone.
uint8_t rowFlagBits(unsigned row, uint8_t e) {
    if (e) return kFlagM | kFlagX;
    return uint8_t((rowHasWideA(row) ? 0 : kFlagM) | (rowHasNarrowIndex(row) ? kFlagX : 0));
}

void Kx1Harness::SetUp() {
    Kx1Test::SetUp();
    // Set before any setRegisters call, which reads it to form the direct-page penalties.
    CPU::internalCycle = kx1harness::kIoTime;
    KX1& k = kx1();
    k.io = kx1harness::kIo;
    k.bwramSize = kHarnessBwramSize;
    k.bwramMask = kHarnessBwramSize - 1;
    blocks_.clear();
    keptUnmapped_.clear();
}

uint8_t* Kx1Harness::hostByte(uint32_t address24) {
    address24 &= 0xFFFFFF;
    KX1& k = kx1();
    const uint32_t index = pageIndex(address24);
    // The read table decides the result. A host entry yields the byte inside its block, and any
    // other kind that is not unmapped (I-RAM, BW-RAM, register pages) yields null, so callers fall
    // back to the bus.
    const uintptr_t entry = k.pages.read[index];
    if (isHostEntry(entry)) return hostBlock(entry) + (address24 & 0xFFF);
    if (entry != kPageUnmapped) return nullptr;
    // A page the case listed in unmapped stays unmapped even when a placed or expected byte lands
    // on it, so loads from it still see open bus.
    if (std::find(keptUnmapped_.begin(), keptUnmapped_.end(), index) != keptUnmapped_.end()) return nullptr;
    // The array form of make_unique value-initialises, so the block starts zeroed; one block backs
    // both reads and writes, so a store lands where the check later reads.
    blocks_.push_back(std::make_unique<uint8_t[]>(0x1000));
    k.pages.read[index] = k.pages.write[index] = hostEntry(blocks_.back().get());
    return blocks_.back().get() + (address24 & 0xFFF);
}

void Kx1Harness::poke(uint32_t address24, uint8_t value) {
    address24 &= 0xFFFFFF;
    if (uint8_t* p = hostByte(address24)) {
        *p = value;
        return;
    }
    Cpu::write8(kx1(), uint8_t(address24 >> 16), uint16_t(address24), value);
}

void Kx1Harness::setRegisters(KX1& k, unsigned row, const Kx1CaseRegisters& r) {
    k.a = r.a;
    k.x = r.x;
    k.y = r.y;
    k.d = r.d;
    k.s = r.s;
    k.dbr = r.dbr;
    k.pbr = r.pbr;
    k.pc = r.pc;
    k.flagE = r.e;
    // M and X always come from the row, never from r.p; e is passed as 0, so the native row bits
    // are packed even for an emulation case.
    Cpu::setP(k, uint8_t((r.p & ~(kFlagM | kFlagX)) | rowFlagBits(row, 0)));
    k.openBus = r.openBus;
    k.branchSkip = r.branchSkip;
    // A penalty applies only when D's low byte is nonzero: D $0104 gives dpPenalty 0x800 and
    // dpIndexPenalty 0x1000, while D $0100 gives 0 and 0x800.
    k.dpPenalty = (r.d & 0xFF) ? uint32_t(CPU::internalCycle) : 0;
    k.dpIndexPenalty = k.dpPenalty + uint32_t(CPU::internalCycle);
}

void Kx1Harness::prepareCase(const Kx1Case& c) {
    KX1& k = kx1();
    // Unmapped pages first, then kinds, which overwrite both tables for their page, then times;
    // bytes are placed only afterwards, so hostByte sees each page's final kind.
    for (uint32_t address : c.unmapped) {
        const uint32_t index = pageIndex(address);
        keptUnmapped_.push_back(index);
        k.pages.read[index] = k.pages.write[index] = kPageUnmapped;
    }
    for (const PageKindAt& p : c.kinds) {
        const uint32_t index = pageIndex(p.address);
        k.pages.read[index] = k.pages.write[index] = p.kind;
    }
    for (const PageTime& t : c.times) k.pages.accessTime[pageIndex(t.address)] = t.time;
    // Only PBR's low byte forms the start, so a carry byte does not move the code. With PBR $12
    // and PC $FFFE, three code bytes land at $12:FFFE, $12:FFFF and $13:0000.
    const uint32_t start = uint32_t(uint8_t(c.before.pbr)) << 16 | c.before.pc;
    for (size_t i = 0; i < c.code.size(); ++i) poke(start + uint32_t(i), c.code[i]);
    for (const MemoryByte& m : c.memory) poke(m.address, m.value);
    for (const MemoryByte& m : c.expectMemory) hostByte(m.address);  // a write target must exist
    setRegisters(k, c.row, c.before);
    // Reset after every byte is placed, so state or charges left by bus writes during setup do not
    // count toward the case.
    k.held = 0;
    k.cycles = 0;
}

std::string Kx1Harness::describe(const Kx1Case& c) {
    std::string text = std::string("case \"") + c.name + "\" in row " + std::to_string(c.row) +
                       "\n  before: " + kx1RegistersText(c.before);
    appendList(text, "code", c.code, [](uint8_t b) { return hexText(b, 2); });
    appendList(text, "memory", c.memory,
               [](const MemoryByte& m) { return hexText(m.address, 6) + "=" + hexText(m.value, 2); });
    appendList(text, "page times", c.times,
               [](const PageTime& t) { return pageText(t.address) + "=" + std::to_string(t.time); });
    appendList(text, "page kinds", c.kinds,
               [](const PageKindAt& p) { return pageText(p.address) + "=" + std::to_string(p.kind); });
    appendList(text, "unmapped", c.unmapped, [](uint32_t u) { return pageText(u); });
    return text;
}

std::string Kx1Harness::describeActual(KX1& k, int32_t cycles) {
    const Kx1CaseRegisters r{.a = k.a, .x = k.x, .y = k.y, .d = k.d, .s = k.s, .dbr = k.dbr, .pbr = k.pbr,
                             .pc = k.pc, .p = Cpu::getP(k), .e = k.flagE, .openBus = k.openBus,
                             .branchSkip = k.branchSkip};
    return "  actual: " + kx1RegistersText(r) + " row=" + std::to_string(k.widthMode) +
           " cycles=" + std::to_string(cycles);
}

void Kx1Harness::runCase(const Kx1Case& c) {
    Kx1Harness::SetUp();  // every case on a fresh console (not a subclass SetUp: that one runs once)
    // Emulation mode is accepted with row 2 alone; any other pairing fails before the case is
    // prepared.
    if (c.before.e && c.row != 2) {
        ADD_FAILURE() << describe(c) << "\n  emulation mode runs in row 2 only";
        return;
    }
    System::s_load.titleNumber = c.title;
    prepareCase(c);
    if (::testing::Test::HasFatalFailure()) return;
    KX1& k = kx1();
    for (int i = 0; i < c.steps; ++i) Cpu::step(k);
    // Taken before the expected-memory reads below, which may go through Cpu::read8.
    const int32_t cycles = k.cycles;

    std::string mismatches;
    auto check = [&](const char* what, uint32_t actual, uint32_t expected, int digits) {
        if (actual != expected)
            mismatches += std::string("\n  ") + what + ": expected " + hexText(expected, digits) + ", actual " +
                          hexText(actual, digits);
    };
    const Kx1CaseRegisters& b = c.before;
    const Kx1CaseExpected& e = c.after;
    // The default program address is the word PBR:PC plus the code length, with the carry kept:
    // PBR $01FF, PC $FFFE and three bytes give PBR $0200, PC $0001.
    const uint32_t word = (uint32_t(b.pbr) << 16 | b.pc) + uint32_t(c.code.size());
    check("A", k.a, e.a.value_or(b.a), 4);
    check("X", k.x, e.x.value_or(b.x), 4);
    check("Y", k.y, e.y.value_or(b.y), 4);
    check("D", k.d, e.d.value_or(b.d), 4);
    check("S", k.s, e.s.value_or(b.s), 4);
    check("DBR", k.dbr, e.dbr.value_or(b.dbr), 2);
    check("PBR", k.pbr, e.pbr.value_or(uint16_t(word >> 16)), 4);
    check("PC", k.pc, e.pc.value_or(uint16_t(word)), 4);
    const uint8_t rowAfter = e.row.value_or(uint8_t(c.row)), emulationAfter = e.e.value_or(b.e);
    const uint8_t rowBits = rowFlagBits(rowAfter, emulationAfter);
    // Only the bits other than M and X come from the case; M and X follow the expected row and E.
    check("P", Cpu::getP(k), uint8_t((e.p.value_or(b.p) & ~(kFlagM | kFlagX)) | rowBits), 2);
    check("row", k.widthMode, rowAfter, 1);
    check("E", k.flagE, emulationAfter, 1);
    check("open bus", k.openBus, e.openBus.value_or(b.openBus), 2);
    check("branch skip", k.branchSkip, e.branchSkip.value_or(b.branchSkip), 2);
    if (cycles != c.cycles)
        mismatches += "\n  cycles: expected " + std::to_string(c.cycles) + ", actual " + std::to_string(cycles);
    for (const MemoryByte& m : c.expectMemory) {
        const uint8_t* host = hostByte(m.address);
        const uint8_t actual = host ? *host : Cpu::read8(k, uint8_t(m.address >> 16), uint16_t(m.address));
        check(("memory " + hexText(m.address, 6)).c_str(), actual, m.value, 2);
    }
    if (c.check) {
        const std::string more = c.check(k);
        if (!more.empty()) mismatches += "\n  " + more;
    }
    // All mismatches of a case go into one failure with its inputs and actual values, and later
    // cases still run.
    if (!mismatches.empty()) ADD_FAILURE() << describe(c) << "\n" << describeActual(k, cycles) << mismatches;
}

void Kx1Harness::runCases(const std::vector<Kx1Case>& cases) {
    for (const Kx1Case& c : cases) runCase(c);
}

}  // namespace KMRD::test
