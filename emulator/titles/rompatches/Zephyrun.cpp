// The two graphics-coprocessor shooters: the code half of their patches (the rows are in
// data/ZephyrunTitles.cpp), the end-of-game marker, the palette call-out, the coprocessor's budget
// per frame and the flash-filter gate that follows the game's state.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/video/flash/FlashFilterSet.h"

namespace KMRD {

namespace {

constexpr const char* kEndGameMarker = "Zephyrun-TheEnd.txt";

// Where the triplet records start in the ROM image.
constexpr uint32_t kTripletRecords = 0x85886;

// n / d rounded to the nearest integer, halves away from zero (d > 0).
int32_t roundedQuotient(int32_t n, int32_t d) {
    return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
}

// Work-RAM offsets the frame hook reads (bank $7E).
constexpr uint32_t kGamePointer = 0x00F9;
constexpr uint32_t kAt1B68 = 0x1B68;
constexpr uint32_t kAt1B76 = 0x1B76;
constexpr uint32_t kWordAt1BB5 = 0x1BB5;
constexpr uint32_t kAtD7F2 = 0xD7F2;
constexpr uint32_t kAtDB5B = 0xDB5B;

// Game routines after which the coprocessor needs the larger budget for a while.
constexpr uint32_t kHeavyRoutines[] = {0x44BD76, 0x44BD86, 0x44BE7C};
constexpr int32_t kHeavyHoldFrames = 10;
constexpr int32_t kHeavyBudget = 287;
constexpr int32_t kDefaultBudget = 216;
// The budget of the one scene ($1B68 = 4, $1B76 = 0x1C) by the value at $D7F2: 0, 1, other.
constexpr int32_t kSceneBudgets[] = {248, 231, 237};

// The routine whose pictures the filters must leave alone for a while.
constexpr uint32_t kFilterPauseRoutine = 0x44CC7D;
constexpr int32_t kFilterPauseFrames = 10;
constexpr float kHighThreshold = 90.0f;
constexpr float kNormalThreshold = 18.0f;

void setRedThreshold(FlashFilterSet& set, float threshold) {
    if (set.firstSmall != nullptr) set.firstSmall->redThreshold = threshold;
    if (set.secondSmall != nullptr) set.secondSmall->redThreshold = threshold;
    if (set.large != nullptr) set.large->redThreshold = threshold;
}

// The base configuration with the class's border rows and filter choice.
bool configureWith(FlashFilterSet& set, const int32_t rect[4], uint32_t mode, int32_t border, int32_t selector) {
    if (!set.Configure(rect[2], rect[3], rect[2], border)) return false;
    set.selector = selector;
    set.SetMode(mode);
    return true;
}

// (c0, c1, c2) becomes (c0 x 0.3, c1, c2 x 0.5), c2 moved up by 7 first for a triplet on the axis
// below the origin.
void rewriteTriplet(uint8_t* triplet) {
    const int32_t c0 = int8_t(triplet[0]);
    const int32_t c1 = int8_t(triplet[1]);
    const int32_t c2 = int8_t(triplet[2]);
    const bool belowOrigin = c0 == 0 && c1 == 0 && c2 <= 0;
    triplet[0] = uint8_t(int8_t(roundedQuotient(3 * c0, 10)));
    triplet[2] = uint8_t(int8_t(roundedQuotient(belowOrigin ? c2 + 14 : c2, 2)));
}

}  // namespace

bool RomPatches_Zephyrun::ConfigureFlashFilter(FlashFilterSet& set, const int32_t rect[4], uint32_t mode) {
    return configureWith(set, rect, mode, 16, 0);
}

void RomPatches_Zephyrun::SetEndGameCallOut(RomPatches&) {
    g_kmrdEmu.SetWriteCallback(HostCustomCallback_TRVA_NotifyEndGame, nullptr);
}

void RomPatches_Zephyrun::HostCustomCallback_TRVA_NotifyEndGame(void*, int32_t) {
    if (fileWritten || rollbackMode() == kRollbackReplay) return;
    // Tried once: a marker that cannot be written is not retried every time the game ends.
    fileWritten = true;
    const std::string path = makeOutputPath(kEndGameMarker);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        logMessage("Couldn't write %s\n", path.c_str());
        return;
    }
    std::fputc('1', file);
    if (std::fclose(file) != 0) logMessage("Couldn't write %s\n", path.c_str());
}

