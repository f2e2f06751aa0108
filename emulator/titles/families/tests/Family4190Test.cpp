// Title 4190: 16-bit stores to the interrupt-enable register write $4200 alone.

#include <gtest/gtest.h>

#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace {

using test::kM8;

// Marks the I/O bytes a store may write, so an unwritten one shows.
void markIoBytes4190(System& sys) {
    for (uint16_t address = 0x4200; address <= 0x4203; ++address) sys.ioShadow[address] = 0xA5;
}

// A store at `at` to `target` (data bank 0) with A = $1281; `written` is what $4200-$4203 then hold.
TitleCase store4190(const char* name, uint8_t opcode, uint32_t at, uint16_t target, uint8_t p,
                    std::vector<uint8_t> written, std::optional<int32_t> cycles = std::nullopt) {
    return {.name = name,
            .title = 4190,
            .code = {{at, {opcode, uint8_t(target), uint8_t(target >> 8)}}},
            .before = {.a = 0x1281, .pc = at, .p = p},
            .prepare = markIoBytes4190,
            .expect = {.pc = (at + 3) & 0xFFFFFF},
            .cycles = cycles,
            .memory = {{0x004200, std::move(written)}}};
}

TEST(Family4190, Cases) {
    // Opcode and operand from ROM (3 x 2048), then one write to the CPU I/O page (1536) instead of two.
    constexpr int32_t kOneIoWrite = 3 * 2048 + 1536;
    runTitleCases({
        store4190("STZ $4200, 16-bit: $4200 alone", 0x9C, 0xBAB1B9, 0x4200, 0, {0x00, 0xA5, 0xA5, 0xA5}, kOneIoWrite),
        store4190("STA $4200, 16-bit: A's low byte to $4200 alone", 0x8D, 0xBAB317, 0x4200, 0, {0x81, 0xA5, 0xA5, 0xA5},
                  kOneIoWrite),
        store4190("STZ $4200, 8-bit: as the console", 0x9C, 0xBAB1B9, 0x4200, kM8, {0x00, 0xA5, 0xA5, 0xA5}),
        store4190("STA $4200, 8-bit: as the console", 0x8D, 0xBAB317, 0x4200, kM8, {0x81, 0xA5, 0xA5, 0xA5}),
        store4190("STZ $4202, 16-bit: both bytes", 0x9C, 0xBAB1B9, 0x4202, 0, {0xA5, 0xA5, 0x00, 0x00}),
        store4190("STA $4202, 16-bit: both bytes", 0x8D, 0xBAB317, 0x4202, 0, {0xA5, 0xA5, 0x81, 0x12}),
        store4190("STZ $4200 in bank $3A (24-bit form): both bytes", 0x9C, 0x3AB1B9, 0x4200, 0, {0x00, 0x00, 0xA5, 0xA5}),
        store4190("STA $4200 at STZ's address: both bytes", 0x8D, 0xBAB1B9, 0x4200, 0, {0x81, 0x12, 0xA5, 0xA5}),
    });
}

TEST(Family4190, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4190}); }

}  // namespace
}  // namespace KMRD::testing
