#include "emulator/video/cpu/CpuRenderer.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

void CpuRenderer::Initialize() {
    fd = ::open("/dev/fb0", O_RDWR);
    if (fd < 0) {
        std::perror("[CpuRenderer::Initialize] open(\"/dev/fb0\", O_RDWR) failed");
        return;
    }
    ::close(fd);
    fd = -1;
}

void CpuRenderer::Render(const uint8_t*, int32_t, int32_t, float, float, float, const uint32_t*, int32_t, int32_t,
                         bool, int32_t, bool, const int32_t*, bool, const SpriteList&) {}

void CpuRenderer::Shutdown() {
    workerCount = 0;
}
