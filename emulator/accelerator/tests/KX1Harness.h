#pragma once
// Table-driven harness for accelerator instruction tests, through the real opcode table.
//
// One Kx1Case is one instruction in one width-mode row: the registers and flags before it, the
// program bytes at PBR:PC, further memory bytes, per-page access times, page kinds and unmapped
// pages; then what must hold after one step: registers (a register left out keeps its value), the
// packed P, the program address, the open-bus latch (left out: unchanged), memory bytes, and the
// cycle delta of the whole step (opcode fetch included). A case may run a few instructions in a row
// (`steps`) and expect another row or emulation flag after them. A failing row prints its inputs and
// every actual value.
//
//     runCases({
//         {.name = "LDA #$80", .row = 2, .before = {.a = 0x1234}, .code = {0xA9, 0x80},
//          .after = {.a = 0x1280, .p = kFlagN}, .cycles = 2 * kx1harness::kPage},
//     });
//
// The width-mode row sets M and X (native mode) or needs E (row 2 only); `p` gives the other flags,
// before and after. Memory: the base page map (register pages at $2000-$3FFF and unmapped kind 2 at
// $4000-$5FFF of the system banks, every other page unmapped) with BW-RAM of 256 KiB behind kind 8.
// A byte placed on an unmapped page gives that page a zeroed host block of its own (unless the case
// lists it in `unmapped`); bytes on special pages (`kinds`: I-RAM, BW-RAM...) go through the bus
// write. Expected bytes are read through the bus. Every page costs kx1harness::kPage except the
// register pages (kx1harness::kRegisterPage) and those a case sets in `times`. The internal
// operation `io` is kx1harness::kIo and the main CPU's internal operation (the direct-page
// penalties' unit) kx1harness::kIoTime; D sets the penalties.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/accelerator/tests/Kx1TestSystem.h"
#include "emulator/cpu/tests/CpuHarness.h"

namespace KMRD::test {

namespace kx1harness {
inline constexpr int32_t kPage = 2048;           // default page time
inline constexpr int32_t kRegisterPage = 1536;   // $2000-$5FFF of the system banks
// The internal operation of titles 4255-4260: two of them never equal the main CPU's one, so a
// charge of the wrong kind shows.
inline constexpr int32_t kIo = 512;
inline constexpr int32_t kIoTime = 0x800;  // the main CPU's internal operation with the accelerator fitted
}  // namespace kx1harness

struct Kx1CaseRegisters {
    uint16_t a = 0, x = 0, y = 0, d = 0, s = 0x01FF;
    uint8_t dbr = 0;
    uint16_t pbr = 0;     // the high byte is the program word's carry byte
    uint16_t pc = 0x8000;
    uint8_t p = 0;        // N, V, D, I, Z and C; M and X come from the row
    uint8_t e = 0;        // emulation mode (row 2 only)
    uint8_t openBus = 0xEE;
    uint8_t branchSkip = 0;
};

// Expected registers; an empty field must equal its value before the step.
struct Kx1CaseExpected {
    std::optional<uint16_t> a{}, x{}, y{}, d{}, s{};
    std::optional<uint8_t> dbr{};
    std::optional<uint16_t> pbr{}, pc{};  // empty: the program word advanced past the code bytes
    std::optional<uint8_t> p{};           // N, V, D, I, Z and C as above
    std::optional<uint8_t> openBus{};
    std::optional<uint8_t> row{}, e{};    // empty: the case's row and emulation flag; M and X in P follow
    std::optional<uint8_t> branchSkip{};  // left out: unchanged
};

struct PageKindAt {
    uint32_t address;  // any address in the page
    uintptr_t kind;
};

struct Kx1Case {
    const char* name = "";
    unsigned row = 0;
    Kx1CaseRegisters before{};
    std::vector<uint8_t> code{};  // opcode and operand bytes at PBR:PC and its 24-bit successors
    std::vector<MemoryByte> memory{};
    std::vector<PageTime> times{};
    std::vector<uint32_t> unmapped{};  // pages (any address in them) that stay unmapped
    std::vector<PageKindAt> kinds{};   // page kinds set on both tables before any byte is placed
    Kx1CaseExpected after{};
    std::vector<MemoryByte> expectMemory{};
    int32_t cycles = 0;  // whole step, opcode fetch included (all steps' together)
    int steps = 1;       // instructions run from `code`, each in the row the one before left
    // Checks of state outside the registers and memory (the register block); returns the mismatches.
    std::string (*check)(const KX1&) = nullptr;
    uint16_t title = 0;  // the loaded title's number
};

class Kx1Harness : public Kx1Test {
protected:
    void SetUp() override;

    // The host byte behind address24, giving an unmapped page a zeroed block; null on special pages
    // and pages a case keeps unmapped.
    uint8_t* hostByte(uint32_t address24);
    // A byte placed directly on host pages, through the bus write elsewhere.
    void poke(uint32_t address24, uint8_t value);

    void runCase(const Kx1Case& c);
    void runCases(const std::vector<Kx1Case>& cases);

    // The registers, flags and width mode of `r` in row `row`, with the direct-page penalties of D.
    static void setRegisters(KX1& k, unsigned row, const Kx1CaseRegisters& r);
    static std::string describe(const Kx1Case& c);
    static std::string describeActual(KX1& k, int32_t cycles);

private:
    void prepareCase(const Kx1Case& c);
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    std::vector<uint32_t> keptUnmapped_;
};

// Packed P of a row's M and X bits (native mode) or of emulation mode.
uint8_t rowFlagBits(unsigned row, uint8_t e);

}  // namespace KMRD::test
