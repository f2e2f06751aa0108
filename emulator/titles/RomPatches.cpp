#include "emulator/titles/RomPatches.h"

#include <cstring>

namespace KMRD {

RomPatches* g_romPatches = nullptr;

namespace {

// Thrown by AbortPatch and caught only by ApplyGuarded: unwinding keeps the patch routines free of
// result checks after every comparison.
struct PatchMismatch {};

constexpr int32_t kPatchMismatch = 80;

// One object per process at a time; a new load replaces it.
std::unique_ptr<RomPatches>& ownedObject() {
    static std::unique_ptr<RomPatches> object;
    return object;
}

std::unique_ptr<RomPatches> makeForTitle(uint32_t title, int32_t flashFilterOption) {
    switch (title) {
    case 4139:
        return std::make_unique<RomPatches_Quillomar>(title, flashFilterOption);
    case 4255:
    case 4256:
    case 4257:
        return std::make_unique<RomPatches_Plumbolo>(title, flashFilterOption);
    case 4667:
    case 4674:
        return std::make_unique<RomPatches_Zephyrun>(title, flashFilterOption);
    case 4668:
    case 4677:
        return std::make_unique<RomPatches_Zephyrun2>(title, flashFilterOption);
    default:
        return std::make_unique<RomPatches_NotYetSplitByGameAndCategory>(title, flashFilterOption);
    }
}

}  // namespace

// The flash-filter patches serve filter modes 2-5 and the per-title choice 100; -fp 0 and 1 get only
// the other set.
RomPatches::RomPatches(uint32_t title_, int32_t flashFilterOption)
    : patchSets(flashFilterOption >= 2 ? kOtherSet | kTarzicSet : kOtherSet), title(title_) {}

void RomPatches::RomOverwrite(uint8_t* rom, uint32_t size) {
    if (patchSets & kOtherSet) RomOverwriteForOther(rom, size);
    if (patchSets & kTarzicSet) RomOverwriteForTarzic(rom, size);
}

bool RomPatches::IsFlashFilterActive() {
    int32_t frames = countdown.load(std::memory_order_seq_cst);
    while (frames > 0) {
        if (countdown.compare_exchange_weak(frames, frames - 1, std::memory_order_seq_cst)) return false;
    }
    return true;
}

int32_t RomPatches::ApplyGuarded(uint8_t* rom, uint32_t size) {
    applying = 1;
    try {
        RomOverwrite(rom, size);
    } catch (const PatchMismatch&) {
        applying = 0;
        return kPatchMismatch;
    }
    applying = 0;
    return 0;
}

void RomPatches::PatchBytes(uint8_t* destination, uint32_t length, const uint8_t* expected,
                            const uint8_t* replacement) {
    if (std::memcmp(destination, expected, length) != 0) {
        AbortPatch();
        return;
    }
    std::memcpy(destination, replacement, length);
}

void RomPatches::AbortPatch() {
    if (applying) throw PatchMismatch{};
}

RomPatches& createRomPatches(uint32_t title, int32_t flashFilterOption) {
    std::unique_ptr<RomPatches>& owned = ownedObject();
    std::unique_ptr<RomPatches> object = makeForTitle(title, flashFilterOption);
    g_romPatches = object.get();
    owned = std::move(object);
    return *g_romPatches;
}

}  // namespace KMRD
