// The 49 load and store handlers on random registers, flags, D, DBR, S, open-bus byte and memory,
// over a mapping-kind-20 map with cartridge RAM and some unmapped pages. Each handler runs on one
// System and a plain reference built from the called operations (fetch*, load16/24, the shared
// address operations and the bus calls) runs on a second, identically prepared System: registers,
// cycles, open-bus byte, memory, the write record and the unit accesses must agree. Under
// AddressSanitizer the same run shows that no handler reaches outside the System and its buffers.

#include <cstring>
#include <random>
#include <string>

#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::test {

namespace {

// ---- the reference: every opcode written out from its table row with the called operations

enum class Target : uint8_t { A, X, Y, Zero };

// A and Zero follow the accumulator width and X and Y follow the index width, so a zero store
// (STZ) writes one or two bytes by the accumulator width.
bool narrow(CPU& c, Target t) { return (t == Target::X || t == Target::Y) ? c.indexIs8() : c.accumulatorIs8(); }
// Zero falls through to y here, so callers must deal with Zero before asking for a register, as
// refStore does.
uint16_t& reg(CPU& c, Target t) { return t == Target::A ? c.a : t == Target::X ? c.x : c.y; }

// A narrow load charges one access time and replaces only the low byte. For example, A=$12FF
// loading $00 gives A=$1200 with Z=1 and N=0. A wide load charges twice the access time of the
// first address and takes all 16 bits.
void refLoad(CPU& c, Target t, uint32_t address) {
    System& s = c.system();
    // Sums such as fetch24 plus X can carry past bank $FF. The mask wraps them, so $FFFFFF+2
    // becomes $000001.
    address &= 0xFFFFFF;
    if (narrow(c, t)) {
        c.cycles += s.accessTime(address);
        const uint8_t v = s.read8(uint8_t(address >> 16), uint16_t(address));
        reg(c, t) = uint16_t((reg(c, t) & 0xFF00) | v);
        c.flagN = v >> 7;
        c.flagZ = v == 0;
    } else {
        c.cycles += 2 * s.accessTime(address);
        const uint16_t v = s.read16(address);
        reg(c, t) = v;
        c.flagN = v >> 15;
        c.flagZ = v == 0;
    }
    // Both widths set pStale. The store path never touches it or the flags.
    c.pStale = 1;
}

// The operand is read at PC, one or two bytes wide, and charged as one or two access times at PC.
void refImmediate(CPU& c, Target t) {
    System& s = c.system();
    const uint32_t pc = c.programCounter;
    const int w = narrow(c, t) ? 1 : 2;
    c.cycles += w * s.accessTime(pc);
    // Only the low 16 bits advance, so PC=$12FFFF with a 2-byte operand becomes $120001 and the
    // bank stays $12.
    c.programCounter = (pc & 0xFFFF0000u) | uint16_t(pc + w);
    // The 16-bit value's high byte comes from the 24-bit successor, as read16 reads it.
    const uint16_t v = w == 1 ? s.read8(uint8_t(pc >> 16), uint16_t(pc)) : s.read16(pc);
    if (w == 1) {
        reg(c, t) = uint16_t((reg(c, t) & 0xFF00) | v);
        c.flagN = uint8_t(v >> 7);
    } else {
        reg(c, t) = v;
        c.flagN = uint8_t(v >> 15);
    }
    c.flagZ = v == 0;
    c.pStale = 1;
}

// Nothing is added to cycles here. Every cost a store pays is added by its case before the call.
void refStore(CPU& c, Target t, uint32_t address) {
    System& s = c.system();
    address &= 0xFFFFFF;
    const uint16_t v = t == Target::Zero ? 0 : reg(c, t);
    if (narrow(c, t))
        s.write8(uint8_t(address >> 16), uint16_t(address), uint8_t(v));
    else
        s.write16(address, v);
}

// The data bank register moves into bits 16–23, so DBR=$7E gives $7E0000.
uint32_t bank(const CPU& c) { return uint32_t(c.dbr) << 16; }

// An internal cycle is charged whenever the sum leaves the DBR bank. For example, DBR=$7E, operand
// $FFF0 and index $20 give $7F0010 and pay the extra cycle. With DBR=$FF the sum $1000010 also
// pays, and the mask then wraps it to $000010.
uint32_t refAbsoluteIndexed(CPU& c, uint16_t op, uint16_t index) {
    const uint32_t sum = bank(c) + op + index;
    if ((sum >> 16) != c.dbr) c.cycles += CPU::internalCycle;
    return sum & 0xFFFFFF;
}

// The 16-bit argument makes read16 fetch from bank 0. The two access times are both charged at
// that first address.
uint16_t refPointer16(CPU& c, uint16_t at) {
    c.cycles += 2 * c.system().accessTime(at);
    return c.system().read16(at);
}

// Each case rebuilds one handler from the shared operations in its own order of fetch forms and
// penalties. A case whose choices differ from the handler shows up in the compared state.
void reference(CPU& c, uint8_t opcode) {
    System& s = c.system();
    // This is a shorthand for one internal cycle, used by the stack-relative stores.
    const int32_t i = CPU::internalCycle;
    switch (opcode) {
        case 0xA9: return refImmediate(c, Target::A);
        case 0xA2: return refImmediate(c, Target::X);
        case 0xA0: return refImmediate(c, Target::Y);
        // The direct-page address wraps in 16 bits within bank 0, so D=$FFF0 with d=$20 reads
        // $0010.
        case 0xA5: case 0xA6: case 0xA4: {
            const uint8_t d = c.fetch8Latch();
            c.cycles += c.directPenalty;
            return refLoad(c, opcode == 0xA5 ? Target::A : opcode == 0xA6 ? Target::X : Target::Y, uint16_t(c.d + d));
        }
        case 0xB5: return refLoad(c, Target::A, c.addrDirectX());
        case 0xB4: return refLoad(c, Target::Y, c.addrDirectX());
        // LDX dp,Y indexes by Y, and here the penalty is added before the operand fetch.
        case 0xB6: {
            c.cycles += c.directIndexedPenalty;
            const uint8_t d = c.fetch8Latch();
            return refLoad(c, Target::X, uint16_t(c.d + d + c.y));
        }
        // The absolute forms put DBR above a 16-bit operand with no carry between them.
        case 0xAD: return refLoad(c, Target::A, bank(c) | c.fetch16Latch());
        case 0xAE: return refLoad(c, Target::X, bank(c) | c.fetch16Latch());
        case 0xAC: return refLoad(c, Target::Y, bank(c) | c.fetch16Latch());
        case 0xBD: return refLoad(c, Target::A, c.addrAbsoluteX());
        case 0xBC: return refLoad(c, Target::Y, c.addrAbsoluteX());
        // The Y-indexed absolute loads use the local page-crossing check, while the X forms use
        // the shared addrAbsoluteX.
        case 0xB9: return refLoad(c, Target::A, refAbsoluteIndexed(c, c.fetch16Latch(), c.y));
        case 0xBE: return refLoad(c, Target::X, refAbsoluteIndexed(c, c.fetch16Latch(), c.y));
        case 0xAF: return refLoad(c, Target::A, c.fetch24Latch());
        // The long,X sum may carry into the next bank. refLoad then masks it to 24 bits.
        case 0xBF: return refLoad(c, Target::A, c.fetch24Latch() + c.x);
        case 0xB2: {  // the pointer is not latched
            c.cycles += c.directPenalty;
            const uint8_t d = c.fetch8Latch();
            // The pointer comes from bank 0, and its 16 bits are placed under DBR.
            return refLoad(c, Target::A, bank(c) | refPointer16(c, uint16_t(c.d + d)));
        }
        case 0xB1: return refLoad(c, Target::A, c.addrDirectIndirectY());
        case 0xA1: return refLoad(c, Target::A, c.addrDirectXIndirect());
        case 0xA7: return refLoad(c, Target::A, c.addrDirectIndirectLong());
        case 0xB7: {  // d is not latched
            const uint8_t d = c.fetch8();
            const uint32_t pointer = c.load24(uint16_t(c.d + d));
            c.cycles += c.directPenalty;
            // Y is added to the full 24-bit pointer, so it can carry into the next bank.
            return refLoad(c, Target::A, pointer + c.y);
        }
        case 0xA3: return refLoad(c, Target::A, c.addrStackRelative());
        case 0xB3: return refLoad(c, Target::A, c.addrStackRelativeIndirectY());

        // The direct-page stores use the plain fetch8. Target::Zero stores 0 at the accumulator
        // width.
        case 0x85: case 0x86: case 0x84: case 0x64: {
            const uint8_t d = c.fetch8();
            c.cycles += c.directPenalty;
            const Target t = opcode == 0x85 ? Target::A : opcode == 0x86 ? Target::X : opcode == 0x84 ? Target::Y : Target::Zero;
            return refStore(c, t, uint16_t(c.d + d));
        }
        // Only $96 (STX dp,Y) indexes by Y. The other two index by X.
        case 0x95: case 0x74: case 0x96: {
            const uint8_t d = c.fetch8();
            c.cycles += c.directIndexedPenalty;
            const Target t = opcode == 0x95 ? Target::A : opcode == 0x74 ? Target::Zero : Target::X;
            return refStore(c, t, uint16_t(c.d + d + (opcode == 0x96 ? c.y : c.x)));
        }
        // STY dp,X adds its penalty before fetching the operand, unlike $95, $74 and $96.
        case 0x94: {
            c.cycles += c.directIndexedPenalty;
            const uint8_t d = c.fetch8();
            return refStore(c, Target::Y, uint16_t(c.d + d + c.x));
        }
        case 0x8D: return refStore(c, Target::A, bank(c) | c.fetch16Latch());
        case 0x8E: return refStore(c, Target::X, bank(c) | c.fetch16Latch());
        case 0x8C: return refStore(c, Target::Y, bank(c) | c.fetch16Latch());
        // STZ absolute reads its operand with plain fetch16, while $8D, $8E and $8C use
        // fetch16Latch.
        case 0x9C: return refStore(c, Target::Zero, bank(c) | c.fetch16());
        // All three indexed absolute stores take the plain fetch16 together with the local
        // page-crossing check.
        case 0x9D: return refStore(c, Target::A, refAbsoluteIndexed(c, c.fetch16(), c.x));
        case 0x99: return refStore(c, Target::A, refAbsoluteIndexed(c, c.fetch16(), c.y));
        case 0x9E: return refStore(c, Target::Zero, refAbsoluteIndexed(c, c.fetch16(), c.x));
        case 0x8F: return refStore(c, Target::A, c.fetch24());
        // A carry past bank $FF from adding X is masked by refStore.
        case 0x9F: return refStore(c, Target::A, c.fetch24() + c.x);
        case 0x92: {
            const uint8_t d = c.fetch8Latch();
            const uint16_t pointer = refPointer16(c, uint16_t(c.d + d));
            c.cycles += c.directPenalty;
            return refStore(c, Target::A, bank(c) | pointer);
        }
        // Both penalties are charged up front. The pointer is read at D+d+X wrapped to 16 bits,
        // and the value is stored through the shared storeA.
        case 0x81: {
            c.cycles += c.directPenalty + c.directIndexedPenalty;
            const uint8_t d = c.fetch8Latch();
            return c.storeA(bank(c) | refPointer16(c, uint16_t(c.d + d + c.x)));
        }
        case 0x91: {
            const uint8_t d = c.fetch8Latch();
            const uint16_t pointer = refPointer16(c, uint16_t(c.d + d));
            c.cycles += c.directPenalty;
            // Adding Y wraps within 16 bits, so the store stays in the DBR bank: a pointer of
            // $FFF0 with Y=$20 writes DBR:$0010.
            return refStore(c, Target::A, bank(c) | uint16_t(pointer + c.y));
        }
        // The three pointer bytes come one by one from bank 0 at at, at+1 and at+2, each wrapped
        // to 16 bits, so at=$FFFF reads $FFFF, $0000 and $0001. Three access times are charged at
        // the first address.
        case 0x87: {
            const uint8_t d = c.fetch8Latch();
            const uint16_t at = uint16_t(c.d + d);
            c.cycles += 3 * s.accessTime(at);
            const uint32_t pointer = s.read8(0, at) | s.read8(0, uint16_t(at + 1)) << 8 | s.read8(0, uint16_t(at + 2)) << 16;
            c.cycles += c.directPenalty;
            return refStore(c, Target::A, pointer);
        }
        case 0x97: return refStore(c, Target::A, c.addrDirectIndirectLongY());
        // S+d wraps to 16 bits in bank 0, and one internal cycle is charged.
        case 0x83: {
            const uint8_t d = c.fetch8();
            c.cycles += i;
            return c.storeA(uint16_t(c.s + d));
        }
        // The pointer at S+d costs two access times plus two internal cycles. Adding Y wraps
        // within 16 bits inside the DBR bank.
        case 0x93: {
            const uint8_t d = c.fetch8Latch();
            const uint16_t at = uint16_t(c.s + d);
            const uint16_t pointer = s.read16(at);
            c.cycles += 2 * s.accessTime(at) + 2 * i;
            return c.storeA(bank(c) | uint16_t(pointer + c.y));
        }
        // FAIL returns from this function. An installed opcode with no case therefore fails the
        // test once per round.
        default: FAIL() << "no reference for opcode " << int(opcode);
    }
}

// ---- two identical consoles

uint8_t ioResponder(fakes::Unit unit, uint16_t address) { return uint8_t(address * 7 + int(unit) * 31); }

// The System's cartridge RAM pointer refers to this vector's buffer, which is sized once and never
// resized.
struct Console {
    std::unique_ptr<System> sys{new System()};
    std::vector<uint8_t> cartridgeRam = std::vector<uint8_t>(System::kCartridgeRamCapacity, 0);

