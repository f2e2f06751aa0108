// The per-title part of a load: family registration once per process, the picture unit's colour hook
// and the title's hook addresses at every load.

#include "emulator/titles/PrepareTitle.h"

#include "emulator/cpu/TitleTable.h"
#include "emulator/ppu/CgramHooks.h"
#include "emulator/titles/ColourRamDimming.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

#define KMRD_TITLE_FAMILY(first) extern const TitleFamily kTitleFamily##first;
#include "emulator/titles/TitleFamilies.inc"
#undef KMRD_TITLE_FAMILY

namespace {

// The list ends in a null entry, so it is never empty.
#define KMRD_TITLE_FAMILY(first) &kTitleFamily##first,
const TitleFamily* const kBuiltInFamilies[] = {
#include "emulator/titles/TitleFamilies.inc"
    nullptr};
#undef KMRD_TITLE_FAMILY

std::span<const TitleFamily* const> g_families{kBuiltInFamilies, std::size(kBuiltInFamilies) - 1};
bool g_registered = false;

}  // namespace

std::span<const TitleFamily* const> builtInTitleFamilies() {
    return {kBuiltInFamilies, std::size(kBuiltInFamilies) - 1};
}

void useTitleFamilies(std::span<const TitleFamily* const> families) {
    clearTitleRegistry();
    g_families = families;
    g_registered = false;
}

void storeTitleHookAddresses(uint16_t title) {
    for (const TitleFamily* family : g_families)
        for (const TitleAddressRow& row : family->addresses)
            if (title >= row.firstTitle && title <= row.lastTitle) row.store(title);
}

void prepareTitle(uint16_t title) {
    if (!g_registered) {
        g_registered = true;
        for (const TitleFamily* family : g_families)
            if (family->registerHandlers) family->registerHandlers();
    }
    // The picture unit calls it for the two titles it serves only.
    KMRD::dimCgramOnPattern = dimCgramOnPattern;
    storeTitleHookAddresses(title);
}

}  // namespace KMRD::titles
