// A 1280 x 720 double-buffered fake framebuffer that the CPU renderer draws into while a benchmark runs.
#pragma once

#include "emulator/video/cpu/CpuRenderer.h"
#include "platform/framebuffer/FramebufferDevice.h"

struct FakeScreen {
    zund::platform::FakeFramebufferDevice device;

    FakeScreen() {
        fb_var_screeninfo info{};
        info.xres = 1280, info.yres = 720, info.yres_virtual = 1440, info.bits_per_pixel = 32;
        device.setVariableInfo(info);
        CpuRenderer::setFramebufferDevice(&device);
    }
    ~FakeScreen() { CpuRenderer::setFramebufferDevice(nullptr); }
    FakeScreen(const FakeScreen&) = delete;
    FakeScreen& operator=(const FakeScreen&) = delete;
};
