// mkquicksavecorpus <image> <directory>: seeds of the quicksave fuzz target, QuickSaves of the
// fixture machine after 0 and 40 frames, bare and as save files (the 16-byte header in front).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/SaveFile.h"

// Exit status 2 on a wrong argument count, 1 when the image does not load or any seed comes out
// empty or unwritten, 0 otherwise; every seed is still attempted after a failure.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkquicksavecorpus IMAGE DIRECTORY\n");
        return 2;
    }
    AudioOutput::s_noAudio = 1;
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const uint32_t length = uint32_t(image.size());
    // Load gets the file's own length in length, while the buffer behind it is zero-padded to at
    // least 8 MiB; a 1 MiB file sits in an 8 MiB buffer.
    image.resize(std::max<size_t>(image.size(), 8 * 1024 * 1024), 0);
    // A missing or unreadable file reads as no bytes, so the zero length catches it before Load.
    if (length == 0 || g_kmrdEmu.Load(image.data(), length, nullptr) != 0) {
        std::fprintf(stderr, "mkquicksavecorpus: %s does not load\n", argv[1]);
        return 1;
    }
    int status = 0;
    // Frames accumulate across passes: the 40 pass starts from the machine the 0 pass saved, so
    // its seeds are 40 frames in.
    for (int frames : {0, 40}) {
        for (int frame = 0; frame < frames; ++frame) emulateOneFrame();
        std::vector<uint8_t> save(quicksave::boundFor(*KMRDEmuCore::s_system));
        save.resize(g_kmrdEmu.SaveData(1, save.data(), uint32_t(save.size()), 0));
        const std::string path = std::string(argv[2]) + "/frames" + std::to_string(frames) + ".qs";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(save.data()), std::streamsize(save.size()));
        if (save.empty() || !out) status = 1;
        const std::vector<uint8_t> file = savefile::buildSaveBlob();
        std::ofstream saveFile(std::string(argv[2]) + "/frames" + std::to_string(frames) + ".break", std::ios::binary);
        saveFile.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (file.empty() || !saveFile) status = 1;
    }
    g_kmrdEmu.Unload();
    return status;
}
