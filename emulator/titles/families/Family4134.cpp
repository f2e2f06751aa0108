// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4134.h"

#include <algorithm>
#include <span>

namespace KMRD::titles {

namespace family4134 {

// Work-RAM offsets in bank $7E of the four signed runs, in the order of the tables d1 to d4.
constexpr uint16_t kRunD1 = 0xD27E, kRunD2 = 0xD74F, kRunD3 = 0xA68D, kRunD4 = 0xAA69;

// True only when all four signature bytes sit at the run's start.
bool carriesSignature(const uint8_t* ram, uint16_t offset) {
    return std::equal(t4134_signature.begin(), t4134_signature.end(), ram + offset);
}

// In place and modulo 256: byte $50 with table byte $10 gives $3F, and $00 with $00 gives $FF.
void rewrite(uint8_t* ram, uint16_t offset, std::span<const uint8_t> table) {
    for (size_t i = 0; i < table.size(); ++i) ram[offset + i] = uint8_t(ram[offset + i] - 1 - table[i]);
}

// The bank operand at `word` + `index` (the program word one past the opcode); -1 off host memory.
int operand(System& sys, uint32_t word, uint32_t index) {
    // Bits 16-23 give the bank and the low 16 bits the offset.
    const uint32_t address = word + index;
    const uint8_t* byte = sys.hostPointer(uint8_t(address >> 16), uint16_t(address));
    // -1 never equals $7F or $7E, so a move whose operands are off host memory is left alone.
    return byte ? *byte : -1;
}

constexpr BlockMoveSites kSites = {0x059304, 0x059329, family4134Tables};

template <unsigned Title>
KMRD_VARIANT_BODY blockMove(CPU& cpu) {
    blockMoveWithRewrites(cpu, kSites);
}

}  // namespace family4134

void rewriteRunsBeforeMove(CPU& cpu, const BlockMoveSites& sites) {
    using namespace family4134;
    System& sys = cpu.system();
    // The MVN encoding puts the destination bank first, so $7F then $7E is a move from $7E to $7F.
    if (operand(sys, cpu.programCounter, 0) != 0x7F || operand(sys, cpu.programCounter, 1) != 0x7E) return;
    uint8_t* ram = sys.workRam;
    // Y must match the half of the site. For example, Y = $8000 at the lower site rewrites
    // nothing.
    if (cpu.y == 0x0000 && at24(cpu, sites.lowerHalf)) {
        // The lower half rewrites D1 and D2 only when both carry the signature. The upper half
        // rewrites D3 and D4 each on its own.
        if (carriesSignature(ram, kRunD1) && carriesSignature(ram, kRunD2)) {
            rewrite(ram, kRunD1, sites.tables.d1);
            rewrite(ram, kRunD2, sites.tables.d2);
        }
    } else if (cpu.y == 0x8000 && at24(cpu, sites.upperHalf)) {
        if (carriesSignature(ram, kRunD3)) rewrite(ram, kRunD3, sites.tables.d3);
        if (carriesSignature(ram, kRunD4)) rewrite(ram, kRunD4, sites.tables.d4);
    }
}

}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(54, 4134, KMRD::titles::family4134::blockMove)
KMRD_TITLE_VARIANT(54, 4135, KMRD::titles::family4134::blockMove)
KMRD_TITLE_VARIANT(54, 4136, KMRD::titles::family4134::blockMove)
KMRD_TITLE_VARIANT(54, 4138, KMRD::titles::family4134::blockMove)

namespace KMRD::titles {

namespace family4134 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(54, 4134), KMRD_VARIANT_ROW(54, 4135), KMRD_VARIANT_ROW(54, 4136), KMRD_VARIANT_ROW(54, 4138),
};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4134

// No address rows: the sites are constants in kSites.
extern const TitleFamily kTitleFamily4134 = {family4134::registerFamily, {}};

}  // namespace KMRD::titles
