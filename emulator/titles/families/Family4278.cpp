// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4278.h"

#include <array>

#include "emulator/titles/HostBytes.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4278 {

// A count from a state can be anything; one pass brings it back to at most 200.
constexpr uint32_t kCountLimit = 200;
// A count goes up by one until it reaches 200, and anything at or above 200 becomes 200. For
// example, 5 becomes 6, 199 becomes 200, and 4000000 becomes 200.
uint32_t countedPass(uint32_t count) {
    return count >= kCountLimit ? kCountLimit : count + 1;
}

// The seven scratch bytes of the arithmetic unit in the order they are moved.
std::array<uint8_t, 7> scratchBytes(const System& sys) {
    // The byte order here is the one storeScratch reads. This makes a restore write to $0000-$0006
    // the same layout that a save took from there.
    return {uint8_t(sys.dividend),
            uint8_t(sys.dividend >> 8),
            uint8_t(sys.quotient),
            uint8_t(sys.quotient >> 8),
            sys.multiplicand,
            uint8_t(sys.productOrRemainder),
            uint8_t(sys.productOrRemainder >> 8)};
}

// Each 16-bit value is read low byte first. For example, bytes 0x34 and 0x12 give a dividend of
// 0x1234.
void storeScratch(System& sys, const uint8_t* bytes) {
    sys.dividend = uint16_t(bytes[0] | bytes[1] << 8);
    sys.quotient = uint16_t(bytes[2] | bytes[3] << 8);
    sys.multiplicand = bytes[4];
    sys.productOrRemainder = uint16_t(bytes[5] | bytes[6] << 8);
}

// Title 4280's text: the word replaced and the byte that replaces its first.
constexpr uint32_t kTextLoad = 0x00E15A; // LDA [dp],Y
constexpr uint16_t kTextPointer = 0x0025;
// This word is compared byte by byte against the text at the pointer plus Y.
constexpr std::array<uint8_t, 6> kWord = {0x50, 0x6F, 0x67, 0x72, 0x6F, 0x6D};
constexpr uint8_t kReplacement = 0x54;

// A letter of either case: bit 5 cleared, then $41-$5A.
bool isLetter(int byte) {
    // Clearing bit 5 maps 0x61-0x7A onto 0x41-0x5A, so 0x61 counts as a letter and 0x7B does not.
    // A negative value from hostByte never counts as a letter.
    return byte >= 0 && (byte & ~0x20) >= 0x41 && (byte & ~0x20) <= 0x5A;
}

// For example, an address of 0 minus 1 wraps as a uint32_t, and the mask brings it to 0xFFFFFF.
uint32_t busAddress(uint32_t address) {
    return address & 0xFFFFFF;
}

// The pointer at bank-0 $0025-$0027 plus Y, wrapping at the end of the bus as the instruction does.
void replaceWord(CPU& cpu) {
    System& sys = cpu.system();
    const uint8_t* pointer = sys.workRam + kTextPointer;
    const uint32_t at = busAddress((pointer[0] | pointer[1] << 8 | pointer[2] << 16) + cpu.y);
    for (size_t i = 0; i < kWord.size(); ++i)
        if (hostByte(sys, busAddress(at + i)) != kWord[i]) return;
    // Only a whole word is replaced: if the byte before it or the byte after it is a letter, the
    // text is left alone.
    if (isLetter(hostByte(sys, busAddress(at - 1))) || isLetter(hostByte(sys, busAddress(at + kWord.size()))))
        return;
    // Only the word's first byte is replaced, by a bus write in the bank taken from bits 16-23.
    sys.write8(uint8_t(at >> 16), uint16_t(at), kReplacement);
}

// The skipped load jumps to addr4278_skipTo in its own bank.
int skipLoad(CPU& cpu) {
    // Each call here clears the branch count, and each forced branch clears the skip count. So
    // after the branch, the load runs on its first pass, jumps on its second and third, and runs
    // again after that.
    TitleHookState& hooks = cpu.system().titleHooks;
    hooks.t4278_branchCount = 0;
    const uint32_t passes = hooks.t4278_skipCount;
    hooks.t4278_skipCount = countedPass(passes);
    if (passes != 1 && passes != 2) return 0;
    // Only the low 16 bits are replaced; the bank comes from PC - 1. For example, with PC at
    // $02:ED3A the result is $02:ED7B.
    cpu.programCounter = ((cpu.programCounter - 1) & 0xFFFF0000u) | uint16_t(addr4278_skipTo);
    return 1;
}

// The save hook always returns 1 after doing the RTS itself, so the default LDA never runs at that
// address.
template <unsigned Title> KMRD_VARIANT_BODY loadDirect(CPU& cpu) {
    if (at23(cpu, addr4278_saveScratch) && n4278_SaveScratch(cpu)) return;
    if (at23(cpu, addr4278_skipFrom) && skipLoad(cpu)) return;
    defaultBody<0xA5>(cpu);
}

