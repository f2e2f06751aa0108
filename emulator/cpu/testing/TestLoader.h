#pragma once
// A loader for tests and benchmarks: it sets the load settings a title gets and brings a ROM image
// up in the order the emulator's own load uses (clearMemoryMap x2, buildMemoryMap, powerOn,
// parseCartridgeHeader, reset, one runFrame). It owns the console record and the buffers the
// record points into, and registers them as the process's console while it lives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/cpu/System.h"
#include "emulator/shell/KMRDEmu.h"

namespace KMRD::testing {

// The cartridge hardware as the image header's chip kind gives it.
struct CartridgeSetup {
    uint16_t titleNumber = 0;
    uint8_t mappingKind = 20;
    uint8_t chipKind = 0;  // 0 plain, 2 command coprocessor, 3, 4 ($7F40), 5, 6-11 accelerator, 12 graphics
};

// The load settings of a title and its chip kind, as the emulator's load fixes them. Also sets the
// process-wide timing and title settings that the units read (internal-operation time, sound
// cycle unit, line length, the sound unit's and picture unit's title numbers) and prepares the
// title's per-title code (titles::prepareTitle), as the emulator's load does before power-on.
LoadSettings loadSettingsFor(const CartridgeSetup& setup);

class TestConsole {
public:
    TestConsole();
    ~TestConsole();
    TestConsole(const TestConsole&) = delete;
    TestConsole& operator=(const TestConsole&) = delete;

    // Loads a ROM image file; false (with the reason in error()) when it cannot be read or the
    // header check refuses it. `settings` is applied as given (see loadSettingsFor).
    bool loadFile(const std::string& path, const LoadSettings& settings);
    bool loadImage(std::vector<uint8_t> image, const LoadSettings& settings);
    // Runs the load order on the base map only, with no ROM image.
    void loadWithoutRom(const LoadSettings& settings);

    System& system() { return *sys_; }
    KMRDEmuCore& emulator() { return emu_; }
    const std::string& error() const { return error_; }

private:
    void prepare(const LoadSettings& settings);
    void powerUp(uint8_t* image, uint32_t length);

    std::unique_ptr<System> sys_;
    std::vector<uint8_t> image_;
    std::vector<uint8_t> cartridgeRam_;
    std::vector<uint8_t> iram_;
    KMRDEmuCore emu_{};
    std::string error_;
};

}  // namespace KMRD::testing
