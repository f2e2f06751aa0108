/*
 * Holds a fixed table that binds, for ranges of titles, each flash-hook slot to one field of
 * TitleHookState, and hands it out as a read-only span. A row covers titles first through last
 * inclusive. One title gets several rows, one per slot, and several ranges may point at the same
 * field: 4379 reuses 4209's timer, and 4388 reuses 4327's countdown and strength. The sample rows
 * bind the fields that publishFlashPictureSamples fills each frame. The variant keeps each field
 * at its own width.
 */
#include "emulator/titles/FlashHookBindings.h"

namespace KMRD::titles {

namespace {

using S = FlashHookSlot;
using T = TitleHookState;

// Rows of one title range; a title may have several. Title 4248's first counter and value and title
// 4263's signature words are written by no family, so they stay unbound and read zero.
constexpr FlashHookBinding kBindings[] = {
    {4196, 4196, S::Counter0, &T::t4196_fadeStep},
    {4196, 4196, S::Counter1, &T::t4196_longHold},
    {4196, 4196, S::Counter2, &T::t4196_shortHold},
    {4196, 4196, S::Counter3, &T::t4196_flashLevel},
    {4196, 4196, S::StateByte0, &T::t4196_flashOn},

    {4206, 4208, S::FlagWord, &T::t4206_flashCode},
    {4206, 4208, S::Counter0, &T::t4206_flashTimer},
    {4206, 4208, S::SecondWord, &T::t4206_holdFlag},
    {4209, 4210, S::Counter0, &T::t4209_flashTimer},
    {4379, 4379, S::Counter0, &T::t4209_flashTimer},

    {4243, 4243, S::FlagWord, &T::t4243_flashCountdown},
    {4243, 4243, S::Value0, &T::t4243_flashMode},
    {4248, 4248, S::Value1, &T::t4248_filterLevel},

    {4271, 4275, S::StateByte1, &T::t4271_flashScene},
    {4271, 4275, S::StateByte2, &T::t4271_flashHold},
    {4271, 4275, S::Counter0, &T::t4271_dimLevel},
    {4271, 4275, S::Counter1, &T::t4271_dimLatch},

    {4285, 4287, S::Flag, &T::t4285_flashSeen},
    {4342, 4342, S::Counter0, &T::t4342_flashTimer},

    {4316, 4318, S::Counter0, &T::t4316_longHold},
    {4316, 4318, S::Counter1, &T::t4316_flashHold},
    {4316, 4318, S::Counter2, &T::t4316_fadeStep},

    {4310, 4312, S::Counter0, &T::t4310_flashTimer},
    {4310, 4312, S::Value0, &T::t4310_flashLevel},
    {4347, 4348, S::Counter0, &T::t4347_flashCountdown},
    {4347, 4348, S::Value0, &T::t4347_flashStrength},
    {4353, 4353, S::Counter0, &T::t4353_flashCountdown},
    {4353, 4353, S::Value0, &T::t4353_flashLevel},
    {4354, 4358, S::Counter0, &T::t4354_flashCountdown},
    {4354, 4358, S::Value0, &T::t4354_flashStrength},
    {4363, 4365, S::Counter0, &T::t4363_flashCountdown},
    {4363, 4365, S::Value0, &T::t4363_flashRise},
    {4396, 4396, S::Counter0, &T::t4396_flashFrames},
    {4396, 4396, S::Value0, &T::t4396_flashLevel},

    {4327, 4328, S::FlagWord, &T::t4327_flashCountdown},
    {4327, 4328, S::Value0, &T::t4327_flashStrength},
    {4388, 4388, S::FlagWord, &T::t4327_flashCountdown},
    {4388, 4388, S::Value0, &T::t4327_flashStrength},
    {4397, 4397, S::FlagWord, &T::t4397_flashCount},
    {4397, 4397, S::Value0, &T::t4397_flashLevel},

    // Picture samples: the BG mode (5 and 6 are the hi-res modes), the mosaic size, BG1's scroll.
    {4139, 4139, S::StateByte0, &T::sampleBgMode},
    {4158, 4158, S::StateByte0, &T::sampleBgMode},
    {4245, 4247, S::StateByte0, &T::sampleBgMode},
    {4271, 4275, S::StateByte0, &T::sampleBgMode},
    {4290, 4291, S::StateByte0, &T::sampleBgMode},
    {4245, 4248, S::StateByte1, &T::sampleMosaicSize},
    {4316, 4318, S::StateByte1, &T::sampleMosaicSize},
    {4407, 4408, S::StateByte0, &T::sampleMosaicSize},
    {4139, 4139, S::MachineValue, &T::sampleBg1Scroll},
    {4158, 4158, S::MachineValue, &T::sampleBg1Scroll},
    {4175, 4175, S::ScrollWord0, &T::sampleBg1ScrollX},
    {4175, 4175, S::ScrollWord1, &T::sampleBg1ScrollY},
};

}  // namespace

// The span views the static array, which lives for the whole process, so callers may keep it. Rows
// come in table order, so a lookup for one title must check every row whose range holds it; for
// example, title 4273 matches the four 4271-4275 flash rows and the sampleBgMode row.
std::span<const FlashHookBinding> flashHookBindings() {
    return kBindings;
}

}  // namespace KMRD::titles
