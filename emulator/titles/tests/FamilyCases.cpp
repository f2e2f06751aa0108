/*
 * Runs table rows of title cases. Each row loads a blank image built for its title and map, places
 * code and data in it, sets the registers, and runs for an instruction count, until PC leaves a
 * window, or until a scan line arrives. It then checks registers, cycles, the line, memory, CGRAM,
 * VRAM and hook values, gathering every mismatch with the row's inputs into one failure.
 * TitleImageMachine wraps the emulator's global load and unload around one shared 8 MiB buffer, so
 * one console is loaded at a time. Further helpers register a title's handlers, check its variants
 * against their defaults, and run frames until a condition holds.
 */
#include "emulator/titles/tests/FamilyCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

#include "base/tests/ProgramFolder.h"
#include "emulator/cpu/RunLoops.h"
#include "emulator/cpu/TitleTable.h"
#include "emulator/shell/LoadHooks.h"
#include "emulator/shell/VxromContainer.h"
#include "emulator/shell/fuzz/FixtureMachine.h"
#include "emulator/shell/tools/VxromWriter.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/DefaultEquivalence.h"
#include "emulator/titles/tests/TitleRig.h"

namespace KMRD::testing {

namespace {

// Pads with zeros to `digits` hex digits, so hex(0x1F, 4) gives "001F". The 16-byte buffer holds
// any 32-bit value.
std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Puts a space before each byte, so {0xA9, 0x01} reads " A9 01".
std::string bytesText(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += " " + hex(b, 2);
    return text;
}

template <typename Word>
std::string wordsText(const std::vector<Word>& words) {
    std::string text;
    for (Word w : words) text += " " + hex(w, 4);
    return text;
}

const char* mapName(TitleMap map) {
    switch (map) {
        case TitleMap::Mapping20: return "mapping 20";
        case TitleMap::Mapping21: return "mapping 21";
        case TitleMap::Accelerator: return "accelerator";
    }
    return "?";
}

// The buffer every machine runs on in place. One console is loaded at a time, and a buffer kept warm
// spares each row a fresh 8 MiB allocation, most of a row's time under the sanitizers.
std::vector<uint8_t>& imageStorage() {
    // Grows only in the TitleImageMachine constructor and never shrinks. The part past each image
    // is zero-filled there.
    static std::vector<uint8_t> image(8 * 1024 * 1024);
    return image;
}

// Both blanks are read once, on the first call. Every map other than Mapping21 gets the mapping-20
// blank, Accelerator included.
const std::vector<uint8_t>& blankImage(TitleMap map) {
    static const std::vector<uint8_t> low = readTitleImage(TITLE_BLANK20_BIN);
    static const std::vector<uint8_t> high = readTitleImage(TITLE_BLANK21_BIN);
    return map == TitleMap::Mapping21 ? high : low;
}

std::string registersText(System& sys) {
    return "A=" + hex(sys.a, 4) + " X=" + hex(sys.x, 4) + " Y=" + hex(sys.y, 4) + " D=" + hex(sys.d, 4) +
           " S=" + hex(sys.s, 4) + " DBR=" + hex(sys.dbr, 2) + " PC=" + hex(sys.programCounter & 0xFFFFFF, 6) +
           " P=" + hex(sys.getP(), 2) + " E=" + hex(sys.flagE, 1);
}

// Built before the run, so every failure of the row prints what the row put in.
std::string describeInputs(const TitleCase& c) {
    const test::CpuRegisters& r = c.before;
    std::string text = std::string("row \"") + c.name + "\": title " + std::to_string(c.title) + ", " +
                       mapName(c.map) + "\n  before: A=" + hex(r.a, 4) + " X=" + hex(r.x, 4) + " Y=" + hex(r.y, 4) +
                       " D=" + hex(r.d, 4) + " S=" + hex(r.s, 4) + " DBR=" + hex(r.dbr, 2) + " PC=" + hex(r.pc, 6) +
                       " P=" + hex(r.p, 2) + " E=" + hex(r.e, 1);
    for (const BusBytes& b : c.code) text += "\n  code $" + hex(b.address, 6) + ":" + bytesText(b.bytes);
    for (const WorkRamBytes& w : c.workRam) text += "\n  work RAM $" + hex(w.offset, 5) + ":" + bytesText(w.bytes);
    for (const VramWords& v : c.vram) text += "\n  VRAM $" + hex(v.wordAddress, 4) + ":" + wordsText(v.words);
    for (const CgramColours& g : c.cgram) text += "\n  CGRAM " + std::to_string(g.index) + ":" + wordsText(g.colours);
    if (c.prepare) text += "\n  prepared by the row";
    // A window takes precedence over a line, and a line over a plain count, the same order that
    // run and stopReached follow.
    if (c.run.first)
        text += "\n  run: until PBR:PC leaves $" + hex(*c.run.first, 6) + "-$" + hex(*c.run.last, 6);
    else if (c.run.line)
        text += "\n  run: until line " + std::to_string(*c.run.line);
    else
        text += "\n  run: " + std::to_string(c.run.instructions) + " instruction(s)";
    return text;
}

// The map the load chose, as title_image.inc names it.
TitleMap loadedMap() {
    // Accelerator when any of the three load flags is set. Otherwise the mapping kind decides: 21
    // gives Mapping21, and anything else gives Mapping20.
    const LoadSettings& load = System::s_load;
    if (load.acceleratorFitted || load.chipKind3 || load.chipKind5) return TitleMap::Accelerator;
    return load.mappingKind == 21 ? TitleMap::Mapping21 : TitleMap::Mapping20;
}

// The byte at a bus address as the row's expectations read it: host memory, or the I/O write shadow.
std::optional<uint8_t> busByte(System& sys, uint32_t address) {
    const uint8_t bank = uint8_t(address >> 16);
    const uint16_t offset = uint16_t(address);
    // The I/O write shadow of $00:2000-$7FFF is consulted only where no host memory answers.
    if (const uint8_t* p = sys.hostPointer(bank, offset)) return *p;
    if (bank == 0 && offset >= 0x2000 && offset < 0x8000) return sys.ioShadow[offset];
    return std::nullopt;
}

// Collects failure lines instead of failing at once, so one report lists every mismatch of a row.
class RowChecker {
public:
    explicit RowChecker(System& sys) : sys_(sys) {}

