#pragma once
// The program's start-up and frame loop run inside the test process, so that a test can look at the
// machine after the loop ended and before the teardown releases it.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "emulator/shell/ArgumentTable.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/input/VelquorianController.h"
#include "emulator/shell/state/tests/StateTestSupport.h"

namespace shell_test {

// Work RAM, VRAM, colour and sprite memory, sound RAM and cartridge RAM of the running console in one digest.
inline std::vector<uint8_t> machineDigest() {
    return frameHash(*KMRDEmuCore::s_system);
}

class InProcessProgram {
public:
    explicit InProcessProgram(std::vector<std::string> words) : words_(std::move(words)) {
        words_.insert(words_.begin(), "ravik-kmrd");
        for (std::string& word : words_)
            argv_.push_back(word.data());
        argv_.push_back(nullptr);
    }
    // The start-up of main: 0, or the exit status it ended with.
    int32_t Start() {
        resetStartupDefaults();
        beginArguments(int(words_.size()), argv_.data());
        g_settings.controller = &g_velquorianController;
        return initEmulatorProcess();
    }
    // Runs the frame loop until it ends; the machine stays loaded until Finish.
    int32_t Run() {
        runMainLoop();
        return g_settings.exitStatus;
    }
    // Runs the frame loop and ends it as the console ends a game: SIGTERM to the process once `ready()`
    // holds. `ready` runs on another thread every 10 ms while the loop runs; it may only read what the
    // loop writes (std::atomic_ref). The deadline only catches a hang: a run that never gets ready is
    // ended there too and `reachedReady` tells the test.
    int32_t RunUntilTerminated(const std::function<bool()>& ready,
                               std::chrono::seconds deadline = std::chrono::seconds(300)) {
        std::atomic<bool> ended{false};
        reachedReady = false;
        std::thread watcher([&] {
            const auto giveUp = std::chrono::steady_clock::now() + deadline;
            while (!ended.load() && std::chrono::steady_clock::now() < giveUp) {
                if (ready()) {
                    reachedReady = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!ended.load()) kill(getpid(), SIGTERM);
        });
        const int32_t status = Run();
        ended.store(true);
        watcher.join();
        return status;
    }
    // The program's own frame count, as the loop thread writes it.
    static uint32_t FramesRun() {
        return std::atomic_ref<uint32_t>(g_settings.frameCounter).load(std::memory_order_relaxed);
    }
    void Finish() {
        teardownEmulator();
        resetStartupDefaults();
    }

    bool reachedReady = false;

private:
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

} // namespace shell_test
