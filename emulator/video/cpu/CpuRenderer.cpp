/*
 * Presents on a double-buffered Linux framebuffer: two 1280 × 720 pages of 32-bit pixels are
 * stacked in 1440 virtual rows. The hidden page is drawn, then panned to. Work is shared between
 * pinned worker threads and the calling thread. StartTask hands a task to the workers, and
 * FinishTask runs it on the caller too before waiting for them. Each task pulls its next row, line
 * or band from an atomic counter. Render completes any pending job, may draw the decorative frame,
 * scales the game picture into the viewport and flips. It then starts the sprites or frame for the
 * next page, so they overlap emulation. Initialize must precede Render, and Shutdown joins the
 * workers.
 */
#include "emulator/video/cpu/CpuRenderer.h"

#include <poll.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emulator/apu/ThreadAffinity.h"
#include "emulator/video/SpriteDraw.h"
#include "emulator/video/cpu/FrameColourTransform.h"
#include "emulator/video/cpu/LineScalers.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace {

using zund::platform::FramebufferDevice;

// When set through setFramebufferDevice, this device takes precedence over both other choices.
FramebufferDevice* s_testDevice = nullptr;

// A child process run with RAVIK_FAKE_FB gets an in-memory framebuffer of the right geometry; it reports
// its pans and vertical syncs when the renderer shuts down.
zund::platform::FakeFramebufferDevice* environmentFake() {
    // Built once. Its geometry matches the check in Initialize, so a run on the fake gets past it.
    static zund::platform::FakeFramebufferDevice* fake = [] {
        auto* device = new zund::platform::FakeFramebufferDevice();
        fb_var_screeninfo info{};
        info.xres = info.xres_virtual = 1280;
        info.yres = 720;
        info.yres_virtual = 1440;
        info.bits_per_pixel = 32;
        device->setVariableInfo(info);
        return device;
    }();
    return fake;
}

// What the fake saw of the exit animation's descriptors (watchExitTransition).
struct TransitionWatch {
    bool active = false;
    int32_t startFd = -1, finishFd = -1;
    int32_t pans = 0;
    bool startBeforeFirstPan = false, finishBeforeAPan = false;
};
TransitionWatch s_transitionWatch;

bool descriptorReadable(int32_t descriptor) {
    if (descriptor < 0) return false;
    pollfd p{descriptor, POLLIN, 0};
    // A zero timeout makes this a non-blocking check; a negative descriptor counts as not
    // readable.
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

// Order of choice: the test device, then the fake when the environment variable is set, then the
// real device.
FramebufferDevice& chooseDevice() {
    if (s_testDevice != nullptr) return *s_testDevice;
    if (std::getenv("RAVIK_FAKE_FB") != nullptr) return *environmentFake();
    static zund::platform::DeviceFramebufferDevice device;
    return device;
}

int16_t shadeMultiplier(int32_t hundredths) {
    // Turns hundredths into fixed point where 100 gives 16384. For example, 120 gives
    // floor(19660.8 + 0.5) = 19661 and 85 gives 13926.
    return int16_t(std::floor(float(hundredths) / 100.0f * 16384.0f + 0.5f));
}

int16_t shadeTerm(int32_t hundredths) {
    // Here 100 gives 64. For example, -20 gives floor(-12.8 + 0.5) = -13 and 10 gives 6.
    return int16_t(std::floor(float(hundredths) / 100.0f * 64.0f + 0.5f));
}

} // namespace

void CpuRenderer::setFramebufferDevice(FramebufferDevice* device) {
    s_testDevice = device;
}

