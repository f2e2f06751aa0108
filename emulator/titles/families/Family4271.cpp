// Family 4271 (titles 4271, 4273, 4274, 4275): the fixed-colour filter of the flash routine, the text
// replacement of 4271 and 4273, and the skipped long stores of 4274. File-local names live in the
// family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4271.h"

#include <algorithm>
#include <array>

namespace KMRD::titles {

namespace family4271 {

// The four flash stores by the PC past their operand: the STA at $00:8BDE, $00:8BE3, $00:8BE8 and
// $00:8BFB.
enum class FilterWrite : uint8_t { MathSelect, MathLayers, FixedColour };
struct FilterSite {
    uint32_t pcAfterOperand;
    uint16_t port;
    FilterWrite write;
};
constexpr FilterSite kFilterSites[] = {
    {0x008BE1, 0x2130, FilterWrite::MathSelect},
    {0x008BE6, 0x2131, FilterWrite::MathLayers},
    {0x008BEB, 0x2132, FilterWrite::FixedColour},
    {0x008BFE, 0x2132, FilterWrite::FixedColour},
};
constexpr uint8_t kMathSelect = 0x00;  // fixed colour, maths everywhere
constexpr uint8_t kMathLayers = 0x0F;  // add, to BG1-BG4
constexpr uint8_t kLastDataIndex = 25;

// The text buffer, the length byte and the text-source pointer, in bank $7E.
constexpr uint8_t kTextBank = 0x7E;
constexpr uint16_t kTextFirst = 0xA1A4, kTextEnd = 0xA1C4;
constexpr uint16_t kLengthByte = 0xA1CE;
constexpr uint16_t kSourcePointer = 0x1D01;
constexpr uint8_t kLengthFlag = 0x80;
constexpr int kLongestText = int(kLongestReplaceString);  // also the most the length byte counts
constexpr uint8_t kEndByte = 0, kKeepByte = 1;
constexpr uint32_t kTextLoad = 0xC0167D;  // LDA #, 24-bit form

size_t stringLength(const uint8_t* text) {
    size_t n = 0;
    while (n < kLongestReplaceString && text[n] != kEndByte) ++n;
    return n;
}

bool textAt(System& sys, uint16_t at, const uint8_t* text, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (sys.read8(kTextBank, uint16_t(at + i)) != text[i]) return false;
    return true;
}

uint32_t textSource(System& sys) {
    uint32_t pointer = 0;
    for (int i = 0; i < 3; ++i) pointer |= uint32_t(sys.read8(kTextBank, uint16_t(kSourcePointer + i))) << (8 * i);
    return pointer;
}

// The replacement from `at` on, never at the buffer's end or beyond.
void writeReplacement(System& sys, uint16_t at, const uint8_t* replacement) {
    for (int i = 0; i < kLongestText && replacement[i] != kEndByte && at + i < kTextEnd; ++i)
        if (replacement[i] != kKeepByte) sys.write8(kTextBank, uint16_t(at + i), replacement[i]);
}

// Bit 7 kept, bits 0-6 moved by `change` within 0-32.
void changeLength(System& sys, int32_t change) {
    const uint8_t length = sys.read8(kTextBank, kLengthByte);
    const int32_t count = std::clamp(int32_t(length & 0x7F) + change, 0, kLongestText);
    sys.write8(kTextBank, kLengthByte, uint8_t((length & kLengthFlag) | count));
}

// Each entry's first match in the buffer.
int replaceText(CPU& cpu, const ReplaceStringEntry* table) {
    System& sys = cpu.system();
    for (const ReplaceStringEntry* entry = table; entry->search; ++entry) {
        const size_t n = stringLength(entry->search);
        for (uint16_t at = kTextFirst; at + n <= kTextEnd; ++at) {
            if (!textAt(sys, at, entry->search, n)) continue;
            if (entry->expectedSource == 0 || entry->expectedSource == textSource(sys)) {
                writeReplacement(sys, at, entry->replacement);
                if (entry->lengthChange != 0) changeLength(sys, entry->lengthChange);
            }
            break;
        }
    }
    return 0;
}

template <unsigned Title>
KMRD_VARIANT_BODY storeLong(CPU& cpu) {
    defaultBody<0x8F>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY textLoad(CPU& cpu) {
    const bool atText = at24(cpu, kTextLoad);
    defaultBody<0xA9>(cpu);
    if (!atText || !cpu.accumulatorIs8()) return;
    if constexpr (Title == 4271)
        CheckOpCode_TKPA(cpu);
    else
        CheckOpCode_TKPB(cpu);
}

}  // namespace family4271

int do8D_Filter_362_2(CPU& cpu, uint32_t pcAfterOperand) {
    using namespace family4271;
    static constexpr std::array<uint8_t, kLastDataIndex + 1> aData = {
        0xE4, 0xE4, 0xE5, 0xE5, 0xE6, 0xE6, 0xE7, 0xE8, 0xE8, 0xE9, 0xE9, 0xEA, 0xEA,
        0xEB, 0xEB, 0xEA, 0xEA, 0xE9, 0xE9, 0xE8, 0xE8, 0xE7, 0xE6, 0xE6, 0xE5, 0xE5};
    TitleHookState& hooks = cpu.system().titleHooks;
    if (hooks.t4271_filterOn == 0) return 0;
    for (const FilterSite& site : kFilterSites) {
        if (site.pcAfterOperand != pcAfterOperand) continue;
        uint8_t value = kMathSelect;
        if (site.write == FilterWrite::MathLayers) value = kMathLayers;
        if (site.write == FilterWrite::FixedColour) {
            // A restored index past the end starts the cycle again too.
            const int next = hooks.t4271_dataIndex + 1;
            hooks.t4271_dataIndex = uint8_t(next > kLastDataIndex ? 0 : next);
            value = aData[hooks.t4271_dataIndex];
        }
        hooks.t4271_filterPort = site.port;
        cpu.system().write8(0, site.port, value);
        return 1;
    }
    return 0;
}

int CheckOpCode_TKPA(CPU& cpu) { return family4271::replaceText(cpu, TKPA_ReplaceString_Tbl); }
int CheckOpCode_TKPB(CPU& cpu) { return family4271::replaceText(cpu, TKPB_ReplaceString_Tbl); }

void setTitleHookAddresses4272(uint16_t) {
    addr4272_skipStore1 = 0x01D59F;
    addr4272_skipStore2 = 0x01D5A9;
    addr4272_skipStore3 = 0x01D5AF;
}

}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(8D, 4271, KMRD::titles::family4271::filteredStoreAbsolute)
KMRD_TITLE_VARIANT(8D, 4273, KMRD::titles::family4271::filteredStoreAbsolute)
KMRD_TITLE_VARIANT(8D, 4274, KMRD::titles::family4271::filteredStoreAbsolute)
KMRD_TITLE_VARIANT(8D, 4275, KMRD::titles::family4271::filteredStoreAbsolute)
KMRD_TITLE_VARIANT(8F, 4271, KMRD::titles::family4271::storeLong)
KMRD_TITLE_VARIANT(8F, 4273, KMRD::titles::family4271::storeLong)
KMRD_TITLE_VARIANT(8F, 4274, KMRD::titles::family4271::skippedStoreLong)
KMRD_TITLE_VARIANT(8F, 4275, KMRD::titles::family4271::storeLong)
KMRD_TITLE_VARIANT(A9, 4271, KMRD::titles::family4271::textLoad)
KMRD_TITLE_VARIANT(A9, 4273, KMRD::titles::family4271::textLoad)

namespace KMRD::titles {

namespace family4271 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(8D, 4271), KMRD_VARIANT_ROW(8D, 4273), KMRD_VARIANT_ROW(8D, 4274), KMRD_VARIANT_ROW(8D, 4275),
    KMRD_VARIANT_ROW(8F, 4271), KMRD_VARIANT_ROW(8F, 4273), KMRD_VARIANT_ROW(8F, 4274), KMRD_VARIANT_ROW(8F, 4275),
    KMRD_VARIANT_ROW(A9, 4271), KMRD_VARIANT_ROW(A9, 4273),
};
constexpr TitleAddressRow kAddresses[] = {{4274, 4274, setTitleHookAddresses4272}};
// The step functions (the mode flags) are registered with the others.
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4271

extern const TitleFamily kTitleFamily4271 = {family4271::registerFamily, family4271::kAddresses};

}  // namespace KMRD::titles
