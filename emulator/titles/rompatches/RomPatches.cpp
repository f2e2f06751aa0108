#include "emulator/titles/rompatches/RomPatches.h"

#include <memory>

#include "emulator/accelerator/KX1.h"
#include "emulator/titles/rompatches/TitlePatchTable.h"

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

void RomPatches::RomOverwriteForTarzic(uint8_t*, uint32_t) {
    ApplySteps(kTarzicSet);
}

void RomPatches::RomOverwriteForOther(uint8_t*, uint32_t) {
    ApplySteps(kOtherSet);
}

void RomPatches::RomOverwrite(uint8_t* rom, uint32_t size) {
    if (patchSets & kOtherSet) RomOverwriteForOther(rom, size);
    if (patchSets & kTarzicSet) RomOverwriteForTarzic(rom, size);
}

void RomPatches_NotYetSplitByGameAndCategory::RomOverwrite(uint8_t*, uint32_t) {
    ApplySteps(patchSets);
}

void RomPatches::ApplySteps(uint8_t sets) {
    for (const PatchStep& step : patchStepsOf(title)) {
        if ((step.set & sets) == 0) continue;
        Apply(step.operations);
        if (step.compute != nullptr) step.compute(*this);
    }
}

int32_t RomPatches::ApplyGuarded(uint8_t* rom, uint32_t size) {
    image = rom != nullptr ? std::span<uint8_t>(rom, size) : std::span<uint8_t>();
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

void RomPatches::AbortPatch() {
    if (applying) throw PatchMismatch{};
}

RomPatches& createRomPatches(uint32_t title, int32_t flashFilterOption) {
    std::unique_ptr<RomPatches>& owned = ownedObject();
    std::unique_ptr<RomPatches> object = makeForTitle(title, flashFilterOption);
    g_romPatches = object.get();
    // The display leaves the old object before it is destroyed.
    setFlashFilterPatches(g_romPatches);
    // The accelerator's BRK traps of titles 4255 and 4256 pause the filters through it.
    KX1::s_flashFilterCountdownHook = [](int32_t frames) {
        if (g_romPatches != nullptr) g_romPatches->SetFlashFilterCountdown(frames);
    };
    owned = std::move(object);
    return *g_romPatches;
}

}  // namespace KMRD
