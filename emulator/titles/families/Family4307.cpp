// Family 4307 (titles 4307, 4308, 4309): the skipped scroll set-up, the emulator's HDMA set-up and
// title 4308's palette correction. File-local names live in the family's namespace: the sources of
// kmrd_titles share compile batches.
#include "emulator/titles/families/Family4307.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4307 {

// The channel registers written, in order; the table's high address byte by bit 0 of work RAM $0304.
struct HdmaChannel {
    uint16_t base;        // $43x0
    uint8_t destination;  // $21xx
    uint8_t tableHigh[2]; // bit 0 clear, set
};
constexpr HdmaChannel kChannels[] = {
    {0x4300, 0x0F, {0x0C, 0x12}},  // BG2 horizontal scroll
    {0x4310, 0x0D, {0x0E, 0x14}},  // BG1 horizontal scroll
    {0x4320, 0x10, {0x10, 0x16}},  // BG2 vertical scroll
};
constexpr uint8_t kModeTwoWrites = 0x02;  // one register written twice
constexpr uint8_t kTableBank = 0x7F;
constexpr uint16_t kBufferFlag = 0x0304;

// Title 4308: the palettes in work RAM and the two sites (24-bit form).
constexpr uint32_t kWidePalette = 0x10440, kNarrowPalette = 0x105A0;  // offsets of $7F:0440, $7F:05A0
constexpr int kWideColours = 48, kNarrowColours = 16;
constexpr uint32_t kRecognise = 0x03C726;  // STA dp
constexpr uint32_t kCorrect = 0x03C6C7;    // BRA
constexpr uint16_t kSceneA = 0x0440;
constexpr int32_t kSceneBases[2] = {256, 384};

bool holdsScene(const System& sys, const FadeScene4308& scene) {
    return std::memcmp(sys.workRam + kWidePalette, scene.wide.data(), scene.wide.size()) == 0 &&
           std::memcmp(sys.workRam + kNarrowPalette, scene.narrow.data(), scene.narrow.size()) == 0;
}

void recogniseScene(System& sys) {
    TitleHookState& hooks = sys.titleHooks;
    hooks.t4307_fadeBase = 0;
    for (size_t i = 0; i < kFadeScenes4308.size(); ++i)
        if (holdsScene(sys, kFadeScenes4308[i])) hooks.t4307_fadeBase = kSceneBases[i];
}

uint16_t wordAt(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

// Each colour moved toward its target: target + (colour - target) x w.
void correctColours(uint8_t* colours, const uint8_t* targets, int count, double w) {
    for (int i = 0; i < count; ++i) {
        const uint16_t c = blendColour(wordAt(targets + 2 * i), wordAt(colours + 2 * i), w);
        colours[2 * i] = uint8_t(c);
        colours[2 * i + 1] = uint8_t(c >> 8);
    }
}

void correctPalettes(System& sys) {
    TitleHookState& hooks = sys.titleHooks;
    // The base is only ever 0, 256 or 384: the target lies whole inside the table.
    const size_t offset = size_t(hooks.t4307_fadeBase & 0xFF);
    assert(offset + 2 * kWideColours <= kFadeTargets4308.size());
    const uint8_t* target = kFadeTargets4308.data() + offset;
    const double w = (hooks.t4307_fadeFrame & 3) == 0 ? 0.38 : 0.1;
    correctColours(sys.workRam + kWidePalette, target, kWideColours, w);
    correctColours(sys.workRam + kNarrowPalette, target, kNarrowColours, w);
    hooks.t4307_fadeFrame += 1;
    hooks.t4307_fadeBase = 0;
}

// The skip jumps by itself: its REP is not carried out, so nothing more is charged.
template <unsigned Title>
KMRD_VARIANT_BODY resetFlags(CPU& cpu) {
    if (at23(cpu, addr4307_skipFrom)) {
        cpu.system().titleHooks.t4307_hdmaArmed = 1;
        cpu.programCounter = addr4307_skipTo;
        return;
    }
    if (at23(cpu, addr4307_hdmaSetup)) n4307_SetUpHdma(cpu);
    defaultBody<0xC2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeZeroAbsolute(CPU& cpu) {
    if (at23(cpu, addr4307_disarm)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        hooks.t4307_hdmaArmed = hooks.t4307_fadeBase = 0;
    }
    defaultBody<0x9C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeDirect(CPU& cpu) {
    if (at24(cpu, kRecognise) && cpu.a == kSceneA) recogniseScene(cpu.system());
    defaultBody<0x85>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY branchAlways(CPU& cpu) {
    if (at24(cpu, kCorrect) && cpu.system().titleHooks.t4307_fadeBase != 0) correctPalettes(cpu.system());
    defaultBody<0x80>(cpu);
}

void storeAddresses(uint16_t title) {
    addr4307_skipFrom = title == 4308 ? 0x00E716 : title == 4309 ? 0x00E9A9 : 0x00E9E5;
    addr4307_skipTo = title == 4308 ? 0x00E78B : title == 4309 ? 0x00EA1E : 0x00EA5A;
    addr4307_hdmaSetup = 0x0081E8;
    addr4307_disarm = 0x008001;
}

}  // namespace family4307

int n4307_SetUpHdma(CPU& cpu) {
    using namespace family4307;
    System& sys = cpu.system();
    if (sys.titleHooks.t4307_hdmaArmed == 0) return 0;
    sys.titleHooks.t4307_hdmaArmed = 0;
    const int buffer = sys.workRam[kBufferFlag] & 1;
    for (const HdmaChannel& channel : kChannels) {
        const uint8_t bytes[] = {kModeTwoWrites, channel.destination, 0x00, channel.tableHigh[buffer], kTableBank};
        for (uint16_t i = 0; i < sizeof bytes; ++i) sys.write8(0, uint16_t(channel.base + i), bytes[i]);
    }
    return 0;
}

}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(C2, 4307, KMRD::titles::family4307::resetFlags)
KMRD_TITLE_VARIANT(C2, 4308, KMRD::titles::family4307::resetFlags)
KMRD_TITLE_VARIANT(C2, 4309, KMRD::titles::family4307::resetFlags)
KMRD_TITLE_VARIANT(9C, 4307, KMRD::titles::family4307::storeZeroAbsolute)
KMRD_TITLE_VARIANT(9C, 4308, KMRD::titles::family4307::storeZeroAbsolute)
KMRD_TITLE_VARIANT(9C, 4309, KMRD::titles::family4307::storeZeroAbsolute)
KMRD_TITLE_VARIANT(85, 4308, KMRD::titles::family4307::storeDirect)
KMRD_TITLE_VARIANT(80, 4308, KMRD::titles::family4307::branchAlways)

namespace KMRD::titles {

namespace family4307 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(C2, 4307), KMRD_VARIANT_ROW(C2, 4308), KMRD_VARIANT_ROW(C2, 4309), KMRD_VARIANT_ROW(9C, 4307),
    KMRD_VARIANT_ROW(9C, 4308), KMRD_VARIANT_ROW(9C, 4309), KMRD_VARIANT_ROW(85, 4308), KMRD_VARIANT_ROW(80, 4308),
};
constexpr TitleAddressRow kAddresses[] = {{4307, 4309, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4307

extern const TitleFamily kTitleFamily4307 = {family4307::registerFamily, family4307::kAddresses};

}  // namespace KMRD::titles
