// Fuzz target rom_image: bytes through the start-up's image check, KMRDEmu::Load (no audio, no
// battery file), three frames and Unload.
#include <cstring>

#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/VxromContainer.h"
#include "emulator/shell/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AudioOutput::s_noAudio = 1;
    g_settings.sramFile.reset();
    uint32_t capacity = 0;
    uint8_t* image = allocateRomImage(size, capacity);
    if (image == nullptr) return 0;
    if (size != 0) std::memcpy(image, data, size);
    if (acceptRomImage(image, uint32_t(size), capacity, "fuzz.vxrom") == 0 &&
        g_kmrdEmu.Load(g_settings.romImage.data, uint32_t(g_settings.romFileSize), nullptr) == 0) {
        for (int frame = 0; frame < 3; ++frame) emulateOneFrame();
    }
    g_kmrdEmu.Unload();
    releaseRomImage(g_settings.romImage);
    return 0;
}

// The section offsets of the container and the size fields of the header block.
extern "C" size_t FuzzFieldOffsets(const uint8_t* data, size_t size, size_t* offsets, size_t capacity) {
    size_t count = 0;
    const auto add = [&](size_t offset) {
        if (count < capacity && offset + 4 <= size) offsets[count++] = offset;
    };
    for (size_t offset = 8; offset <= 28; offset += 4) add(offset);
    if (size >= 24) {
        const uint32_t header = readLittleEndian(data + 20, 4);
        for (size_t field : {1u, 5u, 9u, 13u, 15u}) add(size_t(header) + field);
    }
    return count;
}
