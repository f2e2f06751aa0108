#pragma once
// The STA, STX, STY and STZ operation, shared by the default store handlers (Stores.cpp) and the
// per-title bodies (DefaultBodies.h). The write is always the last thing a store does and goes
// through the in-line bus write of System.h; no store reads its target or changes a flag.

#include <cstdint>

#include "emulator/cpu/Addressing.h"

namespace KMRD::stores {

enum class Source : uint8_t { A, X, Y, Zero };

// The source is a template argument so each use compiles to straight-line code.
template <Source S>
[[gnu::always_inline]] inline void store(CPU& cpu, uint32_t address24) {
    const bool narrow = (S == Source::X || S == Source::Y) ? cpu.indexIs8() : cpu.accumulatorIs8();
    const uint16_t value = S == Source::A ? cpu.a : S == Source::X ? cpu.x : S == Source::Y ? cpu.y : 0;
    if (narrow)
        addressing::writeData8(cpu, address24, uint8_t(value));
    else
        addressing::writeData16(cpu, address24, value);
}

}  // namespace KMRD::stores
