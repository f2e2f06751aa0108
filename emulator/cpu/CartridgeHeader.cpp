// parseCartridgeHeader: checks the internal header, fixes the per-title timing settings and the
// cartridge-RAM size, and builds the page tables. A refused image changes nothing.

#include <cstring>

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

constexpr uint32_t kMinimumImage = 65536;
// The remainder of the length over 8 KiB is taken as a copier header: a length of 0x100200 gives
// 0x200, so the image starts at image+0x200 and is 0x100000 bytes long.
constexpr uint32_t kCopierHeaderUnit = 8192;
constexpr int32_t kDefaultRefreshCost = 12032;
constexpr int32_t kDefaultHOffset = 22528;
constexpr int32_t kRefreshBase = 137216;
constexpr int32_t kHblankBase = 262144;
constexpr uint32_t kDefaultSoundTimerRate = 21992727;

// Per-title refresh cost and H offset; 0 and -1 keep the defaults.
struct TitleTiming {
    uint16_t first, last;
    int32_t refreshCost;
    // An hOffset of 0 is applied, unlike a refreshCost of 0.
    int32_t hOffset;
};

// Ranges are inclusive, and every matching entry is applied in order, so a later match would
// override an earlier one.
constexpr TitleTiming kTitleTimings[] = {
    {4098, 4098, 10240, -1}, {4200, 4202, 10240, -1}, {4206, 4208, 10240, -1}, {4239, 4239, 10240, -1},
    {4255, 4257, 10240, -1}, {4261, 4261, 10240, -1}, {4338, 4339, 10240, -1}, {4341, 4341, 10240, -1},
    {4343, 4343, 10240, -1}, {4110, 4110, 13312, -1}, {4112, 4112, 13312, -1}, {4111, 4111, 14848, -1},
    {4127, 4127, 16384, -1}, {4177, 4177, 11520, -1}, {4301, 4303, 11520, -1}, {4223, 4224, 0, 7168},
    {4230, 4230, 0, 2048},   {4232, 4233, 0, 2048},   {4231, 4231, 0, 3072},   {4271, 4275, 6144, -1},
    {4276, 4276, 13824, -1}, {4354, 4358, 9728, -1},  {4381, 4381, 8704, -1},  {4667, 4670, 10240, 0},
    {4674, 4677, 10240, 0},
};

// The same title ranges as the last two timing entries.
bool isGraphicsCoprocessorTitle(uint16_t title) {
    return (title >= 4667 && title <= 4670) || (title >= 4674 && title <= 4677);
}

bool isGraphicsType(uint8_t type) { return type == 0x13 || type == 0x14 || type == 0x15 || type == 0x1A; }
bool isChipType(uint8_t type) { return type <= 5 || type == 0x35 || type == 0x43 || type == 0x45 || type == 0xF3; }

uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

