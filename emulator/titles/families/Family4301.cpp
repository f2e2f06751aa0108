// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4301.h"

#include <limits>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4301 {

constexpr uint16_t kQueue = 0x1702;
constexpr uint8_t kQueueEntryBytes = 8;

// The registers one entry programs, each from the word at DBR:(Y + $1702 + offset); the bank and size
// words overlap in $4305, the size's low byte written last.
struct EntryWord {
    uint16_t offset;
    uint16_t firstRegister;
};
constexpr EntryWord kEntryWords[] = {{0, 0x4302}, {2, 0x4304}, {4, 0x4305}, {6, 0x2116}};

template <unsigned Title> KMRD_VARIANT_BODY loadXImmediate(CPU& cpu) {
    if (at24(cpu, addr4301_transfer) && n4301_RunQueuedTransfer(cpu)) return;
    defaultBody<0xA2>(cpu);
}

void storeAddresses(uint16_t title) {
    addr4301_transfer = title == 4302 ? 0x008B90 : title == 4303 ? 0x008B62 : 0x008B60;
    addr4301_loopExit = title == 4302 ? 0x008BBF : title == 4303 ? 0x008B91 : 0x008B8F;
}

} // namespace family4301

int n4301_RunQueuedTransfer(CPU& cpu) {
    using namespace family4301;
    System& sys = cpu.system();
    const int32_t cycles = sys.cycles, now = sys.now, eventTarget = sys.eventTarget;
    // The transfer's catch-up runs the line events that fell due in its time; out of reach, none do.
    sys.eventTarget = std::numeric_limits<int32_t>::max();
    const uint8_t bank = sys.dbr;
    sys.write8(bank, 0x4300, 0x01);
    sys.write8(bank, 0x4301, 0x18);
    for (const EntryWord& entry : kEntryWords) {
        const uint16_t word = sys.read16(uint32_t(bank) << 16 | uint16_t(cpu.y + kQueue + entry.offset));
        sys.write8(bank, entry.firstRegister, uint8_t(word));
        sys.write8(bank, uint16_t(entry.firstRegister + 1), uint8_t(word >> 8));
    }
    sys.write8(bank, 0x420B, 0x01);
    sys.cycles = cycles;
    sys.now = now;
    sys.eventTarget = eventTarget;
    cpu.y = cpu.indexIs8() ? uint8_t(cpu.y + kQueueEntryBytes) : uint16_t(cpu.y + kQueueEntryBytes);
    cpu.programCounter = uint16_t(addr4301_loopExit);
    return 1;
}

} // namespace KMRD::titles

KMRD_TITLE_VARIANT(A2, 4301, KMRD::titles::family4301::loadXImmediate)
KMRD_TITLE_VARIANT(A2, 4302, KMRD::titles::family4301::loadXImmediate)
KMRD_TITLE_VARIANT(A2, 4303, KMRD::titles::family4301::loadXImmediate)

namespace KMRD::titles {

namespace family4301 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(A2, 4301), KMRD_VARIANT_ROW(A2, 4302),
                                         KMRD_VARIANT_ROW(A2, 4303)};
constexpr TitleAddressRow kAddresses[] = {{4301, 4303, storeAddresses}};
void registerFamily() {
    registerVariants(kVariants);
}
} // namespace family4301

extern const TitleFamily kTitleFamily4301 = {family4301::registerFamily, family4301::kAddresses};

} // namespace KMRD::titles
