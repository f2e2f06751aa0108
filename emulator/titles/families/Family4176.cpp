// Title 4176: a six-record work-RAM table is compacted before the game reads it, and three fixed-colour
// intensity bytes are remapped after one return. File-local names live in the family's namespace: the
// sources of kmrd_titles share compile batches.
#include <array>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles::family4176 {

constexpr uint32_t kTableRead = 0xC11A72;    // LDA a,x
constexpr uint32_t kRemapReturn = 0xC359B2;  // RTL
constexpr uint32_t kReturnToDt1 = 0xC4F5EA, kReturnToDt2 = 0xC4F52D;

constexpr std::array<uint8_t, 32> aDt1 = {0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6,
                                          7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 11, 11, 11, 12, 12, 13};
constexpr std::array<uint8_t, 32> aDt2 = {0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5,
                                          5, 5, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10};

constexpr uint16_t kRecordBytes = 3, kRecords = 6;

// The table the read is about to index ($7E:1B0B, $1B1B, $1B2B or $1B3B), or 0 for none.
uint16_t recordTable(uint16_t x, uint16_t y) {
    const auto holds = [y](uint16_t table) { return uint16_t(y - table) <= 15; };
    if (x == 0x8758 || x == 0x8770) return holds(0x1B0B) ? 0x1B0B : holds(0x1B1B) ? 0x1B1B : 0;
    if (x == 0x875E || x == 0x8776) return holds(0x1B2B) ? 0x1B2B : holds(0x1B3B) ? 0x1B3B : 0;
    return 0;
}

// Records whose first byte alone is 0 are removed, the bytes above moving down over them (the byte
// after the last record included, so nothing beyond $7E:1B4D is read); the pass ends at a record of
// two zero bytes. The record moved into a removed one's place is not looked at again.
void compact(uint8_t* ram, uint16_t table) {
    const uint16_t end = table + kRecords * kRecordBytes;
    for (uint16_t record = table; record < end; record += kRecordBytes) {
        if (ram[record] != 0) continue;
        if (ram[record + 1] == 0) return;
        for (uint16_t at = record; at + kRecordBytes <= end; ++at) ram[at] = ram[at + kRecordBytes];
    }
}

// Bank-0 work RAM $00E6-$00E8: fixed-colour bytes, bits 5-7 the channels, bits 0-4 the intensity.
void remapIntensities(CPU& cpu) {
    const uint32_t to = cpu.programCounter & 0xFFFFFF;
    const std::array<uint8_t, 32>* table = to == kReturnToDt1 ? &aDt1 : to == kReturnToDt2 ? &aDt2 : nullptr;
    if (table == nullptr) return;
    uint8_t* ram = cpu.system().workRam;
    for (uint16_t offset = 0x00E6; offset <= 0x00E8; ++offset)
        ram[offset] = uint8_t((ram[offset] & 0xE0) | (*table)[ram[offset] & 0x1F]);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadIndexed(CPU& cpu) {
    if (at24(cpu, kTableRead))
        if (const uint16_t table = recordTable(cpu.x, cpu.y)) compact(cpu.system().workRam, table);
    defaultBody<0xBD>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnLong(CPU& cpu) {
    const bool remapSite = at24(cpu, kRemapReturn);
    defaultBody<0x6B>(cpu);
    if (remapSite) remapIntensities(cpu);
}

}  // namespace KMRD::titles::family4176

KMRD_TITLE_VARIANT(BD, 4176, KMRD::titles::family4176::loadIndexed)
KMRD_TITLE_VARIANT(6B, 4176, KMRD::titles::family4176::returnLong)

namespace KMRD::titles {

namespace family4176 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(BD, 4176), KMRD_VARIANT_ROW(6B, 4176)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4176

extern const TitleFamily kTitleFamily4176 = {family4176::registerFamily, {}};

}  // namespace KMRD::titles