void CpuRenderer::Initialize() {
    device = &chooseDevice();
    fd = device->open("/dev/fb0", zund::platform::FramebufferAccess::readWrite);
    if (fd < 0) {
        std::perror("[CpuRenderer::Initialize] open(\"/dev/fb0\", O_RDWR) failed");
        return;
    }
    fb_var_screeninfo info{};
    if (!device->getVariableInfo(fd, info)) {
        std::perror("[CpuRenderer::Initialize] ioctl(fd, FBIOGET_VSCREENINFO, &info) failed");
        device->close(fd);
        fd = -1;
        return;
    }
    // Two pages of 1280 × 720 at 32 bits need 1440 virtual rows. Any other geometry closes the
    // descriptor and leaves map null, so Render returns at once.
    if (info.xres != 1280 || info.yres != 720 || info.bits_per_pixel != 32 || info.yres_virtual != 1440) {
        std::printf("[CpuRenderer::Initialize] /dev/fb0 is not configured correctly:\n"
                    "    xres = %d, expected %d\n    yres = %d, expected %d\n"
                    "    bits_per_pixel = %d, expected %d\n    yres_virtual = %d, expected %d\n",
                    int(info.xres), 1280, int(info.yres), 720, int(info.bits_per_pixel), 32,
                    int(info.yres_virtual), 1440);
        std::fflush(stdout);
        device->close(fd);
        fd = -1;
        return;
    }
    map = static_cast<uint8_t*>(device->map(fd, kMapBytes));
    if (map == nullptr) {
        std::perror("[CpuRenderer::Initialize] mmap(0, FB_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) failed");
        device->close(fd);
        fd = -1;
        return;
    }
    // Each worker's semaphores start at 0, so the thread blocks until StartTask posts it.
    for (int32_t i = 0; i < kWorkers; ++i) {
        Worker& worker = workers[i];
        worker.index = i;
        worker.start = SDL_CreateSemaphore(0);
        worker.done = SDL_CreateSemaphore(0);
        worker.task.store(nullptr);
        worker.thread = SDL_CreateThread(WorkerThreadMain, "CpuRendererThread", &worker);
    }
    // workerCount becomes positive only here, after a successful map; Shutdown joins threads only
    // when it is positive.
    workerCount = kWorkers;
    frameCount = 0;
    inFlightTask = nullptr;
    inFlightWorkers = 0;
}

int CpuRenderer::WorkerThreadMain(void* argument) {
    Worker& worker = *static_cast<Worker*>(argument);
    // Worker i is pinned to CPU i.
    KMRD::setThreadAffinity(1u << worker.index);
    for (;;) {
        SDL_SemWait(worker.start);
        WorkerTask* task = worker.task.load();
        // A null task is the signal to stop; the post after the loop lets Shutdown's FinishTask
        // see that the worker has finished.
        if (task == nullptr) break;
        task->Run();
        SDL_SemPost(worker.done);
    }
    SDL_SemPost(worker.done);
    return 0;
}

// The task is stored before the post, so each woken worker loads the new task. count must not
// exceed the workers that were created.
void CpuRenderer::StartTask(WorkerTask* task, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        workers[i].task.store(task);
        SDL_SemPost(workers[i].start);
    }
    inFlightTask = task;
    inFlightWorkers = count;
}

void CpuRenderer::FinishTask() {
    // The caller runs the task as well. Tasks therefore run concurrently in up to count + 1
    // threads, and the shared counters keep any two threads from taking the same index.
    if (inFlightTask != nullptr) inFlightTask->Run();
    for (int32_t i = 0; i < inFlightWorkers; ++i) SDL_SemWait(workers[i].done);
    inFlightTask = nullptr;
    inFlightWorkers = 0;
}

void CpuRenderer::PrepareSprites(uint8_t* target, const SpriteList& sprites, int32_t count) {
    // build reports how many sprites did not fit; those sprites are dropped and logged, and the
    // rest are drawn.
    const int32_t dropped = spriteBands.build(sprites);
    if (dropped > 0)
        std::fprintf(stderr, "[CpuRenderer] %d sprites beyond the sprite or band capacity were dropped\n", dropped);
    spritesTask.page = target;
    spritesTask.bands = &spriteBands;
    // The band counter restarts at 0, so the first Run call takes band 0.
    SDL_AtomicSet(&spritesTask.band, 0);
    StartTask(&spritesTask, count);
}

