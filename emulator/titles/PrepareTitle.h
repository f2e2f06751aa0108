#pragma once
// What a load does for the per-title code before the first power-on: the families register their
// variants and steps (once per process; power-on installs from the registry), the picture unit's
// colour hook is installed, and the loaded title's hook addresses are stored.

#include <cstdint>
#include <span>

namespace KMRD::titles {

struct TitleFamily;

// Called by every load right after the title settings, before the first power-on.
void prepareTitle(uint16_t title);

// Runs the address setter of each row whose titles hold `title`; a title no row names touches
// nothing.
void storeTitleHookAddresses(uint16_t title);

// The families of TitleFamilies.inc.
std::span<const TitleFamily* const> builtInTitleFamilies();

// Tests: the families that prepareTitle walks from now on. The registry is emptied, so the next
// prepareTitle registers these families.
void useTitleFamilies(std::span<const TitleFamily* const> families);

}  // namespace KMRD::titles