template <unsigned Title> KMRD_VARIANT_BODY loadYAbsolute(CPU& cpu) {
    if (at23(cpu, addr4278_restoreScratch) && n4278_RestoreScratch(cpu)) return;
    defaultBody<0xAC>(cpu);
}

template <unsigned Title> KMRD_VARIANT_BODY loadIndirectLongY(CPU& cpu) {
    if (at23(cpu, kTextLoad)) replaceWord(cpu);
    defaultBody<0xB7>(cpu);
}

// The hook always returns 0, so the default BNE runs and branches on the Z flag just forced.
template <unsigned Title> KMRD_VARIANT_BODY branchIfNotEqual(CPU& cpu) {
    if (at23(cpu, addr4278_branch)) n4278_ForceBranch(cpu);
    defaultBody<0xD0>(cpu);
}

void storeAddresses(uint16_t title) {
    const bool title4279 = title == 4279;
    // Title 4279 has its own three addresses; 4278 and 4280 share theirs, and all three titles
    // share the skip addresses.
    addr4278_branch = title4279 ? 0x00A0E2 : 0x00A100;
    addr4278_saveScratch = title4279 ? 0x00DFD7 : 0x00DFF5;
    addr4278_restoreScratch = title4279 ? 0x00DF36 : 0x00DF54;
    addr4278_skipFrom = 0x02ED39;
    addr4278_skipTo = 0x02ED7B;
}

} // namespace family4278

int n4278_ForceBranch(CPU& cpu) {
    TitleHookState& hooks = cpu.system().titleHooks;
    const uint32_t passes = hooks.t4278_branchCount;
    // From the fifth pass on, X and the flags are left as the game set them.
    if (passes <= 3) {
        const uint8_t taken = passes == 0 ? 0 : 1;
        cpu.x = uint16_t((cpu.x & 0xFF00) | taken);
        cpu.flagN = 0;
        cpu.flagZ = taken == 0;
        cpu.pStale = 1;
    }
    hooks.t4278_branchCount = family4278::countedPass(passes);
    // Clearing the skip count makes the skip's pass count start again from this branch.
    hooks.t4278_skipCount = 0;
    return 0;
}

int n4278_SaveScratch(CPU& cpu) {
    cpu.returnFromSubroutine();
    System& sys = cpu.system();
    // The seven bytes are read straight from work RAM, while the restore writes them back through
    // the bus.
    family4278::storeScratch(sys, sys.workRam);
    return 1;
}

int n4278_RestoreScratch(CPU& cpu) {
    cpu.returnFromSubroutine();
    System& sys = cpu.system();
    const std::array<uint8_t, 7> bytes = family4278::scratchBytes(sys);
    for (size_t i = 0; i < bytes.size(); ++i)
        sys.write8(0x00, uint16_t(i), bytes[i]);
    return 1;
}

} // namespace KMRD::titles

#define KMRD_FAMILY4278_VARIANTS(title)                                                                      \
    KMRD_TITLE_VARIANT(A5, title, KMRD::titles::family4278::loadDirect)                                      \
    KMRD_TITLE_VARIANT(AC, title, KMRD::titles::family4278::loadYAbsolute)                                   \
    KMRD_TITLE_VARIANT(D0, title, KMRD::titles::family4278::branchIfNotEqual)
// Each title gets the same three hooks; only 4280 also gets the text hook.
KMRD_FAMILY4278_VARIANTS(4278)
KMRD_FAMILY4278_VARIANTS(4279)
KMRD_FAMILY4278_VARIANTS(4280)
#undef KMRD_FAMILY4278_VARIANTS
KMRD_TITLE_VARIANT(B7, 4280, KMRD::titles::family4278::loadIndirectLongY)

namespace KMRD::titles {

namespace family4278 {
#define KMRD_FAMILY4278_ROWS(title)                                                                          \
    KMRD_VARIANT_ROW(A5, title), KMRD_VARIANT_ROW(AC, title), KMRD_VARIANT_ROW(D0, title)
constexpr TitleVariantRow kVariants[] = {KMRD_FAMILY4278_ROWS(4278), KMRD_FAMILY4278_ROWS(4279),
                                         KMRD_FAMILY4278_ROWS(4280), KMRD_VARIANT_ROW(B7, 4280)};
#undef KMRD_FAMILY4278_ROWS
// One address row covers titles 4278-4280, and storeAddresses tells them apart by the title
// number.
constexpr TitleAddressRow kAddresses[] = {{4278, 4280, storeAddresses}};
void registerFamily() {
    registerVariants(kVariants);
}
} // namespace family4278

extern const TitleFamily kTitleFamily4278 = {family4278::registerFamily, family4278::kAddresses};

} // namespace KMRD::titles
