#pragma once
// The program's start-up and frame loop run inside the test process, so that a test can look at the
// machine after the loop ended and before the teardown releases it.

#include <cstdint>
#include <string>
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
    void Finish() {
        teardownEmulator();
        resetStartupDefaults();
    }

private:
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

} // namespace shell_test