void CpuRenderer::setDecorativeFrameTask(uint8_t* target, const uint8_t* framePixels, float hue, float saturation,
                                         float luminosity, bool pixelPerfect) {
    DrawDecorativeFrameTask& task = decorativeFrameTask;
    task.page = target;
    task.pixels = framePixels;
    task.hue = hue;
    task.saturation = saturation;
    task.luminosity = luminosity;
    task.pixelPerfect = pixelPerfect;
    frameTintCoefficients(hue, saturation, luminosity, task.coefficients);
    // The coefficients are computed once per job, and the row counter is reset so the rows are
    // shared out from row 0.
    SDL_AtomicSet(&task.row, 0);
}

uint8_t* CpuRenderer::hiddenPage() {
    fb_var_screeninfo info{};
    (void)device->getVariableInfo(fd, info);
    // Same choice as Render: with yoffset 0 the hidden page starts at row 720, and otherwise at
    // row 0.
    return page(info.yoffset == 0 ? uint32_t(kScreenHeight) : 0u);
}

void CpuRenderer::watchExitTransition(int32_t startFd, int32_t finishFd) {
    // Only a run on the environment fake records the exit animation's descriptors.
    if (std::getenv("RAVIK_FAKE_FB") == nullptr || device != environmentFake()) return;
    s_transitionWatch = TransitionWatch{true, startFd, finishFd};
}

void CpuRenderer::flip() {
    fb_var_screeninfo info{};
    (void)device->getVariableInfo(fd, info);
    // Toggles the shown page between rows 0 and 720. The pan and the vsync wait follow, and their
    // results are ignored.
    info.yoffset = info.yoffset == 0 ? kScreenHeight : 0;
    if (s_transitionWatch.active) {
        TransitionWatch& watch = s_transitionWatch;
        // Readability of the start descriptor is sampled only at the first pan; a readable finish
        // descriptor at any pan sets its flag for good.
        if (++watch.pans == 1) watch.startBeforeFirstPan = descriptorReadable(watch.startFd);
        if (descriptorReadable(watch.finishFd)) watch.finishBeforeAPan = true;
    }
    (void)device->panDisplay(fd, info);
    (void)device->waitForVsync(fd);
}

void CpuRenderer::Render(const uint8_t* framePixels, int32_t viewX, int32_t viewY, float hue, float saturation,
                         float luminosity, const uint32_t* picture, int32_t width, int32_t lines, bool pixelPerfect,
                         int32_t magFilter, bool scanlines, const int32_t scanlineParams[4], bool lowLatency,
                         const SpriteList& sprites) {
    if (map == nullptr) return;
    fb_var_screeninfo info{};
    (void)device->getVariableInfo(fd, info);
    // With yoffset 0, visible is 0 and the hidden target is the page at row 720; after the flip
    // that page is shown and next is the page at row 0.
    const uint32_t visible = info.yoffset == 0 ? 0 : kScreenHeight;
    uint8_t* hidden = page(uint32_t(kScreenHeight) - visible);
    // 3 workers in low-latency mode and 2 otherwise; FinishTask adds the calling thread.
    const int32_t n = lowLatency ? 3 : 2;
    // The frame is drawn here only when this present has no sprites and, in low-latency mode, only
    // on the first frame. Otherwise the frame is not drawn here, and the job the previous Render
    // started on this page, if any, is completed by the next FinishTask.
    if (sprites.empty() && (!lowLatency || frameCount == 0)) {
        // A sprite job left in flight by the previous present must end before its workers take a new job.
        FinishTask();
        setDecorativeFrameTask(hidden, framePixels, hue, saturation, luminosity, pixelPerfect);
        StartTask(&decorativeFrameTask, n);
    }
    // The game picture must not be drawn until the job on this page has ended.
    FinishTask();
    DrawScreenTextureTask& screen = screenTextureTask;
    // With viewX 256 and viewY 24, the offset is (24 × 1280 + 256) × 4 = 123,904 bytes.
    screen.target = hidden + (size_t(viewY) * kScreenWidth + size_t(viewX)) * 4;
    screen.picture = picture;
    screen.width = width;
    screen.lines = lines;
    // magFilter 1 gives linear scaling in both directions, 2 linear horizontally only, and 3
    // anti-aliased nearest horizontally; other values give nearest.
    screen.linearVertical = magFilter == 1;
    screen.linearHorizontal = magFilter == 1 || magFilter == 2;
    screen.antiAliased = magFilter == 3;
    screen.pixelPerfect = pixelPerfect;
    screen.scanlines = scanlines;
    std::memcpy(screen.scanlineParams, scanlineParams, sizeof screen.scanlineParams);
    SDL_AtomicSet(&screen.line, 0);
    StartTask(&screen, n);
    FinishTask();
    // The screen job has fully ended before the pan, so no half-drawn page is shown.
    flip();
    // The page that was visible is the next target: its sprites or frame are drawn while the emulator runs.
    uint8_t* next = page(visible);
    if (!sprites.empty()) {
        PrepareSprites(next, sprites, n);
    } else if (lowLatency) {
        setDecorativeFrameTask(next, framePixels, hue, saturation, luminosity, pixelPerfect);
        StartTask(&decorativeFrameTask, n);
    }
    // frameCount only tells the low-latency path whether this is the first frame.
    ++frameCount;
}

