// The accelerator's three-byte stack operations, used by interrupt entry and by the long calls and
// returns; the byte and word ones are inline in KX1.h, as the stack instructions' hot path.

#include "emulator/accelerator/KX1.h"

namespace KMRD {

namespace {

using Cpu = KX1_CPU65816<KX1Core>;

}  // namespace

void Cpu::push24(KX1& k, uint8_t bank, uint16_t value) {
    push8(k, bank);
    push16(k, value);
}

// In emulation mode the word's own page-1 rule comes before the bank byte is pulled.
uint32_t Cpu::pull24(KX1& k) {
    const uint16_t word = pull16(k);
    const uint8_t bank = pullStackByte(k);
    keepStackInPageOne(k);
    return uint32_t(word | bank << 16);
}

}  // namespace KMRD
