// The DSP's counter rates: samples between two envelope or noise steps.
#include "emulator/apu/SoundDSP.h"

namespace KMRD {

const uint32_t SoundDSP::s_rates[32] = {
    0xFFFFFFFF, 2048, 1536, 1280, 1024, 768, 640, 512, 384, 320, 256, 192, 160, 128, 96, 80,
    64, 48, 40, 32, 24, 20, 16, 12, 10, 8, 6, 5, 4, 3, 2, 1,
};

const uint16_t SoundDSP::s_attackPeriods[16] = {
    2048, 1280, 768, 512, 320, 192, 128, 80, 48, 32, 20, 12, 8, 5, 3, 1,
};

}  // namespace KMRD
