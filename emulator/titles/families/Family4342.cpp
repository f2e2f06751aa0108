// Family 4342 (one title, 24-bit triggers). File-local names live in the family's namespace: the
// sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4342.h"

#include <algorithm>
#include <span>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles::family4342 {

constexpr uint32_t kArmLoad = 0xC3CF4A, kFixedColourStore = 0xC3049D;
constexpr uint32_t kBackdropStore = 0xFF95CB, kBackdropAnd = 0xFF94F4, kBackdropDone = 0xFF9508;
constexpr uint32_t kClampCall = 0xEA8C7F, kResetSei = 0x00FF00, kReworkReturn = 0xFF7B6D;
constexpr uint32_t kLongFilterLoad = 0xFF7C9B, kColourSetLoad = 0xFF7EB0, kRomColoursLoad = 0xFF8099;
constexpr uint32_t kRomColours = 0xFFD8CD;

constexpr uint16_t kArmX = 0x9C5B, kDisarmX = 0x9C65;
constexpr int32_t kArmedRewrites = 4, kMostRewrites = 9;
constexpr int32_t kLongFilterFrames = 480;
constexpr uint16_t kBackdrop = 0x18D2;
constexpr uint8_t kMostLevel = 8;

// Colours 1-8, low byte first, as a block write takes them.
constexpr std::array<uint8_t, 16> kColourSet = {0xDE, 0x7B, 0xDD, 0x7B, 0xBD, 0x7B, 0xBD, 0x77,
                                                0xBC, 0x77, 0x9C, 0x77, 0x9B, 0x77, 0x9B, 0x77};

constexpr size_t kRecords = 64, kRecordBytes = 4, kWordInRecord = 2;
constexpr double kRedWeight = 0.298912, kGreenWeight = 0.586611, kBlueWeight = 0.114478;
constexpr double kTargetLuminance = 11.0, kCompression = 102.0 / 256.0;

void setAccumulatorLow(CPU& cpu, uint8_t value) { cpu.a = uint16_t((cpu.a & 0xFF00) | value); }

void writeColourPort(System& sys, uint8_t byte) { KPPU::writeIO(sys.ppu, 0x2122, byte); }

// The component c of a colour of luminance `lum` scaled to the luminance f, rounded as the game does.
int compressedComponent(int c, double weight, double lum, double f) {
    return std::clamp(int(c * weight / lum * f / weight + 0.499999), 0, 31);
}

uint16_t compressColour(uint16_t c) {
    const int r = colour::red(c), g = colour::green(c), b = colour::blue(c);
    const double lum = kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
    if (lum == 0.0) return 0;
    const double f = lum + (kTargetLuminance - lum) * kCompression;
    return colour::make(compressedComponent(r, kRedWeight, lum, f), compressedComponent(g, kGreenWeight, lum, f),
                        compressedComponent(b, kBlueWeight, lum, f));
}

// Every record word rewritten by `change`.
template <typename Change>
void changeRecordWords(uint8_t* block, Change change) {
    for (size_t record = 0; record < kRecords; ++record) {
        uint8_t* word = block + record * kRecordBytes + kWordInRecord;
        const uint16_t changed = change(uint16_t(word[0] | word[1] << 8));
        word[0] = uint8_t(changed);
        word[1] = uint8_t(changed >> 8);
    }
}

// A word indexes the table; one at or beyond the table's end has no entry and is kept.
void translateRecordWords(uint8_t* block, std::span<const uint16_t> table) {
    changeRecordWords(block, [table](uint16_t w) { return w < table.size() ? table[w] : w; });
}

bool blockMatches(const uint8_t* block, const std::array<uint8_t, kRecordBlockBytes4342>& reference) {
    return std::equal(reference.begin(), reference.end(), block);
}

// Each reference the block matches, in turn, against the block as the previous ones left it.
void reworkRecords(System& sys) {
    uint8_t* block = sys.workRam + kRecordBlock4342;
    if (blockMatches(block, family4342References[0])) translateRecordWords(block, family4342FirstTable);
    if (blockMatches(block, family4342References[1])) translateRecordWords(block, family4342SecondTable);
    if (blockMatches(block, family4342References[2])) changeRecordWords(block, compressColour);
}

// The 16 colour bytes at colour 1 on, as one block write.
void writeColoursFromOne(System& sys, std::span<const uint8_t, 16> bytes) {
    setColourAddress(sys.ppu, 1);
    writeColourBlock(sys.ppu, bytes);
}

