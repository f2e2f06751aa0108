// ravik-kmrd with an emulator fault made on purpose, for the quit deadline's test: the frame
// KMRD_SPIN_FRAME (counted from 1 over every frame run through the emulator object, wherever it runs:
// the main loop, the first frame after a -resume load, the frame of a rollback seek) never ends. The
// fault lies inside the console's frame: the main CPU's step turns into an endless loop. Before that
// frame starts, the cartridge RAM as the last completed frame or state load left it is written to
// KMRD_SPIN_RAM_FILE (under a temporary name, then renamed: the file's existence is the sign that the
// spin has begun).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "emulator/cpu/System.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/ProgramMain.h"

namespace {

struct Spinner : KMRD::CPU {
    void spin() {
        for (volatile uint64_t turns = 0;; turns = turns + 1) {
        }
    }
};

class SpinningEmu final : public KMRDEmu {
public:
    void RunFrame() override {
        if (++frames_ == spinFrame_) {
            writeRam();
            s_system->stepFunction = static_cast<KMRD::CPU::Handler>(&Spinner::spin);
        }
        KMRDEmu::RunFrame();
    }

private:
    static void writeRam() {
        const KMRD::System& system = *s_system;
        const std::string path = std::getenv("KMRD_SPIN_RAM_FILE");
        const std::string partial = path + ".partial";
        if (FILE* file = std::fopen(partial.c_str(), "wb")) {
            std::fwrite(system.cartridgeRam, 1, system.cartridgeRamSize, file);
            std::fclose(file);
            std::rename(partial.c_str(), path.c_str());
        }
    }

    uint32_t frames_ = 0;
    uint32_t spinFrame_ = uint32_t(std::strtoul(std::getenv("KMRD_SPIN_FRAME"), nullptr, 10));
};

}  // namespace

int main(int argc, char** argv) {
    static SpinningEmu emu;
    g_settings.emu = &emu;
    return runEmulatorProgram(argc, argv);
}