void CpuRenderer::Shutdown() {
    if (workerCount > 0) {
        // A job left from the last Render must end before the workers are sent the stop signal.
        if (inFlightTask != nullptr) FinishTask();
        // The null task makes every worker leave its loop, and the FinishTask below waits for the
        // post each one makes on leaving.
        StartTask(nullptr, workerCount);
        FinishTask();
        for (int32_t i = 0; i < workerCount; ++i) {
            SDL_WaitThread(workers[i].thread, nullptr);
            SDL_DestroySemaphore(workers[i].start);
            SDL_DestroySemaphore(workers[i].done);
            workers[i].thread = nullptr;
            workers[i].start = workers[i].done = nullptr;
            workers[i].task.store(nullptr);
        }
    }
    workerCount = 0;
    if (map != nullptr) device->unmap(map, kMapBytes);
    map = nullptr;
    if (fd >= 0) {
        device->close(fd);
        if (device == environmentFake() && std::getenv("RAVIK_FAKE_FB") != nullptr) {
            std::fprintf(stderr, "[CpuRenderer] fake framebuffer: pans=%zu vsyncs=%d\n",
                         environmentFake()->pans().size(), environmentFake()->vsyncCount());
            const TransitionWatch& watch = s_transitionWatch;
            // The last value reads "yes" only if the finish descriptor was never readable at a pan
            // but is readable now.
            if (watch.active)
                std::fprintf(stderr, "[CpuRenderer] exit transition: pans=%d start-before-pan1=%s finish-after-pan%d=%s\n",
                             watch.pans, watch.startBeforeFirstPan ? "yes" : "no", watch.pans,
                             !watch.finishBeforeAPan && descriptorReadable(watch.finishFd) ? "yes" : "no");
        }
    }
    fd = -1;
}