// The ROM colours are the game's own; without host bytes there (another image) only the colour
// address is set.
void writeRomColours(System& sys) {
    setColourAddress(sys.ppu, 1);
    const uint8_t* first = sys.hostPointer(uint8_t(kRomColours >> 16), uint16_t(kRomColours));
    const uint8_t* last = sys.hostPointer(uint8_t(kRomColours >> 16), uint16_t(kRomColours + 15));
    if (first == nullptr || last != first + 15) return;
    writeColourBlock(sys.ppu, std::span<const uint8_t, 16>(first, 16));
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutine(CPU& cpu) {
    if (at24(cpu, kClampCall) && (cpu.a & 0xFF) > kMostLevel) setAccumulatorLow(cpu, kMostLevel);
    defaultBody<0x20>(cpu);
}

// The backdrop's colour written instead of the game's AND and what follows it; nothing more is
// fetched or charged.
template <unsigned Title>
KMRD_VARIANT_BODY andImmediate(CPU& cpu) {
    if (at24(cpu, kBackdropAnd)) {
        const uint16_t colour = (cpu.a & 0x10) == 0 ? kBackdrop : 0;
        writeColourPort(cpu.system(), uint8_t(colour));
        writeColourPort(cpu.system(), uint8_t(colour >> 8));
        cpu.programCounter = kBackdropDone;
        return;
    }
    defaultBody<0x29>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnLong(CPU& cpu) {
    if (at24(cpu, kReworkReturn)) reworkRecords(cpu.system());
    defaultBody<0x6B>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    if (at24(cpu, kResetSei)) hookStore(cpu.system().titleHooks.t4342_flashTimer, 0);
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeLong(CPU& cpu) {
    System& sys = cpu.system();
    TitleHookState& hooks = sys.titleHooks;
    if (at24(cpu, kFixedColourStore) && hooks.t4342_coldataArmed != 0 && hooks.t4342_coldataCount != 0) {
        // A count read back above the most is cut at once.
        hooks.t4342_coldataCount = std::clamp(hooks.t4342_coldataCount - 1, 0, kMostRewrites);
        KPPU::writeIO(sys.ppu, 0x2132, 0x83);  // blue, intensity 3
        KPPU::writeIO(sys.ppu, 0x2132, 0x43);  // green, intensity 3
        setAccumulatorLow(cpu, 0x29);
    } else if (at24(cpu, kBackdropStore)) {
        // The game's store gives the colour its high byte.
        writeColourPort(sys, 0);
        sys.ppu.nCgramAddr = 0;
        const bool black = rawColour(sys.ppu, 0) == 0;
        writeColourPort(sys, black ? 0x00 : uint8_t(kBackdrop));
        setAccumulatorLow(cpu, black ? 0x00 : uint8_t(kBackdrop >> 8));
    }
    defaultBody<0x8F>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    System& sys = cpu.system();
    if (at24(cpu, kLongFilterLoad)) {
        hookStore(sys.titleHooks.t4342_flashTimer, kLongFilterFrames);
    } else if (at24(cpu, kColourSetLoad)) {
        writeColoursFromOne(sys, kColourSet);
    } else if (at24(cpu, kRomColoursLoad)) {
        hookStore(sys.titleHooks.t4342_flashTimer, 0);
        writeRomColours(sys);
    }
    defaultBody<0xA9>(cpu);
}

// Registered for the title's handler set; it acts as the default everywhere.
template <unsigned Title>
KMRD_VARIANT_BODY loadAbsolute(CPU& cpu) {
    defaultBody<0xAD>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadLongIndexed(CPU& cpu) {
    if (at24(cpu, kArmLoad)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        if (cpu.x == kArmX) {
            hooks.t4342_coldataArmed = 1;
            hooks.t4342_coldataCount = kArmedRewrites;
        } else if (cpu.x == kDisarmX) {
            hooks.t4342_coldataArmed = hooks.t4342_coldataCount = 0;
        }
    }
    defaultBody<0xBF>(cpu);
}

}  // namespace KMRD::titles::family4342

KMRD_TITLE_VARIANT(20, 4342, KMRD::titles::family4342::jumpToSubroutine)
KMRD_TITLE_VARIANT(29, 4342, KMRD::titles::family4342::andImmediate)
KMRD_TITLE_VARIANT(6B, 4342, KMRD::titles::family4342::returnLong)
KMRD_TITLE_VARIANT(78, 4342, KMRD::titles::family4342::setInterruptDisable)
KMRD_TITLE_VARIANT(8F, 4342, KMRD::titles::family4342::storeLong)
KMRD_TITLE_VARIANT(A9, 4342, KMRD::titles::family4342::loadImmediate)
KMRD_TITLE_VARIANT(AD, 4342, KMRD::titles::family4342::loadAbsolute)
KMRD_TITLE_VARIANT(BF, 4342, KMRD::titles::family4342::loadLongIndexed)

namespace KMRD::titles {

namespace family4342 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(20, 4342), KMRD_VARIANT_ROW(29, 4342), KMRD_VARIANT_ROW(6B, 4342), KMRD_VARIANT_ROW(78, 4342),
    KMRD_VARIANT_ROW(8F, 4342), KMRD_VARIANT_ROW(A9, 4342), KMRD_VARIANT_ROW(AD, 4342), KMRD_VARIANT_ROW(BF, 4342),
};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4342

extern const TitleFamily kTitleFamily4342 = {family4342::registerFamily, {}};

}  // namespace KMRD::titles
