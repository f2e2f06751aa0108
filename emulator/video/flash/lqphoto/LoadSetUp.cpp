#include "emulator/video/flash/lqphoto/LoadSetUp.h"

#include "emulator/video/flash/lqphoto/FlickerAnalysis.h"
#include "emulator/video/flash/lqphoto/Rgb565Frames.h"
#include "emulator/video/flash/lqphoto/TitleWatch.h"

namespace lqphoto {

void setUpForTitle(uint16_t title, const uint8_t* workRam) {
    resetFlickerAnalysis();
    flickerAnalysis().configureForTitle(title);
    resetRgb565Frames();
    (void)rgb565LumaTable();
    setWorkRamView(workRam);
}

} // namespace lqphoto