void CpuRenderer::DrawDecorativeFrameTask::Run() {
    // Columns 256 to 1023 (768 pixels) or 201 to 1077 (877 pixels) hold the game picture and are
    // not touched here.
    const int32_t gameLeft = pixelPerfect ? 256 : 201, gameRight = pixelPerfect ? 1024 : 1078;
    for (int32_t row = SDL_AtomicAdd(&this->row, 1); row < kScreenHeight; row = SDL_AtomicAdd(&this->row, 1)) {
        uint8_t* out = page + size_t(row) * kRowBytes;
        const uint8_t* in = pixels != nullptr ? pixels + size_t(row) * kRowBytes : nullptr;
        // Rows 0 to 23 and 696 to 719 are drawn over the whole width. For these rows the second
        // span is [1280, 1280), which has length 0.
        const bool whole = row < 24 || row > 695;
        const int32_t spans[2][2] = {{0, whole ? kScreenWidth : gameLeft}, {whole ? kScreenWidth : gameRight,
                                                                             kScreenWidth}};
        for (const auto& span : spans) {
            // Without a frame image, the borders are cleared to zero bytes.
            if (in == nullptr) {
                std::memset(out + size_t(span[0]) * 4, 0, size_t(span[1] - span[0]) * 4);
                continue;
            }
            transformFrameRow(coefficients, in + size_t(span[0]) * 4, out + size_t(span[0]) * 4, span[1] - span[0]);
        }
    }
}

void CpuRenderer::DrawSpritesTask::Run() {
    // Each thread takes whole bands from the shared counter until all kBands are drawn.
    for (int32_t b = SDL_AtomicAdd(&band, 1); b < CpuSpriteBands::kBands; b = SDL_AtomicAdd(&band, 1))
        bands->drawBand(page, b);
}

void CpuRenderer::DrawScreenTextureTask::Run() {
    LineScaler scaler;
    // Pictures 512 pixels or wider use the 512 scalers and a 512-pixel stride, and all others use
    // 256.
    const bool wide = width >= 512;
    if (pixelPerfect)
        scaler = linearHorizontal ? (wide ? Upsample_512_PixelPerfect_HLinear : Upsample_256_PixelPerfect_HLinear)
                                  : (wide ? Upsample_512_PixelPerfect_HNearest : Upsample_256_PixelPerfect_HNearest);
    else if (linearHorizontal)
        scaler = wide ? Upsample_512_CorrectAspect_HLinear : Upsample_256_CorrectAspect_HLinear;
    else if (antiAliased)
        scaler = wide ? Upsample_512_CorrectAspect_HAntiAliasedNearest : Upsample_256_CorrectAspect_HAntiAliasedNearest;
    else
        scaler = wide ? Upsample_512_CorrectAspect_HNearest : Upsample_256_CorrectAspect_HNearest;
    // Without scanlines, the multiplier is 16384 and the term 0. With the default parameters the
    // values are 19661, -13, 13926 and 6.
    const int16_t A1 = scanlines ? shadeMultiplier(scanlineParams[0]) : 16384;
    const int16_t C1 = scanlines ? shadeTerm(scanlineParams[1]) : 0;
    const int16_t A2 = scanlines ? shadeMultiplier(scanlineParams[2]) : 16384;
    const int16_t C2 = scanlines ? shadeTerm(scanlineParams[3]) : 0;
    const int32_t stride = wide ? 512 : 256;
    // Source line e writes output rows 3e to 3e + 2, so threads taking different lines never write
    // the same row.
    for (int32_t e = SDL_AtomicAdd(&line, 1); e < lines; e = SDL_AtomicAdd(&line, 1)) {
        const uint32_t* current = picture + size_t(e) * size_t(stride);
        // The first and last lines use themselves as their missing neighbour, so no read falls
        // outside the picture.
        const uint32_t* above = e > 0 ? current - stride : current;
        const uint32_t* below = e + 1 < lines ? current + stride : current;
        auto row = [&](int32_t r) { return reinterpret_cast<uint32_t*>(target + size_t(3 * e + r) * kRowBytes); };
        // Row 0 mixes the line above with weight 85 or 128 and takes the first shade pair. Row 1
        // is the line alone. Row 2 mixes the line below with weight 43 or 0. Rows 1 and 2 take the
        // second shade pair.
        scaler(row(0), above, current, int16_t(linearVertical ? 85 : 128), A1, C1);
        scaler(row(1), current, current, 0, A2, C2);
        scaler(row(2), current, below, int16_t(linearVertical ? 43 : 0), A2, C2);
    }
}
