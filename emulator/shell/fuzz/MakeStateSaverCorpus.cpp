// mkstatesavercorpus <image> <directory>: seeds of the statesaver fuzz target, StateSaver streams
// of the fixture machine after 0 and 40 frames.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/state/StateSaver.h"

// Returns 2 on a wrong argument count, 1 when the image does not load or a stream comes out empty
// or unwritten, 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkstatesavercorpus IMAGE DIRECTORY\n");
        return 2;
    }
    AudioOutput::s_noAudio = 1;
    std::ifstream file(argv[1], std::ios::binary);
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const uint32_t length = uint32_t(image.size());
    // Only length reaches Load; the vector is just zero-padded to at least 8 MiB behind the file's
    // bytes.
    image.resize(std::max<size_t>(image.size(), 8 * 1024 * 1024), 0);
    if (length == 0 || g_kmrdEmu.Load(image.data(), length, nullptr) != 0) {
        std::fprintf(stderr, "mkstatesavercorpus: %s does not load\n", argv[1]);
        return 1;
    }
    int status = 0;
    for (int frames : {0, 40}) {
        for (int frame = 0; frame < frames; ++frame) emulateOneFrame();
        std::vector<uint8_t> stream(statesaver::capacityFor(*KMRDEmuCore::s_system));
        // The buffer starts at capacityFor's size and is cut to the byte count WriteState returns;
        // a zero return leaves it empty, which the check after the write counts as a failure.
        stream.resize(g_kmrdEmu.WriteState(stream.data(), uint32_t(stream.size())));
        const std::string path = std::string(argv[2]) + "/frames" + std::to_string(frames) + ".ss";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
        if (stream.empty() || !out) status = 1;
    }
    // Unload runs even when a seed failed.
    g_kmrdEmu.Unload();
    return status;
}
