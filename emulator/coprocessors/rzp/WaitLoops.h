#pragma once
// The main CPU's known polling loops on the coprocessor's status register: their shapes (the
// descriptors) and where each title runs them. The status read recognises a loop by the title and
// the program counter during the access (past the operand); the frame runner then passes over the
// loop by its charges instead of executing it. A descriptor is named by its index (1-4, 0 none) so
// that a restored state can only ever name one of these.

#include <array>
#include <cstdint>

namespace KMRD {

struct WaitLoopDescriptor {
    int32_t baseOffset;  // from the program counter of the recognised read to the loop's base
    uint32_t count;      // loop instructions, 2-4
    std::array<uint16_t, 4> offsets;  // of each instruction from the base
    std::array<int32_t, 4> charges;   // cycle units of each instruction
    int32_t total;                    // one iteration
};

inline constexpr uint32_t kWaitLoopNone = 0;
inline constexpr uint32_t kWaitLoopDescriptorCount = 4;

// Index i names kWaitLoopDescriptors[i - 1]. A: LDA abs, AND #imm, BNE (8-bit A); B: BRA +0 before
// the same; C and D: LDA abs (16-bit A), BPL, at two distances from the base.
inline constexpr std::array<WaitLoopDescriptor, kWaitLoopDescriptorCount> kWaitLoopDescriptors{{
    {-3, 3, {0, 3, 5, 0}, {7680, 4096, 5632, 0}, 17408},
    {-5, 4, {0, 2, 5, 7}, {5632, 7680, 4096, 5632}, 23040},
    {-6, 2, {3, 6, 0, 0}, {9216, 5632, 0, 0}, 14848},
    {-7, 2, {4, 7, 0, 0}, {9216, 5632, 0, 0}, 14848},
}};

struct WaitLoopSite {
    uint16_t titles[2];  // a title with one number repeats it
    uint32_t programCounter;  // bank << 16 | address
    uint8_t descriptor;       // 1-4
};

inline constexpr WaitLoopSite kWaitLoopSites[] = {
    {{4667, 4674}, 0x7E4F00, 1}, {{4667, 4674}, 0x7E4F3D, 1},
    {{4668, 4677}, 0x7F7907, 1}, {{4668, 4677}, 0x7F7B49, 1}, {{4668, 4677}, 0x7F782E, 2},
    {{4669, 4669}, 0x7EDE5F, 3}, {{4669, 4669}, 0x7EE22C, 3}, {{4669, 4669}, 0x7EDE89, 3},
    {{4669, 4669}, 0x7EDEED, 4}, {{4669, 4669}, 0x7EDEAF, 4},
    {{4675, 4675}, 0x7EDC57, 3}, {{4675, 4675}, 0x7EE024, 3}, {{4675, 4675}, 0x7EDC81, 3},
    {{4675, 4675}, 0x7EDCE5, 4}, {{4675, 4675}, 0x7EDCA7, 4},
};

// Every listed title lies in this range; other titles are refused by one comparison.
inline constexpr uint16_t kWaitLoopFirstTitle = 4667, kWaitLoopLastTitle = 4677;

// The descriptor index (1-4) of a title's site at `programCounter`, or kWaitLoopNone. The program
// counter is compared first: it rarely matches, so a read costs one comparison a site.
constexpr uint32_t findWaitLoopSite(uint16_t title, uint32_t programCounter) {
    if (title < kWaitLoopFirstTitle || title > kWaitLoopLastTitle) return kWaitLoopNone;
    for (const WaitLoopSite& site : kWaitLoopSites)
        if (site.programCounter == programCounter && (site.titles[0] == title || site.titles[1] == title))
            return site.descriptor;
    return kWaitLoopNone;
}

// The descriptor a recognition can have recorded with this base for this title, or null: a restored
// index or base that no site gives names nothing.
constexpr const WaitLoopDescriptor* knownWaitLoop(uint16_t title, uint32_t descriptor, uint32_t base) {
    if (descriptor == kWaitLoopNone || descriptor > kWaitLoopDescriptorCount) return nullptr;
    const WaitLoopDescriptor& shape = kWaitLoopDescriptors[descriptor - 1];
    const uint32_t programCounter = uint32_t(int64_t(base) - shape.baseOffset);
    return findWaitLoopSite(title, programCounter) == descriptor ? &shape : nullptr;
}

}  // namespace KMRD
