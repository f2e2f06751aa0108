// The present path of the display: render thread, present step and the exit transition stand-in.
#include <sys/eventfd.h>

#include "emulator/apu/ThreadAffinity.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/Startup.h"
#include "emulator/video/SdlDisplay.h"

namespace {
constexpr uint32_t kRenderCpuMask = 4;  // CPU 2
}

void SdlDisplay::InitGraphics() {
    graphicsReady.store(true);
}

void SdlDisplay::ShutdownGraphics() {
    graphicsReady.store(false);
}

void SdlDisplay::PresentFrame() {
    if (emu != nullptr && frameBuffer != nullptr) emu->GetFrame(frameBuffer);
    if (waitBeforeFirstFrame && waitTransitionFd >= 0) {
        eventfd_t value = 0;
        (void)eventfd_read(waitTransitionFd, &value);
    }
    waitBeforeFirstFrame = false;
}

void SdlDisplay::PlayExitTransition() {
    if (emu != nullptr && frameBuffer != nullptr) emu->GetFrame(frameBuffer);
    if (startTransitionFd >= 0) (void)eventfd_write(startTransitionFd, 1);
    if (finishTransitionFd >= 0) (void)eventfd_write(finishTransitionFd, 1);
}

int SdlDisplay::RenderThreadMain(void* argument) {
    SdlDisplay& display = *static_cast<SdlDisplay*>(argument);
    KMRD::setThreadAffinity(kRenderCpuMask);
    setSchedulingPolicy(display.schedulingPolicy);
    display.InitGraphics();
    for (;;) {
        SDL_SemWait(display.requestSem);
        if (!display.running.load()) break;
        if (display.exitTransitionRequested)
            display.PlayExitTransition();
        else if (display.frameBufferBytes != 0)
            display.PresentFrame();
        SDL_SemPost(display.doneSem);
    }
    display.ShutdownGraphics();
    return 0;
}
