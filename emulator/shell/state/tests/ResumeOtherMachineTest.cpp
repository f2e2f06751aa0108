// A quit save names its machine: a QuickSave of each coprocessor machine resumed into each other
// machine of the same title (4000) is refused with the save file's message and -3, the machine as
// it was; into its own machine it resumes.
#include <cstdio>
#include <cstring>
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

    void load(const Machine& machine, int frames = kFrames) {
        g_kmrdEmu.Unload();
        image = readBinary(machine.image);
        const uint32_t length = uint32_t(image.size());
        image.resize(8 * 1024 * 1024, 0);
        testing::internal::CaptureStdout();
        const int32_t status = g_kmrdEmu.Load(image.data(), length, nullptr);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0) << machine.name;
        ASSERT_EQ(g_kmrdEmu.titleNumber, 4000) << machine.name;
        for (int frame = 0; frame < frames; ++frame)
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

// A quit save (16-byte header and QuickSave) with row `tag` taken out, or cut four bytes short, its
// length, padding and checksum written again.
std::vector<uint8_t> withoutRow(const std::vector<uint8_t>& blob, uint16_t tag, bool cutShort) {
    std::vector<uint8_t> save(blob.begin() + 16, blob.end());
    for (const QuickSaveChunk& chunk : quickSaveChunks(save)) {
        if (chunk.tag != tag) continue;
        if (cutShort) {
            EXPECT_EQ(chunk.payload - chunk.start, 6u) << "a long-form chunk";
            uint8_t* cursor = save.data() + chunk.start + 2;
            quicksave::PushBE32(cursor, chunk.length - 4);
            save.erase(save.begin() + chunk.payload + chunk.length - 4, save.begin() + chunk.payload + chunk.length);
        } else {
            save.erase(save.begin() + chunk.start, save.begin() + chunk.payload + chunk.length);
        }
        break;
    }
    const std::vector<QuickSaveChunk> chunks = quickSaveChunks(save);
    const uint32_t endMark = chunks.back().payload + chunks.back().length;
    save.resize(endMark + 2 + 3);  // the end mark and three zero bytes
    const uint32_t total = quicksave::kHeaderBytes + ((uint32_t(save.size()) - quicksave::kHeaderBytes) & ~3u);
    save.resize(total);
    std::memcpy(save.data() + 4, &total, 4);
    const uint32_t sum = quicksave::Checksum(save.data(), total);
    std::memcpy(save.data() + 8, &sum, 4);
    save.insert(save.begin(), blob.begin(), blob.begin() + 16);
    return save;
}

// Quit saves without one of the three rows that name the machine (the read map, the write map, the
// graphics coprocessor block), taken out or cut short, resumed into each machine: a machine with a
// coprocessor refuses every one (-3, the machine unchanged), so does a plain machine a save that
// names a coprocessor; a plain machine's own save without them loads, and each whole save resumes
// into its own machine only.
TEST_F(ResumeOtherMachine, SavesWithoutTheirMachineRows) {
    const Machine machines[] = {
        {"$7F40 coprocessor", C7F40CALC_IMAGE},
        {"command coprocessor", CMDCALC_IMAGE},
        {"graphics coprocessor", RZPCOMPUTE_IMAGE},
        {"plain", TALLY_IMAGE},
    };
    constexpr size_t kPlain = 3;
    struct Save {
        size_t from;
        std::string what;
        std::vector<uint8_t> bytes;
        bool whole;
    };
    std::vector<Save> saves;
    for (size_t from = 0; from < std::size(machines); ++from) {
        load(machines[from], 2);
        const std::vector<uint8_t> blob = savefile::buildSaveBlob();
        saves.push_back({from, "whole", blob, true});
        for (const uint16_t tag : {0x901, 0x902, 0xFE3})
            for (const bool cutShort : {false, true}) {
                char what[40];
                std::snprintf(what, sizeof what, "row %03X %s", tag, cutShort ? "cut short" : "taken out");
                saves.push_back({from, what, withoutRow(blob, tag, cutShort), false});
                EXPECT_LT(saves.back().bytes.size(), blob.size()) << what;
            }
    }
    for (size_t into = 0; into < std::size(machines); ++into) {
        load(machines[into], 2);
        std::vector<uint8_t> before = quickSave();
        for (const Save& save : saves) {
            SCOPED_TRACE(std::string("a save of the ") + machines[save.from].name + " machine, " + save.what +
                         ", into the " + machines[into].name + " machine");
            const bool loads = save.from == into && (save.whole || into == kPlain);
            testing::internal::CaptureStdout();
            const int32_t status = savefile::loadStateBytes(save.bytes.data(), uint32_t(save.bytes.size()), "q.break");
            const std::string output = testing::internal::GetCapturedStdout();
            if (loads) {
                EXPECT_EQ(status, 0) << output;
                before = quickSave();
            } else {
                EXPECT_EQ(status, savefile::kLoadFailed);
                EXPECT_EQ(quickSave(), before) << "the machine is unchanged";
            }
        }
    }
}

} // namespace
} // namespace shell_test