    // With no expectation, the register must keep its value from before the run. For example, X
    // $0010 that ends as $0011 reports "X $0011, expected $0010 (unchanged)".
    template <typename T>
    void value(const char* what, int64_t actual, const std::optional<T>& expected, int64_t before) {
        const int64_t wanted = expected ? int64_t(*expected) : before;
        if (actual != wanted)
            fail(std::string(what) + " $" + hex(uint32_t(actual), 4) + ", expected $" + hex(uint32_t(wanted), 4) +
                 (expected ? "" : " (unchanged)"));
    }

    // PC is checked only when the row gives a value; there is no unchanged default for it.
    void pc(const std::optional<uint32_t>& expected) {
        if (expected && (sys_.programCounter & 0xFFFFFF) != *expected)
            fail("PBR:PC $" + hex(sys_.programCounter & 0xFFFFFF, 6) + ", expected $" + hex(*expected, 6));
    }

    // Addresses wrap at 24 bits, and a byte that can be read neither from memory nor from the
    // shadow gets its own message.
    void memory(const BusBytes& expected) {
        for (size_t i = 0; i < expected.bytes.size(); ++i) {
            const uint32_t address = (expected.address + uint32_t(i)) & 0xFFFFFF;
            const std::optional<uint8_t> actual = busByte(sys_, address);
            if (!actual)
                fail("$" + hex(address, 6) + " is neither memory nor an I/O register of bank 0");
            else if (*actual != expected.bytes[i])
                fail("$" + hex(address, 6) + " holds $" + hex(*actual, 2) + ", expected $" + hex(expected.bytes[i], 2));
        }
    }

