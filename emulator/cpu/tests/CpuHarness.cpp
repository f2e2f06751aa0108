/*
 * Runs main-CPU instructions from table rows against the System fixture: runCase rebuilds the
 * System, prepareCase maps host blocks, page times, code bytes and registers, one step runs, and
 * every mismatch is gathered into one failure with the row's inputs and actual values. hostByte
 * backs unmapped 4 KiB pages with zeroed blocks held in blocks_, except pages recorded in
 * keptUnmapped_; both lists are emptied by SetUp. loadFixture and runUntilStop run an assembled
 * program from its reset vector until it parks. installLoadStoreHandlers fills the dispatch slots
 * for the load and store opcodes.
 */
#include "emulator/cpu/tests/CpuHarness.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace KMRD::test {

namespace {

std::string registersText(const CpuRegisters& r) {
    return "A=" + hexText(r.a, 4) + " X=" + hexText(r.x, 4) + " Y=" + hexText(r.y, 4) + " D=" + hexText(r.d, 4) +
           " S=" + hexText(r.s, 4) + " DBR=" + hexText(r.dbr, 2) + " PC=" + hexText(r.pc, 6) + " P=" + hexText(r.p, 2) +
           " E=" + hexText(r.e, 1) + " openBus=" + hexText(r.openBus, 2);
}

// A write of $80 by unit 2 at $2100 reads "W2:2100=80".
std::string accessText(const fakes::Access& a) {
    return std::string(a.write ? "W" : "R") + std::to_string(int(a.unit)) + ":" + hexText(a.address, 4) + "=" +
           hexText(a.value, 2);
}

}  // namespace

// Clearing blocks_ frees the host blocks given out before; it follows the base SetUp, which builds
// the new System, so no table still points at them.
void CpuHarness::SetUp() {
    SystemTest::SetUp();
    blocks_.clear();
    keptUnmapped_.clear();
    fixtureImage.clear();
}

uint8_t* CpuHarness::hostByte(uint32_t address24) {
    // Addresses are cut to 24 bits, so code placed at $FFFFFF continues at $000000.
    address24 &= 0xFFFFFF;
    const uint32_t index = pageIndex(address24);
    const uintptr_t entry = sys->pages.read[index];
    // A host entry already points at bytes; the low 12 bits index into the 4 KiB page.
    if (isHostEntry(entry)) return hostBlock(entry) + (address24 & 0xFFF);
    // Any other mapped entry is a special page (I/O) with no host bytes behind it.
    if (entry != kPageUnmapped) return nullptr;
    if (std::find(keptUnmapped_.begin(), keptUnmapped_.end(), index) != keptUnmapped_.end()) return nullptr;
    // make_unique of an array value-initialises, so the new page reads as zeros; the same block
    // serves reads and writes.
    blocks_.push_back(std::make_unique<uint8_t[]>(0x1000));
    sys->pages.read[index] = sys->pages.write[index] = hostEntry(blocks_.back().get());
    return blocks_.back().get() + (address24 & 0xFFF);
}

void CpuHarness::poke(uint32_t address24, uint8_t value) {
    uint8_t* p = hostByte(address24);
    // ASSERT only leaves poke; runCase looks for the fatal failure after prepareCase.
    ASSERT_NE(p, nullptr) << "cannot place a byte at $" << hexText(address24, 6) << " (special or unmapped page)";
    *p = value;
}

uint8_t CpuHarness::peek(uint32_t address24) {
    uint8_t* p = hostByte(address24);
    // Zero stands for both a stored zero and a page with no host byte, and a peek can map a fresh
    // block.
    return p ? *p : 0;
}

void CpuHarness::setRegisters(System& sys, const CpuRegisters& r) { setCpuRegisters(sys, r); }

void CpuHarness::prepareCase(const CpuCase& c) {
    // Unmapped pages are marked first so later pokes into them fail instead of allocating.
    for (uint32_t address : c.unmapped) {
        const uint32_t index = pageIndex(address);
        keptUnmapped_.push_back(index);
        sys->pages.read[index] = sys->pages.write[index] = kPageUnmapped;
    }
    for (uint32_t address : c.fresh) {
        const uint32_t index = pageIndex(address);
        // The entry is cleared first so hostByte allocates a private block even over work RAM.
        sys->pages.read[index] = sys->pages.write[index] = kPageUnmapped;
        hostByte(address);
    }
    for (const PageTime& t : c.times) sys->pages.accessTime[pageIndex(t.address)] = t.time;
    // Code bytes sit at before.pc upward and wrap within 24 bits through hostByte.
    for (size_t i = 0; i < c.code.size(); ++i) poke(c.before.pc + uint32_t(i), c.code[i]);
    for (const MemoryByte& m : c.memory) poke(m.address, m.value);
    for (const MemoryByte& m : c.expectMemory) hostByte(m.address);  // a write target must exist
    // Registers follow memory; the setup hook comes last, and the counter is zeroed so preparation
    // costs no cycles.
    setRegisters(*sys, c.before);
    sys->dmaActive = c.dmaActive;
    if (c.setup) c.setup(*sys);
    sys->cycles = 0;
}

