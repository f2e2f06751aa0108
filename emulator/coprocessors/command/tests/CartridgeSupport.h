// The test cartridges (fixtures/*.s) in a whole console, loaded through the emulator object.
#pragma once

#include <cstdint>

#include "emulator/cpu/System.h"
#include "emulator/shell/tests/LoadSupport.h"

namespace cmdcop_test {

// Both cartridges set this mark at $7E:1F00 once their work is done.
inline constexpr uint32_t kDone = 0x1F00;
inline constexpr uint8_t kDoneMark = 0x5A;

class CmdCop : public shell_test::LoadTest {
protected:
    // Runs frames until the done mark; the limit only catches a hang (the work takes a few frames).
    bool runUntilDone() {
        KMRD::System& s = *KMRDEmuCore::s_system;
        for (int frame = 0; frame < 600 && s.workRam[kDone] != kDoneMark; ++frame)
            emu.RunFrame();
        return s.workRam[kDone] == kDoneMark;
    }
};

} // namespace cmdcop_test