    // The same image and seed leave two consoles byte-identical, provided both draw their random
    // values in the same order. An ASSERT failure here returns only from prepare.
    void prepare(std::vector<uint8_t>& image, uint32_t seed) {
        sys->workRamPointer = sys->workRam;
        sys->workRamSize = sys->workRamSize2 = System::kWorkRamSize;
        sys->cartridgeRam = cartridgeRam.data();
        System::clearMemoryMap(sys->pages);
        sys->mapWorkRam();
        ASSERT_EQ(sys->parseCartridgeHeader(image.data(), uint32_t(image.size())), 1);
        std::mt19937 random(seed);
        for (uint8_t& b : sys->workRam) b = uint8_t(random());
        for (uint8_t& b : cartridgeRam) b = uint8_t(random());
        for (uint8_t& b : sys->pages.scratchRam) b = uint8_t(random());
        // Pages may repeat, so up to 64 distinct pages become unmapped.
        for (int n = 0; n < 64; ++n) {
            const uint32_t page = random() % kPageCount;
            sys->pages.read[page] = sys->pages.write[page] = kPageUnmapped;
        }
        // Each chosen page gets an access time of 512, 1024, 1536 or 2048.
        for (int n = 0; n < 64; ++n) sys->pages.accessTime[random() % kPageCount] = int16_t(512 + 512 * (random() % 4));
        sys->sramLowest = 0xFFFF;
    }
};

class LoadStoreFuzz : public SystemTest {};

// All compared registers, flags and cartridge-RAM write bookkeeping go into one string. Equal
// strings mean equal state, and the same text is printed on a mismatch.
std::string stateText(System& s) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "A=%04X X=%04X Y=%04X D=%04X S=%04X DBR=%02X PC=%06X N=%d Z=%d stale=%d openBus=%02X cycles=%d "
                  "sram=%d/%04X/%04X/%d",
                  s.a, s.x, s.y, s.d, s.s, s.dbr, s.programCounter, s.flagN, s.flagZ, s.pStale, s.openBus, s.cycles,
                  s.sramWritten, s.sramLowest, s.sramHighest, s.sramWriteCount);
    return text;
}

