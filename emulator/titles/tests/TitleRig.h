#pragma once
// A title cartridge of ours loaded as a title: the title's load settings and per-title code
// (loadSettingsFor, which prepares the title), then the load order of the emulator's own load, on a
// console of the test loader. Tests poke the machine, run it by steps or frames and read the results
// the cartridge leaves in work or battery RAM.
//
// The title settings are process-wide, so rigs that are used side by side load the same title.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "emulator/cpu/testing/TestLoader.h"

namespace KMRD::testing {

// The rig's pokes on any console. Bus writes hand back the cycles they charge, so a poke never moves
// the machine's timing.
void writeRegisterKeepingTime(System& sys, uint16_t address, uint8_t value);      // bank 0
void pokeWorkRamOf(System& sys, uint32_t offset, std::span<const uint8_t> bytes);  // wraps at 128 KiB
void pokeVramThroughPorts(System& sys, uint16_t wordAddress, std::span<const uint16_t> words);
void pokeCgramThroughPorts(System& sys, uint8_t index, std::span<const uint16_t> colours);
uint16_t vramWordOf(const System& sys, uint16_t wordAddress);

class TitleRig {
public:
    // A cartridge's raw image (the .bin of add_title_cartridge) from a file or from memory.
    TitleRig(const std::string& romPath, const CartridgeSetup& setup);
    TitleRig(std::vector<uint8_t> rom, const CartridgeSetup& setup);

    bool loaded() const { return loaded_; }
    const std::string& error() const { return console_.error(); }

    System& system() { return console_.system(); }
    CPU& cpu() { return console_.system(); }

    // This rig's console becomes the process's console (what the reset command, the controller
    // reads and the picture unit's owner see).
    void makeCurrent();
    // The reset command: power-on installs the title's handlers from the registry again.
    void reset();

    // Pokes. Bus writes hand back the cycles they charge, so a poke never moves the machine's timing.
    void writeRegister(uint16_t address, uint8_t value);  // bank 0: I/O registers and low work RAM
    void pokeWorkRam(uint32_t offset, std::span<const uint8_t> bytes);
    void pokeVram(uint16_t wordAddress, std::span<const uint16_t> words);  // through $2115-$2119
    void pokeCgram(uint8_t index, std::span<const uint16_t> colours);     // through $2121/$2122

    uint8_t workRam(uint32_t offset) { return system().workRam[offset % System::kWorkRamSize]; }
    uint16_t workRamWord(uint32_t offset) { return uint16_t(workRam(offset) | workRam(offset + 1) << 8); }
    uint16_t vramWord(uint16_t wordAddress);
    uint16_t cgram(uint8_t index) { return system().ppu.aCgram[index]; }

    // Instructions through the step slot (the title's step function or the default), without the
    // line events; and whole frames.
    void runSteps(int count);
    void runFrames(int count);
    // Frames until `done` holds, at most `limit` of them: the number run, or -1 when it never held.
    int runFramesUntil(const std::function<bool()>& done, int limit);

private:
    TestConsole console_;
    bool loaded_ = false;
};

}  // namespace KMRD::testing