// Records from the start: 0x1C n and n two-byte items; 0x04 or 0x38 n and n triplets (c0, c1, c2) of
// signed bytes, rewritten in place; 0x20 and two bytes; 0x0C ends; any other byte stands alone. A
// stream that runs off the image, or a record that would, refuses the image.
void RomPatches_Zephyrun2::RewriteTriplets(RomPatches& patches) {
    const std::span<uint8_t> rom = patches.image;
    uint64_t at = kTripletRecords;
    while (at < rom.size() && rom[at] != 0x0C) {
        const uint8_t kind = rom[at];
        if (kind == 0x20) {
            at += 3;
        } else if (kind != 0x1C && kind != 0x04 && kind != 0x38) {
            at += 1;
        } else if (at + 1 >= rom.size()) {
            break;
        } else if (kind == 0x1C) {
            at += 2 + 2 * uint64_t(rom[at + 1]);
        } else {
            const uint64_t end = at + 2 + 3 * uint64_t(rom[at + 1]);
            if (end > rom.size()) break;
            for (uint64_t triplet = at + 2; triplet < end; triplet += 3) rewriteTriplet(rom.data() + triplet);
            at = end;
        }
    }
    if (at >= rom.size() || rom[at] != 0x0C) patches.AbortPatch();
}

void RomPatches_Zephyrun2::SetPaletteCallOut(RomPatches& patches) {
    g_kmrdEmu.SetWriteCallback(OnAfterDecompressPaletteData, &patches);
}

// Outside a guarded application a mismatch only skips the write: the colours replace exactly the
// expected ones or nothing.
void RomPatches_Zephyrun2::OnAfterDecompressPaletteData(void* context, int32_t) {
    System* sys = KMRDEmuCore::s_system;
    if (context == nullptr || sys == nullptr || sys->cartridgeRam == nullptr) return;
    auto& patches = *static_cast<RomPatches_Zephyrun2*>(context);
    const std::span<uint8_t> ram(sys->cartridgeRam, sys->cartridgeRamSize);
    patches.PatchBytes(ram, kPaletteOffset & sys->cartridgeRamMask, kPaletteBytes, velmoor_palette,
                       velmoorPaletteReplacement);
}

uint64_t RomPatches_Zephyrun2::packGateSample(const GateSample& sample) {
    return uint64_t(sample.at1B68) | uint64_t(sample.at1B76) << 8 | uint64_t(sample.wordAt1BB5) << 16 |
           uint64_t(sample.atDB5B) << 32 | uint64_t(sample.gamePointer & 0xFFFFFF) << 40;
}

RomPatches_Zephyrun2::GateSample RomPatches_Zephyrun2::unpackGateSample(uint64_t packed) {
    return {uint8_t(packed), uint8_t(packed >> 8), uint16_t(packed >> 16), uint8_t(packed >> 32),
            uint32_t(packed >> 40)};
}

void RomPatches_Zephyrun2::OnFrameStart() {
    const System* sys = KMRDEmuCore::s_system;
    if (sys == nullptr) return;
    const uint8_t* ram = sys->workRam;
    gamePointer = ram[kGamePointer] | ram[kGamePointer + 1] << 8 | ram[kGamePointer + 2] << 16;
    const uint8_t at1B68 = ram[kAt1B68];
    const uint8_t at1B76 = ram[kAt1B76];

    int32_t budget = kDefaultBudget;
    if (at1B68 == 4 && at1B76 == 0x1C) {
        budget = kSceneBudgets[ram[kAtD7F2] < 2 ? ram[kAtD7F2] : 2];
    } else if (std::find(std::begin(kHeavyRoutines), std::end(kHeavyRoutines), gamePointer) !=
               std::end(kHeavyRoutines)) {
        holdFrames = kHeavyHoldFrames;
        budget = kHeavyBudget;
    } else if (holdFrames > 0) {
        --holdFrames;
        budget = kHeavyBudget;
    }
    g_rzp.budget = budget;
    cycleBudget = budget;

    const uint16_t wordAt1BB5 = uint16_t(ram[kWordAt1BB5] | ram[kWordAt1BB5 + 1] << 8);
    gateSample.store(packGateSample({at1B68, at1B76, wordAt1BB5, ram[kAtDB5B], gamePointer}),
                     std::memory_order_release);
}

bool RomPatches_Zephyrun2::ConfigureFlashFilter(FlashFilterSet& set, const int32_t rect[4], uint32_t mode) {
    return configureWith(set, rect, mode, 14, 2);
}

bool RomPatches_Zephyrun2::IsFlashFilterActive(FlashFilterSet& set) {
    const GateSample sample = unpackGateSample(gateSample.load(std::memory_order_acquire));
    if (sample.at1B68 == 4 && sample.at1B76 == 4) return false;
    if (sample.gamePointer == kFilterPauseRoutine) {
        SetFlashFilterCountdown(kFilterPauseFrames);
        return false;
    }
    const bool high = sample.at1B68 == 1 && (sample.wordAt1BB5 == 2 || (sample.wordAt1BB5 >= 6 &&
                                                                         sample.wordAt1BB5 <= 9 && sample.atDB5B == 3));
    highThreshold = high ? 1 : 0;
    setRedThreshold(set, high ? kHighThreshold : kNormalThreshold);
    return RomPatches::IsFlashFilterActive(set);
}

}  // namespace KMRD