TEST_F(LoadStoreFuzz, HandlersMatchTheCalledFormsOnRandomStates) {
    installLoadStoreHandlers();
    // Each unit and address returns a fixed value, so both consoles read the same bytes from
    // units.
    fakes::FakeLog::responder = ioResponder;
    HeaderFields fields;
    fields.ramSize = 3;  // 8 KiB of cartridge RAM
    std::vector<uint8_t> image = makeImage(0x40000, 0x7FB0, fields);
    System::s_load.mappingKind = 20;

    Console handler, model;
    handler.prepare(image, 1234);
    model.prepare(image, 1234);
    // This check is needed because an ASSERT inside prepare cannot stop the test by itself.
    ASSERT_FALSE(HasFatalFailure());

    std::vector<uint8_t> opcodes;
    for (int op = 0; op < 256; ++op)
        if (CPU::s_opcodeDispatch[op]) opcodes.push_back(uint8_t(op));
    // Installing any handler beyond or short of the 49 makes this fail.
    ASSERT_EQ(opcodes.size(), 49u);

    std::mt19937 random(99);
    int failures = 0;
    // The loop runs up to 120 rounds over the 49 opcodes, 5880 runs in all, and stops after five
    // mismatches.
    for (int round = 0; round < 120 && failures < 5; ++round) {
        for (uint8_t opcode : opcodes) {
            // One random state, given to both consoles.
            const uint32_t r1 = random(), r2 = random(), r3 = random(), r4 = random();
            for (Console* console : {&handler, &model}) {
                System& s = *console->sys;
                s.a = uint16_t(r1);
                s.x = uint16_t(r1 >> 16);
                s.y = uint16_t(r2);
                // Bit 0 of r3 chooses between any D and a D whose low byte is zero, so both kinds
                // are covered.
                s.d = (r3 & 1) ? uint16_t(r2 >> 16) : uint16_t(r2 >> 16 & 0xFF00);
                s.s = uint16_t(r3 >> 8);
                s.dbr = uint8_t(r3 >> 24);
                s.programCounter = r4 & 0xFFFFFF;
                s.flagE = (r3 >> 1) & 1;
                s.setP(uint8_t(r4 >> 24));
                s.openBus = uint8_t(r3 >> 2);
                // DMA is active when bits 4–6 of r3 are all zero, which happens for one draw in
                // eight.
                s.dmaActive = (r3 >> 4 & 7) == 0;
                // This is called after D, E and P are set, so the penalties both sides add come
                // from this state.
                s.recomputeDirectPenalties();
                s.cycles = 0;
            }
            // Clearing the log lets each side's log hold only its own unit accesses.
            fakes::FakeLog::accesses.clear();
            (handler.sys.get()->*CPU::s_opcodeDispatch[opcode])();
            const std::vector<fakes::Access> handlerAccesses = fakes::FakeLog::accesses;
            fakes::FakeLog::accesses.clear();
            // The log now holds the reference's accesses, which are compared with the handler's
            // saved copy.
            reference(*model.sys, opcode);
            const std::string a = stateText(*handler.sys), b = stateText(*model.sys);
            const bool memorySame =
                std::memcmp(handler.sys->workRam, model.sys->workRam, System::kWorkRamSize) == 0 &&
                std::memcmp(handler.cartridgeRam.data(), model.cartridgeRam.data(), 0x2000) == 0 &&
                std::memcmp(handler.sys->pages.scratchRam, model.sys->pages.scratchRam, kScratchRamSize) == 0;
            if (a != b || !memorySame || handlerAccesses != fakes::FakeLog::accesses) {
                ++failures;
                ADD_FAILURE() << "opcode $" << std::hex << int(opcode) << " state " << r1 << " " << r2 << " " << r3
                              << " " << r4 << "\n  handler:   " << a << "\n  reference: " << b
                              << (memorySame ? "" : "\n  memory differs")
                              << (handlerAccesses == fakes::FakeLog::accesses ? "" : "\n  unit accesses differ");
                // After a mismatch the memories differ. Re-preparing both with the same seed makes
                // them equal again, and the registers are overwritten on the next opcode.
                model.prepare(image, 1234);  // resynchronise
                handler.prepare(image, 1234);
            }
        }
    }
}

}  // namespace
}  // namespace KMRD::test
