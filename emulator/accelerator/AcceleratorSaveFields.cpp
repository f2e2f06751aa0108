/*
 * Describes where each saved accelerator field sits inside KX1, in QuickSave row order, and hands
 * that table to the state writers through acceleratorSaveFields. The macros use offsetof, so each
 * row stays correct if KX1's layout changes. The rows for partial members pick single bytes or
 * byte pairs out of wider members, which only holds on a little-endian host. After a stream has
 * been copied into the record, recomputeAcceleratorModes and recomputeAcceleratorPenalties rebuild
 * state that is derived from the restored registers, so they must run after the fields are written
 * back.
 */
#include "emulator/accelerator/AcceleratorSaveFields.h"

#include <cstddef>

#include "emulator/accelerator/KX1.h"
#include "emulator/cpu/RestoredStateLimits.h"

namespace KMRD {

namespace {

// One member, or `n` elements of `size` bytes from a byte `at` into it (bank bytes and register
// pairs of wider members, little-endian host).
#define KX1_FIELD(tag, member) AcceleratorSaveField{tag, offsetof(KX1, member), sizeof(KX1::member), 1}
// Saves `size` bytes starting `at` bytes into the member, as one element. For example,
// KX1_PART(0x342, dmaSource, 2, 1) takes byte 2 of dmaSource, which holds bits 16-23 on a
// little-endian host. Likewise pbr with at 0 and size 1 saves only the bank byte, so its carry
// byte is never written.
#define KX1_PART(tag, member, at, size) AcceleratorSaveField{tag, uint32_t(offsetof(KX1, member) + (at)), size, 1}
// Saves the whole member as one element, neither through a pointer nor size-matched. `predicate`
// checks the loaded bytes in host order, and a value it rejects is not taken.
#define KX1_CHECKED(tag, member, predicate) \
    AcceleratorSaveField{tag, offsetof(KX1, member), sizeof(KX1::member), 1, false, false, predicate}
// The element size is the member's size divided by `n`, so `n` must equal the member's element
// count. For pages.read with kPageCount entries, each row element is one page-table entry.
#define KX1_ARRAY(tag, member, n) \
    AcceleratorSaveField{tag, offsetof(KX1, member), sizeof(KX1::member) / (n), n}

// In row order; rows 0x138-0x13A, 0x158, 0x212 and 0x363 hold nothing of the accelerator.
const AcceleratorSaveField kAcceleratorFields[] = {
    KX1_PART(0x130, pbr, 0, 1),  // the bank; the high byte only catches a carry
    KX1_FIELD(0x131, pc),
    KX1_FIELD(0x132, x),
    KX1_FIELD(0x133, y),
    KX1_FIELD(0x134, d),
    KX1_FIELD(0x135, dbr),
    KX1_FIELD(0x136, s),
    KX1_FIELD(0x137, a),
    KX1_FIELD(0x13B, dpPenalty),
    KX1_FIELD(0x13C, dpIndexPenalty),
    KX1_CHECKED(0x140, flagD, holdsFlagByte),
    KX1_CHECKED(0x141, flagZ, holdsFlagByte),
    KX1_CHECKED(0x142, flagN, holdsFlagByte),
    KX1_CHECKED(0x143, flagC, holdsFlagByte),
    KX1_CHECKED(0x144, flagM, holdsFlagByte),
    KX1_CHECKED(0x145, flagX, holdsFlagByte),
    KX1_CHECKED(0x146, flagV, holdsFlagByte),
    KX1_CHECKED(0x147, flagI, holdsFlagByte),
    KX1_CHECKED(0x148, flagE, holdsFlagByte),
    KX1_FIELD(0x149, pCache),
    KX1_FIELD(0x14A, pDirty),
    KX1_FIELD(0x14B, wideA),
    KX1_FIELD(0x14C, narrowIndex),
    KX1_FIELD(0x14D, widthMode),
    KX1_FIELD(0x150, openBus),
    KX1_CHECKED(0x151, cycles, holdsRestoredAcceleratorCounter),
    KX1_FIELD(0x152, waiting),
    KX1_FIELD(0x153, interruptPending),
    KX1_FIELD(0x154, irqSource),
    KX1_FIELD(0x155, branchSkip),
    KX1_FIELD(0x159, nmiDelay),
    KX1_CHECKED(0x15A, irqDelay, holdsIrqCountdown),
    KX1_ARRAY(0x160, pages.read, kPageCount),
    KX1_ARRAY(0x161, pages.write, kPageCount),
    AcceleratorSaveField{0x162, offsetof(KX1, pages.accessTime), sizeof(int16_t), kPageCount, false, false,
                         holdsAcceleratorMapAccessTime},
    KX1_FIELD(0x163, pages.fastRom),
    KX1_FIELD(0x170, held),
    KX1_FIELD(0x171, resetVectorAddress),
    KX1_FIELD(0x172, nmiVectorAddress),
    KX1_FIELD(0x173, irqVectorAddress),
    KX1_FIELD(0x174, nmiVectorAddressEmulation),
    KX1_FIELD(0x175, irqVectorAddressEmulation),
    AcceleratorSaveField{0x200, offsetof(KX1, iram), 2048, 1, true},
    AcceleratorSaveField{0x210, offsetof(KX1, bwramMask), 4, 1, false, true},
    AcceleratorSaveField{0x211, offsetof(KX1, bwramSize), 4, 1, false, true},
    KX1_FIELD(0x220, cpuWindow),
    KX1_FIELD(0x221, kx1Window),
    KX1_PART(0x300, cpuVectors, 0, 2),  // $220C/$220D: the main CPU's NMI
    KX1_PART(0x301, cpuVectors, 2, 2),  // $220E/$220F: the main CPU's IRQ
    KX1_PART(0x302, kx1Vectors, 0, 2),  // $2203/$2204: reset
    KX1_PART(0x303, kx1Vectors, 2, 2),  // $2205/$2206: NMI
    KX1_PART(0x304, kx1Vectors, 4, 2),  // $2207/$2208: IRQ
    KX1_FIELD(0x310, cpuIrqEnable),
    KX1_FIELD(0x311, kx1IrqEnable),
    KX1_FIELD(0x312, cpuStatus),
    KX1_FIELD(0x313, kx1Status),
    KX1_FIELD(0x320, cpuWindowMap),
    KX1_FIELD(0x321, kx1WindowMap),
    KX1_FIELD(0x322, cpuBwramWriteEnable),
    KX1_FIELD(0x323, kx1BwramWriteEnable),
    KX1_FIELD(0x324, bwramProtectArea),
    KX1_FIELD(0x325, bitmapFormat),
    KX1_FIELD(0x330, timerControl),
    KX1_FIELD(0x331, hCount),
    KX1_FIELD(0x332, vCount),
    KX1_FIELD(0x340, dmaControl),
    KX1_FIELD(0x341, charConvControl),
    KX1_PART(0x342, dmaSource, 2, 1),  // $2234
    KX1_PART(0x343, dmaSource, 0, 2),  // $2232/$2233
    KX1_PART(0x344, dmaDest, 2, 1),    // $2237
    KX1_PART(0x345, dmaDest, 0, 2),    // $2235/$2236
    KX1_FIELD(0x346, dmaCount),
    KX1_FIELD(0x347, charConvPending),
    KX1_FIELD(0x350, mathControl),
    KX1_FIELD(0x351, mathA),
    KX1_FIELD(0x352, mathB),
    KX1_FIELD(0x353, mathResult),
    KX1_FIELD(0x354, mathOverflow),
    KX1_FIELD(0x360, bitReadControl),
    KX1_PART(0x361, bitReadAddress, 2, 1),  // the bank
    KX1_PART(0x362, bitReadAddress, 0, 2),  // the word
};

#undef KX1_FIELD
#undef KX1_PART
#undef KX1_ARRAY
#undef KX1_CHECKED

}  // namespace

// Returns a span over the whole static array in row order. The array has static storage, so the
// span never dangles.
std::span<const AcceleratorSaveField> acceleratorSaveFields() {
    return kAcceleratorFields;
}

// updateMode derives widthMode, wideA and narrowIndex from the restored flagE, flagM and flagX.
// For example, E=0, M=0, X=1 gives 1 + 2 = row 3, which means 16-bit A and 8-bit index.
void recomputeAcceleratorModes(KX1& kx1) {
    KX1_CPU65816<KX1Core>::updateMode(kx1);
}

// Feeding the restored d back through setDirectPage overwrites whatever rows 0x13B and 0x13C
// loaded into dpPenalty and dpIndexPenalty. A D whose low byte is zero carries no direct-page
// penalty.
void recomputeAcceleratorPenalties(KX1& kx1) {
    KX1_CPU65816<KX1Core>::setDirectPage(kx1, kx1.d);
}

}  // namespace KMRD
