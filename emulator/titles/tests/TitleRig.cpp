/*
 * Runs one console on a title cartridge given as a file path or as image bytes, with load settings
 * built from a CartridgeSetup. Register, work RAM, video RAM and colour RAM pokes all go through
 * the console's bus or its memory and leave the cycle counter as it was. Reset and frame runs
 * first point the static core globals at this rig's console, so several rigs can exist and
 * whichever ran last is the current one.
 */
#include "emulator/titles/tests/TitleRig.h"

#include "emulator/shell/KMRDEmu.h"

namespace KMRD::testing {

TitleRig::TitleRig(const std::string& romPath, const CartridgeSetup& setup)
    : loaded_(console_.loadFile(romPath, loadSettingsFor(setup))) {}

TitleRig::TitleRig(std::vector<uint8_t> rom, const CartridgeSetup& setup)
    : loaded_(console_.loadImage(std::move(rom), loadSettingsFor(setup))) {}

// System::reset is called without an object, so it acts on whatever these globals name.
void TitleRig::makeCurrent() {
    KMRDEmuCore::s_system = &console_.system();
    KMRDEmuCore::s_instance = &console_.emulator();
}

void TitleRig::reset() {
    makeCurrent();
    System::reset();
}

// Putting the cycle count back makes a poke cost no emulated time; every write goes to bank 0.
void writeRegisterKeepingTime(System& sys, uint16_t address, uint8_t value) {
    const int32_t cycles = sys.cycles;
    sys.write8(0, address, value);
    sys.cycles = cycles;
}

void pokeWorkRamOf(System& sys, uint32_t offset, std::span<const uint8_t> bytes) {
    // The offset wraps at kWorkRamSize, so a write running past the end continues at byte 0.
    for (uint8_t byte : bytes) sys.workRam[offset++ % System::kWorkRamSize] = byte;
}

void pokeVramThroughPorts(System& sys, uint16_t wordAddress, std::span<const uint16_t> words) {
    // $80 steps the address after the high byte, so each low/high pair below stores one whole
    // word.
    writeRegisterKeepingTime(sys, 0x2115, 0x80);  // step after the high byte, by one word
    writeRegisterKeepingTime(sys, 0x2116, uint8_t(wordAddress));
    writeRegisterKeepingTime(sys, 0x2117, uint8_t(wordAddress >> 8));
    for (uint16_t word : words) {
        writeRegisterKeepingTime(sys, 0x2118, uint8_t(word));
        writeRegisterKeepingTime(sys, 0x2119, uint8_t(word >> 8));
    }
}

// The port takes each colour as two bytes in a row, low then high.
void pokeCgramThroughPorts(System& sys, uint8_t index, std::span<const uint16_t> colours) {
    writeRegisterKeepingTime(sys, 0x2121, index);
    for (uint16_t colour : colours) {
        writeRegisterKeepingTime(sys, 0x2122, uint8_t(colour));
        writeRegisterKeepingTime(sys, 0x2122, uint8_t(colour >> 8));
    }
}

uint16_t vramWordOf(const System& sys, uint16_t wordAddress) {
    // Only 15 bits of the address count, so word $FFFF reads the bytes of word $7FFF.
    const uint8_t* vram = sys.ppu.pVram + 2 * uint32_t(wordAddress & 0x7FFF);
    return uint16_t(vram[0] | vram[1] << 8);
}

void TitleRig::writeRegister(uint16_t address, uint8_t value) { writeRegisterKeepingTime(system(), address, value); }

void TitleRig::pokeWorkRam(uint32_t offset, std::span<const uint8_t> bytes) { pokeWorkRamOf(system(), offset, bytes); }

void TitleRig::pokeVram(uint16_t wordAddress, std::span<const uint16_t> words) {
    pokeVramThroughPorts(system(), wordAddress, words);
}

uint16_t TitleRig::vramWord(uint16_t wordAddress) { return vramWordOf(system(), wordAddress); }

void TitleRig::pokeCgram(uint8_t index, std::span<const uint16_t> colours) {
    pokeCgramThroughPorts(system(), index, colours);
}

void TitleRig::runSteps(int count) {
    System& sys = system();
    // Unlike the frame runs, this does not call makeCurrent first.
    for (int i = 0; i < count; ++i) runHandler(sys, sys.stepFunction);
}

void TitleRig::runFrames(int count) {
    makeCurrent();
    for (int i = 0; i < count; ++i) system().runFrame();
}

// done is checked before every frame, so it returns the number of frames run, 0 if already done; a
// limit of 60 allows 60 frames and 61 checks before returning -1.
int TitleRig::runFramesUntil(const std::function<bool()>& done, int limit) {
    makeCurrent();
    for (int frames = 0; frames <= limit; ++frames) {
        if (done()) return frames;
        if (frames < limit) system().runFrame();
    }
    return -1;
}

}  // namespace KMRD::testing