// Returns 1 when the image is accepted and 0 when it is refused. Every refusal comes before the
// first member write (romImage).
int System::parseCartridgeHeader(uint8_t* image, uint32_t length) {
    if (!image || length < kMinimumImage) return 0;
    const uint32_t copierHeader = length % kCopierHeaderUnit;
    uint8_t* rom = image + copierHeader;
    const uint32_t size = length - copierHeader;

    const uint8_t mapping = s_load.mappingKind;
    if (mapping != 20 && mapping != 21 && mapping != 25) return 0;
    // Mapping 21 or 25 is high. Mapping 20 is high only with chipKind5, which also moves the
    // header to $7FB0 for any mapping.
    const bool high = mapping != 20 || s_load.chipKind5;
    const uint8_t* header = rom + ((mapping == 20 || s_load.chipKind5) ? 0x7FB0 : 0xFFB0);

    // The description, as the header gives it ($xFB0 is header[0]).
    CartridgeDescription description{};
    description.highMapping = high ? 1 : 0;
    description.mapByte = header[0x25];
    description.typeByte = header[0x26];
    description.romSizeByte = header[0x27];
    description.ramSizeByte = header[0x28];
    description.regionByte = header[0x29];
    description.checksum = word(header + 0x2E);
    description.checksumComplement = word(header + 0x2C);
    std::memcpy(description.gameCode, header + 0x02, 4);
    const uint8_t makerByte = header[0x2A];
    // When the maker byte is $33, the two bytes at header[0] are copied instead.
    std::memcpy(description.makerCode, makerByte == 0x33 ? header : header + 0x2A, 2);
    std::memcpy(description.title, header + 0x10, 22);

    // Header checks.
    const uint8_t type = description.typeByte;
    const uint8_t romSizeByte = description.romSizeByte;
    uint8_t ramSizeByte = description.ramSizeByte;
    if (isGraphicsType(type)) {
        // Graphics types skip the chip range checks. The RAM size comes from header[0x0D] when the
        // maker byte is $33, else it is 5; it is still bounded by the > 8 test below.
        ramSizeByte = makerByte == 0x33 ? header[0x0D] : 5;
    } else if (isChipType(type)) {
        if (s_load.acceleratorFitted) {
            const bool typeOk = description.mapByte == 0x23 ? (type == 0x34 || type == 0x35) : type <= 5;
            if (!typeOk || romSizeByte < 8 || romSizeByte > 13 || ramSizeByte > 8) return 0;
        } else {
            // Without the accelerator, types above 5 need coprocessor7F40Fitted or chipKind3.
            if (type > 5 && !s_load.coprocessor7F40Fitted && !s_load.chipKind3) return 0;
            if (romSizeByte < 8 || romSizeByte > 13 || ramSizeByte > 5) return 0;
        }
    } else {
        return 0;
    }
    const uint8_t region = description.regionByte;
    // Accepts 0-13 and $30.
    if (region > 13 && region != 0x30) return 0;
    // Stores the derived size, so graphics types keep the substituted value.
    description.ramSizeByte = ramSizeByte;

    // The cartridge-RAM buffer holds 256 KiB (1024 << 8); a larger declared size could not be served.
    if (ramSizeByte > 8) return 0;
    // A byte of 3 gives 8192 bytes and a byte of 8 gives 262144; 0 means no RAM.
    const uint32_t ramSize = ramSizeByte ? 1024u << ramSizeByte : 0;

    // The map builder, first match; the two plain builders need the command coprocessor for types 3 and 5.
    enum class Builder { ChipKind5, Accelerator, ChipKind3, Banks64K, Banks32K } builder;
    // First match in this order.
    if (s_load.chipKind5) builder = Builder::ChipKind5;
    else if (s_load.acceleratorFitted) builder = Builder::Accelerator;
    else if (s_load.chipKind3) builder = Builder::ChipKind3;
    else if (high) builder = Builder::Banks64K;
    else builder = Builder::Banks32K;
    if ((builder == Builder::Banks64K || builder == Builder::Banks32K) && (type == 3 || type == 5) &&
        !s_load.commandCoprocessorFitted)
        return 0;

    // Accepted: record the cartridge and the settings.
    romImage = rom;
    romSize = size;
    cartridge = description;

    const uint16_t title = s_load.titleNumber;
    int32_t refreshCost = kDefaultRefreshCost;
    int32_t hOffset = kDefaultHOffset;
    for (const TitleTiming& timing : kTitleTimings) {
        if (title < timing.first || title > timing.last) continue;
        if (timing.refreshCost) refreshCost = timing.refreshCost;
        if (timing.hOffset >= 0) hOffset = timing.hOffset;
    }
    s_refreshCost = refreshCost;
    s_hOffset = hOffset;
    // With the default hOffset 22528: refresh at 137216-22528 = 114688 and hblank at 262144-22528
    // = 239616.
    s_refreshPosition = kRefreshBase - hOffset;
    s_hblankPosition = kHblankBase - hOffset;
    // A fixed value that ignores hOffset.
    if (title == 4223 || title == 4224) s_hblankPosition = 254976;
    // In this function, only these titles set s_lineLength and the sound cycle cost.
    if (isGraphicsCoprocessorTitle(title)) {
        s_hblankPosition = 280576;
        s_lineLength = 349184;
        SoundCPU::s_cycleCost = 4656;
    }
    // Set on every accepted parse, so the previous title's rate does not carry over.
    SoundCPU::s_timerRate = title == 4499 ? 21477273u : kDefaultSoundTimerRate;

    // Region bytes 2-10 give 239 visible lines of 312; any other region gives 224 of 262.
    const bool pal = region >= 2 && region <= 10;
    s_visibleLines = pal ? 239 : 224;
    s_linesPerFrame = pal ? 312 : 262;
    s_palFlag = pal ? 1 : 0;

    cartridgeRamSize = ramSize;
    // Size minus 1 works as a mask because the size is a power of two. A mask of 0 marks no RAM,
    // which writeSpecial uses to drop writes.
    cartridgeRamMask = ramSize ? ramSize - 1 : 0;
    if (s_load.acceleratorFitted) {
        kx1.bwramSize = cartridgeRamSize;
        kx1.bwramMask = cartridgeRamMask;
    }

    // The map is built last, after the RAM size, the mask and the accelerator copies are set.
    switch (builder) {
        case Builder::ChipKind5: buildMemoryMapChipKind5(); break;
        case Builder::Accelerator: buildMemoryMapAccelerator(); break;
        case Builder::ChipKind3: buildMemoryMapChipKind3(); break;
        case Builder::Banks64K: buildMemoryMap64K(); break;
        case Builder::Banks32K: buildMemoryMap(); break;
    }
    return 1;
}

}  // namespace KMRD