std::string CpuHarness::describe(const CpuCase& c) {
    std::string text = std::string("case \"") + c.name + "\"\n  before: " + registersText(c.before) + "\n  code:";
    for (uint8_t b : c.code) text += " " + hexText(b, 2);
    if (!c.memory.empty()) {
        text += "\n  memory:";
        for (const MemoryByte& m : c.memory) text += " " + hexText(m.address, 6) + "=" + hexText(m.value, 2);
    }
    if (!c.times.empty()) {
        text += "\n  page times:";
        for (const PageTime& t : c.times) text += " " + hexText(t.address & 0xFFF000, 6) + "=" + std::to_string(t.time);
    }
    if (!c.unmapped.empty()) {
        text += "\n  unmapped:";
        for (uint32_t u : c.unmapped) text += " " + hexText(u & 0xFFF000, 6);
    }
    if (!c.fresh.empty()) {
        text += "\n  own blocks:";
        for (uint32_t f : c.fresh) text += " " + hexText(f & 0xFFF000, 6);
    }
    if (c.dmaActive) text += "\n  DMA active";
    return text;
}

std::string CpuHarness::describeActual(System& sys, int32_t cycles) {
    CpuRegisters r;
    r.a = sys.a;
    r.x = sys.x;
    r.y = sys.y;
    r.d = sys.d;
    r.s = sys.s;
    r.dbr = sys.dbr;
    r.pc = sys.programCounter;
    r.p = sys.getP();
    r.e = sys.flagE;
    r.openBus = sys.openBus;
    return "  actual: " + registersText(r) + " cycles=" + std::to_string(cycles);
}

// SetUp resets the dispatch table and the read responder, so both are saved here and put back
// after it.
void CpuHarness::runCase(const CpuCase& c) {
    // Every row starts from a fresh System; the installed handlers stay.
    CPU::Handler handlers[256];
    std::copy(std::begin(CPU::s_opcodeDispatch), std::end(CPU::s_opcodeDispatch), handlers);
    const fakes::ReadResponder responder = fakes::FakeLog::responder;
    CpuHarness::SetUp();  // not a subclass SetUp: that one runs once per test
    fakes::FakeLog::responder = responder;
    std::copy(std::begin(handlers), std::end(handlers), CPU::s_opcodeDispatch);
    prepareCase(c);
    if (::testing::Test::HasFatalFailure()) return;
    // An empty code list checks slot 0.
    const uint8_t opcode = c.code.empty() ? 0 : c.code[0];
    if (!CPU::s_opcodeDispatch[opcode]) {
        ADD_FAILURE() << describe(c) << "\n  no handler installed for opcode $" << hexText(opcode, 2);
        return;
    }
    sys->step();
    const int32_t cycles = sys->cycles;

    std::string mismatches;
    auto check = [&](const char* what, uint32_t actual, uint32_t expected, int digits) {
        if (actual != expected)
            mismatches += std::string("\n  ") + what + ": expected " + hexText(expected, digits) + ", actual " +
                          hexText(actual, digits);
    };
    const CpuRegisters& b = c.before;
    const CpuExpected& e = c.after;
    check("A", sys->a, e.a.value_or(b.a), 4);
    check("X", sys->x, e.x.value_or(b.x), 4);
    check("Y", sys->y, e.y.value_or(b.y), 4);
    check("D", sys->d, e.d.value_or(b.d), 4);
    check("S", sys->s, e.s.value_or(b.s), 4);
    check("DBR", sys->dbr, e.dbr.value_or(b.dbr), 2);
    // The default expected PC is before.pc plus the code length, wrapped to 24 bits.
    check("PBR:PC", sys->programCounter, e.pc.value_or((b.pc + uint32_t(c.code.size())) & 0xFFFFFF), 6);
    // In emulation mode M and X read as 1, so the unchanged P expected is p | $30.
    const uint8_t pBefore = b.e ? uint8_t(b.p | 0x30) : b.p;
    check("P", sys->getP(), e.p.value_or(pBefore), 2);
    check("E", sys->flagE, e.e.value_or(b.e), 1);
    check("open bus", sys->openBus, e.openBus.value_or(b.openBus), 2);
    if (cycles != c.cycles)
        mismatches += "\n  cycles: expected " + std::to_string(c.cycles) + ", actual " + std::to_string(cycles);
    for (const MemoryByte& m : c.expectMemory) {
        uint8_t* p = hostByte(m.address);
        // $100 never equals a byte value, so a missing host byte always counts as a mismatch.
        const uint32_t actual = p ? *p : 0x100;
        if (actual != m.value)
            mismatches += "\n  memory " + hexText(m.address, 6) + ": expected " + hexText(m.value, 2) + ", actual " +
                          (p ? hexText(actual, 2) : std::string("(no host byte)"));
    }
    // Unit accesses are compared only when the row gives them, as an ordered list.
    if (c.accesses && fakes::FakeLog::accesses != *c.accesses) {
        mismatches += "\n  unit accesses: expected";
        for (const fakes::Access& x : *c.accesses) mismatches += " " + accessText(x);
        mismatches += ", actual";
        for (const fakes::Access& x : fakes::FakeLog::accesses) mismatches += " " + accessText(x);
    }
    if (!mismatches.empty()) ADD_FAILURE() << describe(c) << "\n" << describeActual(*sys, cycles) << mismatches;
}

