#pragma once
// Table-driven harness for main-CPU instruction tests.
//
// One CpuCase is one instruction: the registers and flags before it, the program bytes at PBR:PC,
// further memory bytes, per-page access times and unmapped pages; then what must hold after one
// step: registers (a register left out must keep its value), the packed P, the program address,
// the open-bus byte (left out: unchanged), memory bytes, and the cycle delta of the whole step
// (opcode fetch included). A failing row prints its inputs and every actual value.
//
//     class MyOps : public CpuHarness {};
//     TEST_F(MyOps, Table) {
//         install(0xA9, &CPU::doA9);
//         runCases({
//             {.name = "LDA #$80 8-bit", .before = {.a = 0x1234, .p = kM8}, .code = {0xA9, 0x80},
//              .after = {.a = 0x1280, .p = kM8 | kFlagN}, .cycles = 4096},
//         });
//     }
//
// Memory: bank $7E/$7F and $00-$3F/$80-$BF:$0000-$1FFF are work RAM, $2000-$5FFF the I/O kinds
// (recording fakes), every other page is unmapped until a case puts a byte there: such a page gets a
// zeroed host block of its own (unless the case lists it in `unmapped`). All pages cost 2048 except
// the I/O pages (1536) and those a case sets in `times`.
//
// Programs: loadFixture() maps an assembled mapping-kind-20 image and sets the power-on registers;
// runUntilStop() steps until an instruction other than a block-move byte leaves the program address
// where it was (STP, WAI, a branch to itself), keeping the cycle counter in range on long runs. Every
// tests/fixtures/*.s is assembled with tests/fixtures/kind20.cfg (segments CODE, RODATA, HEADER at
// $00:FFC0, VECTORS at $00:FFE0, FARCODE/FARDATA in bank $01) and its path arrives as
// FIXTURE_<NAME>_BIN. The handlers a program needs must be installed first (install()).

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/cpu/tests/TestSystem.h"

namespace KMRD::test {

// Packed P bits.
inline constexpr uint8_t kFlagC = 0x01, kFlagZ = 0x02, kFlagI = 0x04, kFlagD = 0x08;
inline constexpr uint8_t kFlagX = 0x10, kFlagM = 0x20, kFlagV = 0x40, kFlagN = 0x80;
inline constexpr uint8_t kM8 = kFlagM;            // native, 8-bit A, 16-bit index
inline constexpr uint8_t kX8 = kFlagX;            // native, 16-bit A, 8-bit index
inline constexpr uint8_t kAll8 = kFlagM | kFlagX; // native, both 8-bit
inline constexpr uint8_t kAll16 = 0;

// `value` in `digits` upper-case hex digits, for the failure texts of the harnesses.
inline std::string hexText(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Cycle units of the harness's default page time and of one internal operation.
inline constexpr int32_t kAcc = 2048;
inline constexpr int32_t kIo = 1536;

struct CpuRegisters {
    uint16_t a = 0, x = 0, y = 0, d = 0, s = 0x01FF;
    uint8_t dbr = 0;
    uint32_t pc = 0x7E8000;  // PBR:PC
    uint8_t p = kAll16;      // packed P (M and X read 1 in emulation mode)
    uint8_t e = 0;
    uint8_t openBus = 0xEE;
};

// Sets the registers and flags, and what the CPU derives from them (width mode, direct-page penalties).
inline void setCpuRegisters(System& sys, const CpuRegisters& r) {
    sys.a = r.a;
    sys.x = r.x;
    sys.y = r.y;
    sys.d = r.d;
    sys.s = r.s;
    sys.dbr = r.dbr;
    sys.programCounter = r.pc;
    sys.flagE = r.e;
    sys.setP(r.p);
    sys.updateWidthMode();
    sys.openBus = r.openBus;
    sys.recomputeDirectPenalties();
}

// Expected registers; an empty field must equal its value before the step.
struct CpuExpected {
    std::optional<uint16_t> a{}, x{}, y{}, d{}, s{};
    std::optional<uint8_t> dbr{};
    std::optional<uint32_t> pc{};  // empty: PBR:PC after the code bytes (24-bit)
    std::optional<uint8_t> p{};
    std::optional<uint8_t> e{};
    std::optional<uint8_t> openBus{};
};

struct MemoryByte {
    uint32_t address;  // 24-bit
    uint8_t value;
};

struct PageTime {
    uint32_t address;  // any address in the page
    int16_t time;
};

struct CpuCase {
    const char* name = "";
    CpuRegisters before{};
    std::vector<uint8_t> code{};  // opcode and operand bytes, placed at before.pc (24-bit successor)
    std::vector<MemoryByte> memory{};
    std::vector<PageTime> times{};
    std::vector<uint32_t> unmapped{};  // pages (any address in them) that stay unmapped
    std::vector<uint32_t> fresh{};   // pages that get a zeroed host block of their own, even if mapped
    void (*setup)(System&) = nullptr;  // last preparation before the step (special pages, RAM masks)
    uint8_t dmaActive = 0;
    CpuExpected after{};
    std::vector<MemoryByte> expectMemory{};
    int32_t cycles = 0;  // whole step, opcode fetch included
    // The neighbour-unit accesses the step makes, in order (checked when given).
    std::optional<std::vector<fakes::Access>> accesses{};
};

struct StopResult {
    bool stopped = false;  // the last instruction left the program address unchanged
    int steps = 0;         // the stopping instruction included
    int64_t cycles = 0;    // cycle units of the whole run (the System's counter wraps on long runs)
    uint32_t pc = 0;
    std::string error;  // set when a step met an empty dispatch entry
};

// Installs the 49 default load and store handlers (LDA/LDX/LDY/STA/STX/STY/STZ) in their slots.
void installLoadStoreHandlers();

class CpuHarness : public SystemTest {
protected:
    void SetUp() override;

    // Maps a zeroed host block at the page of address24 when the page is unmapped; returns the
    // host byte behind address24, or null for an I/O or other special page.
    uint8_t* hostByte(uint32_t address24);
    void poke(uint32_t address24, uint8_t value);
    uint8_t peek(uint32_t address24);

    // Sets up the System as the case says, runs one step and checks everything the case expects.
    void runCase(const CpuCase& c);
    void runCases(std::initializer_list<CpuCase> cases);
    void runCases(const std::vector<CpuCase>& cases);

    // Reads an assembled image, checks its header and maps it as mapping kind 20, then sets the
    // power-on registers (emulation mode, S = $01FF, P = $34, D = DBR = 0, PC from $00:FFFC).
    // Fails the test and returns false when the file is missing or refused.
    bool loadFixture(const char* path);
    // Steps at most maxSteps instructions, until one leaves the program address unchanged (block-move
    // bytes go on until the move is done).
    StopResult runUntilStop(int maxSteps);

    static void setRegisters(System& sys, const CpuRegisters& r);
    static std::string describe(const CpuCase& c);
    static std::string describeActual(System& sys, int32_t cycles);

    std::vector<uint8_t> fixtureImage;

private:
    void prepareCase(const CpuCase& c);
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    std::vector<uint32_t> keptUnmapped_;
};

}  // namespace KMRD::test
