#pragma once
// Family 4397 (title 4397): scenes known by colour-RAM signatures and code addresses last while a
// timer counted down by one game routine runs; meanwhile stored colours are replaced, a palette is
// pulled toward mid-grey, a pointer state machine is patched, a work-RAM block filled and the flash
// filter switched on.

#include <array>
#include <cstdint>
#include <span>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

// A colour-RAM signature entry: colour `index` must hold `value`.
struct SignatureColour {
    uint8_t index;
    uint16_t value;
};

// Game data of ours (emulator/titles/data/). Signatures by their use: the two of the flash load (57
// indices in 33-92, 35 in 33-79), the scene start of 2454 (75 in 33-127), the grey palette (23 in
// 54-102) and the scene start of 4166 (39 in 65-122).
extern const std::array<SignatureColour, 57> family4397FlashSignatureA;
extern const std::array<SignatureColour, 35> family4397FlashSignatureB;
extern const std::array<SignatureColour, 75> family4397Scene2454Signature;
extern const std::array<SignatureColour, 23> family4397GreySignature;
extern const std::array<SignatureColour, 39> family4397Scene4166Signature;
// The six colours the picture unit puts at 113-118 of a full palette while scene 4166's override is on.
extern const std::array<uint16_t, 6> family4397OverrideColours;

// Whether every listed colour of the raw colour-RAM copy holds its value.
bool signatureMatches(const System& sys, std::span<const SignatureColour> signature);

}  // namespace KMRD::titles
