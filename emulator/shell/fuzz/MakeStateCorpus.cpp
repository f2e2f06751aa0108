// mkstatecorpus FORMAT IMAGE DIRECTORY [PREFIX]: seeds of the state-format fuzz targets, states of the
// fixture machine after 0 and 40 frames, and after 40 frames with the access time of the page each
// processor runs from at 0 and -1 (states the readers refuse), their names starting with PREFIX. FORMAT quicksave: bare QuickSaves (.qs) and save files with the
// 16-byte header in front (.break); statesaver: StateSaver streams (.ss).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "emulator/cpu/System.h"
#include "emulator/shell/fuzz/FixtureMachine.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/SaveFile.h"
#include "emulator/shell/state/StateSaver.h"

namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return !bytes.empty() && bool(out);
}

// The seeds of one machine state; false when one could not be written.
bool writeSeeds(bool quickSave, const std::string& stem) {
    KMRD::System& system = *KMRDEmuCore::s_system;
    if (!quickSave) {
        std::vector<uint8_t> stream(statesaver::capacityFor(system));
        stream.resize(g_kmrdEmu.WriteState(stream.data(), uint32_t(stream.size())));
        return writeFile(stem + ".ss", stream);
    }
    std::vector<uint8_t> save(quicksave::boundFor(system));
    save.resize(g_kmrdEmu.SaveData(1, save.data(), uint32_t(save.size()), 0));
    const bool bare = writeFile(stem + ".qs", save);
    return writeFile(stem + ".break", savefile::buildSaveBlob()) && bare;
}

// The crafted states: each processor's program page given a time no map builder gives.
bool writeHostileSeeds(bool quickSave, const std::string& stem) {
    KMRD::System& system = *KMRDEmuCore::s_system;
    std::vector<std::pair<const char*, int16_t*>> pages = {
        {"main", &system.pages.accessTime[KMRD::pageIndex(system.programCounter)]}};
    if (KMRD::System::s_load.acceleratorFitted)
        pages.push_back({"accelerator", &system.kx1.pages.accessTime[KMRD::pageIndex(
                                             uint32_t(system.kx1.pbr & 0xFF) << 16 | system.kx1.pc)]});
    bool written = true;
    for (const auto& [name, time] : pages)
        for (const int16_t value : {int16_t(0), int16_t(-1)}) {
            const int16_t kept = *time;
            *time = value;
            written = writeSeeds(quickSave, stem + "-" + name + "-time" + std::to_string(value)) && written;
            *time = kept;
        }
    return written;
}

} // namespace

int main(int argc, char** argv) {
    const bool known = (argc == 4 || argc == 5) && (std::strcmp(argv[1], "quicksave") == 0 || std::strcmp(argv[1], "statesaver") == 0);
    if (!known) {
        std::fprintf(stderr, "usage: mkstatecorpus quicksave|statesaver IMAGE DIRECTORY [PREFIX]\n");
        return 2;
    }
    fixturemachine::FixtureImage image(argv[2]);
    if (!fixturemachine::loadFixtureMachine(image)) {
        std::fprintf(stderr, "mkstatecorpus: %s does not load\n", argv[2]);
        return 1;
    }
    const bool quickSave = std::strcmp(argv[1], "quicksave") == 0;
    const std::string prefix = argc == 5 ? argv[4] : "";
    int status = 0;
    for (int frames : {0, 40}) {
        for (int frame = 0; frame < frames; ++frame) emulateOneFrame();
        if (!writeSeeds(quickSave, std::string(argv[3]) + "/" + prefix + "frames" + std::to_string(frames))) status = 1;
    }
    if (!writeHostileSeeds(quickSave, std::string(argv[3]) + "/" + prefix + "frames40")) status = 1;
    g_kmrdEmu.Unload();
    return status;
}