void CpuHarness::runCases(std::initializer_list<CpuCase> cases) {
    for (const CpuCase& c : cases) runCase(c);
}

void CpuHarness::runCases(const std::vector<CpuCase>& cases) {
    for (const CpuCase& c : cases) runCase(c);
}

bool CpuHarness::loadFixture(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "cannot open fixture " << path;
        return false;
    }
    fixtureImage.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Fixtures are built as mapping kind 20, and the header check must accept them.
    System::s_load.mappingKind = 20;
    if (!sys->parseCartridgeHeader(fixtureImage.data(), uint32_t(fixtureImage.size()))) {
        ADD_FAILURE() << "fixture " << path << " was refused by the header check";
        return false;
    }
    CpuRegisters r;
    r.e = 1;
    r.p = 0x34;
    r.pc = 0;
    r.openBus = 0;
    setRegisters(*sys, r);
    // The reset vector is read after the image is mapped, through the System's own map.
    sys->programCounter = sys->read16(0xFFFC);
    sys->cycles = 0;
    return true;
}

// Every load and store handler under its opcode, as power-on installs the defaults.
void installLoadStoreHandlers() {
    struct Entry {
        uint8_t opcode;
        CPU::Handler handler;
    };
    // Forty-nine opcode and handler pairs; slots not listed keep what they held.
    static const Entry entries[] = {
        {0xA9, &CPU::doA9}, {0xA2, &CPU::doA2}, {0xA0, &CPU::doA0}, {0xA5, &CPU::doA5}, {0xA6, &CPU::doA6},
        {0xA4, &CPU::doA4}, {0xB5, &CPU::doB5}, {0xB4, &CPU::doB4}, {0xB6, &CPU::doB6}, {0xAD, &CPU::doAD},
        {0xAE, &CPU::doAE}, {0xAC, &CPU::doAC}, {0xBD, &CPU::doBD}, {0xB9, &CPU::doB9}, {0xBE, &CPU::doBE},
        {0xBC, &CPU::doBC}, {0xAF, &CPU::doAF}, {0xBF, &CPU::doBF}, {0xB2, &CPU::doB2}, {0xB1, &CPU::doB1},
        {0xA1, &CPU::doA1}, {0xA7, &CPU::doA7}, {0xB7, &CPU::doB7}, {0xA3, &CPU::doA3}, {0xB3, &CPU::doB3},
        {0x85, &CPU::do85}, {0x95, &CPU::do95}, {0x8D, &CPU::do8D}, {0x9D, &CPU::do9D}, {0x99, &CPU::do99},
        {0x8F, &CPU::do8F}, {0x9F, &CPU::do9F}, {0x92, &CPU::do92}, {0x81, &CPU::do81}, {0x91, &CPU::do91},
        {0x87, &CPU::do87}, {0x97, &CPU::do97}, {0x83, &CPU::do83}, {0x93, &CPU::do93}, {0x86, &CPU::do86},
        {0x96, &CPU::do96}, {0x8E, &CPU::do8E}, {0x84, &CPU::do84}, {0x94, &CPU::do94}, {0x8C, &CPU::do8C},
        {0x64, &CPU::do64}, {0x74, &CPU::do74}, {0x9C, &CPU::do9C}, {0x9E, &CPU::do9E},
    };
    for (const Entry& e : entries) CPU::s_opcodeDispatch[e.opcode] = e.handler;
}

StopResult CpuHarness::runUntilStop(int maxSteps) {
    StopResult result;
    for (; result.steps < maxSteps; ++result.steps) {
        const uint32_t pc = sys->programCounter;
        // The opcode is read through the System's map to find out whether a handler exists before
        // stepping.
        const uint8_t opcode = sys->read8(uint8_t(pc >> 16), uint16_t(pc));
        if (!CPU::s_opcodeDispatch[opcode]) {
            result.error = "no handler for opcode $" + hexText(opcode, 2) + " at $" + hexText(pc, 6);
            break;
        }
        const int32_t before = sys->cycles;
        sys->step();
        // The run total is kept in 64 bits, as the System counter is reset below.
        result.cycles += sys->cycles - before;
        // Without the event machine nothing wraps the counter at line ends; keep it in range.
        if (sys->cycles > (1 << 30)) sys->cycles = 0;
        // A block move leaves the program address on itself after every byte but the last.
        const bool blockMoveByte = opcode == 0x54 || opcode == 0x44;
        // MVN ($54) and MVP ($44) keep PC on themselves until the move ends, so only other opcodes
        // count as a stop.
        if (sys->programCounter == pc && !blockMoveByte) {
            result.stopped = true;
            // break skips the loop's increment, so the stopping instruction is counted here.
            ++result.steps;
            break;
        }
    }
    result.pc = sys->programCounter;
    return result;
}

}  // namespace KMRD::test