    // Colour indices wrap at 256. Each colour's two maths copies must follow it: the copy in
    // aCgramMath has bit 15 clear and the copy in aCgramNoMath has it set, so $7FFF needs $7FFF
    // and $FFFF.
    void cgram(const CgramColours& expected) {
        const KPPU& ppu = sys_.ppu;
        for (size_t i = 0; i < expected.colours.size(); ++i) {
            const unsigned index = (expected.index + i) & 0xFF;
            const uint16_t colour = expected.colours[i];
            if (ppu.aCgram[index] != colour)
                fail("CGRAM " + std::to_string(index) + " $" + hex(ppu.aCgram[index], 4) + ", expected $" + hex(colour, 4));
            if (ppu.aCgramMath[index] != (ppu.aCgram[index] & 0x7FFF) ||
                ppu.aCgramNoMath[index] != (ppu.aCgram[index] | 0x8000))
                fail("CGRAM " + std::to_string(index) + ": the maths copies $" + hex(ppu.aCgramMath[index], 4) + " $" +
                     hex(ppu.aCgramNoMath[index], 4) + " do not follow the colour");
        }
    }

    // The word address wraps at 16 bits through the uint16_t cast.
    void vram(const VramWords& expected) {
        for (size_t i = 0; i < expected.words.size(); ++i) {
            const uint16_t address = uint16_t(expected.wordAddress + i);
            const uint16_t actual = vramWordOf(sys_, address);
            if (actual != expected.words[i])
                fail("VRAM $" + hex(address, 4) + " $" + hex(actual, 4) + ", expected $" + hex(expected.words[i], 4));
        }
    }

    void hook(const HookValue& expected) {
        const int64_t actual = expected.read(sys_);
        if (actual != expected.value)
            fail(std::string(expected.name) + " " + std::to_string(actual) + ", expected " + std::to_string(expected.value));
    }

