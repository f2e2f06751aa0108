#pragma once
// Draws the game straight into the Linux framebuffer, double-buffered by panning between two
// 1280 x 720 pages. Three workers and the calling thread share every job row by row.

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "emulator/video/cpu/CpuSprites.h"

class SpriteList;
namespace zund::platform {
class FramebufferDevice;
}

class CpuRenderer {
public:
    static constexpr int32_t kScreenWidth = 1280;
    static constexpr int32_t kScreenHeight = 720;
    static constexpr int32_t kRowBytes = kScreenWidth * 4;
    static constexpr size_t kPageBytes = size_t(kRowBytes) * kScreenHeight;
    static constexpr size_t kMapBytes = kPageBytes * 2;   // 7,372,800
    static constexpr int32_t kWorkers = 3;

    // One job; every participant runs Run at the same time and takes items from the job's counter.
    struct WorkerTask {
        virtual ~WorkerTask() = default;
        virtual void Run() = 0;
    };

    struct Worker {
        SDL_Thread* thread = nullptr;
        int32_t index = 0;
        SDL_sem* start = nullptr;
        SDL_sem* done = nullptr;
        std::atomic<WorkerTask*> task{nullptr};
    };

    struct DrawDecorativeFrameTask final : WorkerTask {
        uint8_t* page = nullptr;
        const uint8_t* pixels = nullptr;   // 1280 x 720, 6-bit red, green, blue, mask
        float luminosity = 1.0f, saturation = 1.0f, hue = 0.0f;
        bool pixelPerfect = false;
        int16_t coefficients[9] = {};      // D, set with the task
        SDL_atomic_t row{};
        void Run() override;
    };

    struct DrawSpritesTask final : WorkerTask {
        uint8_t* page = nullptr;
        const CpuSpriteBands* bands = nullptr;
        SDL_atomic_t band{};
        void Run() override;
    };

    struct DrawScreenTextureTask final : WorkerTask {
        uint8_t* target = nullptr;         // hidden page at the game area's top-left pixel
        const uint32_t* picture = nullptr;
        int32_t width = 256, lines = 224;
        bool linearVertical = false, linearHorizontal = false, antiAliased = false, pixelPerfect = false;
        bool scanlines = false;
        int32_t scanlineParams[4] = {};
        SDL_atomic_t line{};
        void Run() override;
    };

    int32_t fd = -1;
    uint8_t* map = nullptr;
    int32_t workerCount = 0;
    Worker workers[kWorkers];
    DrawDecorativeFrameTask decorativeFrameTask;
    DrawSpritesTask spritesTask;
    DrawScreenTextureTask screenTextureTask;
    WorkerTask* inFlightTask = nullptr;
    int32_t inFlightWorkers = 0;
    uint32_t frameCount = 0;

    // Tests (or RAVIK_FAKE_FB for a child process) put a fake in place of the device; null restores it.
    static void setFramebufferDevice(zund::platform::FramebufferDevice* device);
    // On the RAVIK_FAKE_FB fake only: counts the pans from here on and notes whether the two descriptors
    // were readable at them; Shutdown reports the order (the program-level check of the exit animation).
    void watchExitTransition(int32_t startFd, int32_t finishFd);

    // Opens and maps the framebuffer and starts the workers; failures print their messages and leave the
    // renderer without workers or mapping.
    void Initialize();
    bool mapped() const { return map != nullptr; }
    void StartTask(WorkerTask* task, int32_t workers);
    void FinishTask();
    void PrepareSprites(uint8_t* page, const SpriteList& sprites, int32_t workers);
    void Render(const uint8_t* framePixels, int32_t viewX, int32_t viewY, float hue, float saturation,
                float luminosity, const uint32_t* picture, int32_t width, int32_t lines, bool pixelPerfect,
                int32_t magFilter, bool scanlines, const int32_t scanlineParams[4], bool lowLatency,
                const SpriteList& sprites);
    // The shutdown steps: finish any job, stop and join the workers, unmap and close.
    void Shutdown();

    // The page at row yoffset (0 or 720) of the mapping.
    uint8_t* page(uint32_t yoffset) const { return map + size_t(yoffset) * kRowBytes; }
    // The page not shown now.
    uint8_t* hiddenPage();
    // Sets the frame task for a page; the job is started by the caller.
    void setDecorativeFrameTask(uint8_t* page, const uint8_t* framePixels, float hue, float saturation,
                                float luminosity, bool pixelPerfect);
    // The page flip: yoffset = 720 - yoffset, pan, wait for vertical sync.
    void flip();

    static int WorkerThreadMain(void* worker);

private:
    zund::platform::FramebufferDevice* device = nullptr;
    CpuSpriteBands spriteBands;
};
