// The accelerator's stack operations, used by interrupt entry and by the stack, call and return
// instructions. Every access goes through the bus at bank 0 and the full 16-bit S, so a stack in
// I-RAM, BW-RAM or a register page behaves as any other access there.

#include "emulator/accelerator/KX1.h"

namespace KMRD {

namespace {

using Cpu = KX1_CPU65816<KX1Core>;

// One byte pulled: S moved first, the byte charged at its own page.
uint8_t pullByte(KX1& k) {
    ++k.s;
    k.cycles += k.pages.accessTime[pageIndex(0, k.s)];
    return Cpu::read8(k, 0, k.s);
}

}  // namespace

void Cpu::push8(KX1& k, uint8_t value) {
    write8(k, 0, k.s--, value);
    keepStackInPageOne(k);
}

void Cpu::push16(KX1& k, uint16_t value) {
    write8(k, 0, k.s--, uint8_t(value >> 8));
    write8(k, 0, k.s--, uint8_t(value));
    keepStackInPageOne(k);
}

void Cpu::push24(KX1& k, uint8_t bank, uint16_t value) {
    push8(k, bank);
    push16(k, value);
}

// The page-1 rule is the caller's: each single-byte pull applies it right after.
uint8_t Cpu::pull8(KX1& k) { return pullByte(k); }

uint16_t Cpu::pull16(KX1& k) {
    const uint8_t low = pullByte(k);
    const uint8_t high = pullByte(k);
    keepStackInPageOne(k);
    return uint16_t(low | high << 8);
}

// In emulation mode the word's own page-1 rule comes before the bank byte is pulled.
uint32_t Cpu::pull24(KX1& k) {
    const uint16_t word = pull16(k);
    const uint8_t bank = pullByte(k);
    keepStackInPageOne(k);
    return uint32_t(word | bank << 16);
}

}  // namespace KMRD