    void fail(const std::string& text) { failures_ += "\n  " + text; }
    const std::string& failures() const { return failures_; }

private:
    System& sys_;
    std::string failures_;
};

// Writes the placements into the loaded image; the reason a row cannot run, or empty.
std::string place(System& sys, const std::vector<BusBytes>& code) {
    std::map<const uint8_t*, uint32_t> written;  // host byte -> the bus address that wrote it
    for (const BusBytes& run : code) {
        for (size_t i = 0; i < run.bytes.size(); ++i) {
            const uint32_t address = (run.address + uint32_t(i)) & 0xFFFFFF;
            uint8_t* p = sys.hostPointer(uint8_t(address >> 16), uint16_t(address));
            if (p == nullptr) return "the placement at $" + hex(address, 6) + " lies on no ROM or RAM";
            const auto [at, inserted] = written.emplace(p, address);
            if (!inserted)
                return "the placements at $" + hex(at->second, 6) + " and $" + hex(address, 6) +
                       " share a byte of the image";
            *p = run.bytes[i];
        }
    }
    return {};
}

// A run with a stop: PBR:PC outside its window, or its scan line come.
bool stopReached(const System& sys, const RunLength& run) {
    const uint32_t pc = sys.programCounter & 0xFFFFFF;
    if (run.first) return pc < *run.first || pc > *run.last;
    return sys.currentLine == *run.line;
}

// The run; false when a run with a stop never stopped.
bool run(System& sys, const RunLength& length) {
    if (!length.first && !length.line) {
        for (int i = 0; i < length.instructions; ++i) runHandler(sys, sys.stepFunction);
        return true;
    }
    for (int i = 0; i < length.instructions; ++i) {
        if (stopReached(sys, length)) return true;
        runloop::catchUpSound(sys);
        if (sys.interruptFlags) sys.tickInterrupts();
        runloop::stepMain(sys);
        sys.checkEvents();
        sys.frameDone = 0;
    }
    return stopReached(sys, length);
}

// Load, check the map, place code, then poke work RAM, VRAM and CGRAM, with VRAM and CGRAM going
// through the ports. Registers come next, and prepare runs last, so it may override anything
// before it.
void runTitleCase(const TitleCase& c) {
    TitleImageMachine machine(blankImage(c.map), {.title = c.title, .map = c.map, .chipKind = c.chipKind});
    const std::string inputs = describeInputs(c);
    if (machine.status() != 0) {
        ADD_FAILURE() << inputs << "\n  the blank image did not load: status " << machine.status();
        return;
    }
    System& sys = machine.system();
    // A row whose map differs from the one the load chose is refused, not run.
    if (const TitleMap loaded = loadedMap(); loaded != c.map) {
        ADD_FAILURE() << inputs << "\n  title " << c.title << " loads with the map of " << mapName(loaded)
                      << ": the row's map must say so";
        return;
    }
    if (const std::string refusal = place(sys, c.code); !refusal.empty()) {
        ADD_FAILURE() << inputs << "\n  " << refusal;
        return;
    }
    for (const WorkRamBytes& w : c.workRam) pokeWorkRamOf(sys, w.offset, w.bytes);
    for (const VramWords& v : c.vram) pokeVramThroughPorts(sys, v.wordAddress, v.words);
    for (const CgramColours& g : c.cgram) pokeCgramThroughPorts(sys, g.index, g.colours);
    test::setCpuRegisters(sys, c.before);
    sys.halted = 0;
    sys.waitHalted = 0;
    if (c.prepare) c.prepare(sys);

    // Snapshot taken after prepare, so "unchanged" means unchanged from what prepare left. Cycles
    // are measured as a difference from this point.
    const uint16_t a = sys.a, x = sys.x, y = sys.y, d = sys.d, s = sys.s;
    const uint8_t dbr = sys.dbr, p = sys.getP(), e = sys.flagE;
    const int32_t startCycles = sys.cycles;
    const bool stopped = run(sys, c.run);
    const int32_t cycles = sys.cycles - startCycles;

    RowChecker check(sys);
    if (!stopped) check.fail("the run did not stop within " + std::to_string(c.run.instructions) + " instructions");
    const RegistersAfter& after = c.expect;
    check.value("A", sys.a, after.a, a);
    check.value("X", sys.x, after.x, x);
    check.value("Y", sys.y, after.y, y);
    check.value("D", sys.d, after.d, d);
    check.value("S", sys.s, after.s, s);
    check.value("DBR", sys.dbr, after.dbr, dbr);
    check.value("P", sys.getP(), after.p, p);
    check.value("E", sys.flagE, after.e, e);
    check.pc(after.pc);
    if (c.cycles && cycles != *c.cycles)
        check.fail("cycles " + std::to_string(cycles) + ", expected " + std::to_string(*c.cycles));
    if (c.line && sys.currentLine != *c.line)
        check.fail("line " + std::to_string(sys.currentLine) + ", expected " + std::to_string(*c.line));
    for (const BusBytes& m : c.memory) check.memory(m);
    for (const CgramColours& g : c.expectCgram) check.cgram(g);
    for (const VramWords& v : c.expectVram) check.vram(v);
    for (const HookValue& h : c.hooks) check.hook(h);
    // One failure per row, carrying the inputs, the actual registers, the cycles, the line and
    // every collected mismatch.
    if (!check.failures().empty())
        ADD_FAILURE() << inputs << "\n  actual: " << registersText(sys) << " cycles=" << cycles << " line="
                      << sys.currentLine << check.failures();
}

}  // namespace

void runTitleCases(std::initializer_list<TitleCase> cases) {
    for (const TitleCase& c : cases) runTitleCase(c);
}

// A deque keeps the strings it already holds in place while new ones are pushed, so each returned
// pointer stays valid. The names are never freed.
const char* rowName(const std::string& name) {
    static std::deque<std::string> names;
    names.push_back(name);
    return names.back().c_str();
}

void runTitleCases(const std::vector<TitleCase>& cases) {
    for (const TitleCase& c : cases) runTitleCase(c);
}

void expectVariantsDefaultEquivalent(std::initializer_list<uint16_t> titles) {
    for (const uint16_t title : titles) {
        titles::prepareTitle(title);  // the families registered, whatever a test before left
        const TitleRow* row = findTitleRow(title);
        if (row == nullptr) {
            ADD_FAILURE() << "the title table does not list title " << title;
            continue;
        }
        for (int i = 0; i < row->variantCount; ++i) expectDefaultEquivalent(title, row->opcodes[i]);
    }
}

// An empty ROM leaves the machine unloaded. Zero-filling past the built image clears what a larger
// earlier image left behind. Patch application is set only for this load and restored to Apply
// afterwards, and the load is passed the built size, not the buffer size.
TitleImageMachine::TitleImageMachine(const std::vector<uint8_t>& rom, const TitleImageSetup& setup) {
    if (rom.empty()) return;
    VxromLayout layout;
    layout.titleNumber = setup.title;
    layout.mappingKind = setup.map == TitleMap::Mapping21 ? 21 : 20;
    layout.chipKind = setup.chipKind;
    layout.dmaField = usesDmaDataBlock(setup.title);  // the field points at the image's ROM
    const std::vector<uint8_t> built = buildVxrom(rom, layout);
    std::vector<uint8_t>& image = imageStorage();
    if (built.size() > image.size()) image.resize(built.size());
    std::copy(built.begin(), built.end(), image.begin());
    std::fill(image.begin() + std::ptrdiff_t(built.size()), image.end(), uint8_t(0));
    loadhooks::setRomPatchApplication(setup.patches == RomPatchesOnLoad::Apply ? loadhooks::RomPatchApplication::Apply
                                                                         : loadhooks::RomPatchApplication::CreateOnly);
    AudioOutput::s_noAudio = 1;
    g_settings.sramFile.reset();
    status_ = g_kmrdEmu.Load(image.data(), uint32_t(built.size()), nullptr);
    loadhooks::setRomPatchApplication(loadhooks::RomPatchApplication::Apply);
}

TitleImageMachine::~TitleImageMachine() { g_kmrdEmu.Unload(); }

System& TitleImageMachine::system() { return *KMRDEmuCore::s_system; }

// done is checked before each frame, with at most `limit` frames run. The result is the number of
// frames run when done holds, or -1 when it still fails after `limit` frames.
int TitleImageMachine::runFramesUntil(const std::function<bool()>& done, int limit) {
    for (int frames = 0; frames <= limit; ++frames) {
        if (done()) return frames;
        if (frames < limit) g_kmrdEmu.RunFrame();
    }
    return -1;
}

// With a stub opcode, the default handler is registered as the title's variant for that opcode.
// The EXPECT fails when the registry refuses the slot.
void useTitleHandlers(uint16_t title, std::optional<uint8_t> stubOpcode) {
    titles::prepareTitle(title);
    if (stubOpcode)
        EXPECT_TRUE(registerTitleVariant(title, *stubOpcode, defaultHandler(*stubOpcode)))
            << "title " << title << " has no variant of opcode $" << std::hex << int(*stubOpcode);
}

// Waits up to 60 frames for work RAM byte 0 to become 1, then runs exactly two more frames. The
// counter is false at its checks 0 and 1, and true at check 2.
bool showSetUpPicture(TitleImageMachine& machine) {
    System& sys = machine.system();
    if (machine.runFramesUntil([&] { return sys.workRam[0] == 1; }, 60) < 0) return false;
    int frames = 0;
    machine.runFramesUntil([&] { return frames++ == 2; }, 2);
    return true;
}

// Trims the fixture's bytes to the image's length.
std::vector<uint8_t> readTitleImage(const char* relativePath) {
    fixturemachine::FixtureImage image(zund::besideProgram(relativePath));
    image.bytes.resize(image.length);
    return image.bytes;
}

}  // namespace KMRD::testing
