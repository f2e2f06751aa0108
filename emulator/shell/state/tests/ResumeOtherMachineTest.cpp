// A quit save names its machine: a QuickSave of each coprocessor machine resumed into each other
// machine of the same title (4000) is refused with the save file's message and -3, the machine as
// it was; into its own machine it resumes.
#include <string>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/SaveFile.h"
#include "emulator/shell/state/tests/StateTestSupport.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace shell_test {
namespace {

struct Machine {
    const char* name;
    const char* image;
};

const Machine kMachines[] = {
    {"$7F40 coprocessor", C7F40CALC_IMAGE},
    {"command coprocessor", CMDCALC_IMAGE},
    {"accelerator", KX1_TALLY_IMAGE},
    {"graphics coprocessor", RZPCOMPUTE_IMAGE},
};

constexpr int kFrames = 20;

class ResumeOtherMachine : public ::testing::Test {
protected:
    void SetUp() override {
        AudioOutput::s_noAudio = 1;
        g_settings.sramFile.reset();
        g_settings.useStateSaver = false;
    }
    void TearDown() override { g_kmrdEmu.Unload(); }

    void load(const Machine& machine) {
        g_kmrdEmu.Unload();
        image = readBinary(machine.image);
        const uint32_t length = uint32_t(image.size());
        image.resize(8 * 1024 * 1024, 0);
        testing::internal::CaptureStdout();
        const int32_t status = g_kmrdEmu.Load(image.data(), length, nullptr);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0) << machine.name;
        ASSERT_EQ(g_kmrdEmu.titleNumber, 4000) << machine.name;
        for (int frame = 0; frame < kFrames; ++frame)
            emulateOneFrame();
    }
    KMRD::System& sys() { return *KMRDEmuCore::s_system; }
    std::vector<uint8_t> quickSave() {
        std::vector<uint8_t> bytes(quicksave::boundFor(sys()));
        bytes.resize(g_kmrdEmu.SaveData(1, bytes.data(), uint32_t(bytes.size()), 0));
        return bytes;
    }

    std::vector<uint8_t> image;
};

TEST_F(ResumeOtherMachine, QuitSavesNameTheirMachine) {
    std::vector<std::vector<uint8_t>> saves, hashes;
    for (const Machine& machine : kMachines) {
        load(machine);
        saves.push_back(savefile::buildSaveBlob());
        hashes.push_back(frameHash(sys()));
    }
    for (size_t into = 0; into < std::size(kMachines); ++into) {
        for (size_t from = 0; from < std::size(kMachines); ++from) {
            SCOPED_TRACE(std::string("a save of the ") + kMachines[from].name + " machine into the " +
                         kMachines[into].name + " machine");
            load(kMachines[into]);
            const std::vector<uint8_t> before = quickSave();
            testing::internal::CaptureStdout();
            const int32_t status =
                savefile::loadStateBytes(saves[from].data(), uint32_t(saves[from].size()), "q.break");
            const std::string output = testing::internal::GetCapturedStdout();
            if (from == into) {
                EXPECT_EQ(status, 0) << output;
                EXPECT_EQ(frameHash(sys()), hashes[from]) << "the machine resumes where it was saved";
                emulateOneFrame();
            } else {
                EXPECT_EQ(status, savefile::kLoadFailed);
                EXPECT_NE(output.find("Save file q.break: the QuickSave was refused"), std::string::npos)
                    << output;
                EXPECT_EQ(quickSave(), before) << "the machine is unchanged";
            }
        }
    }
}

} // namespace
} // namespace shell_test
