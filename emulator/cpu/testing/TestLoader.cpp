#include "emulator/cpu/testing/TestLoader.h"

#include <fstream>
#include <iterator>

#include "emulator/apu/SoundCPU.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD::testing {

namespace {

constexpr uint32_t kIramSize = 2048;

struct SoundCycleUnit {
    uint16_t title;
    int32_t units;
};
constexpr SoundCycleUnit kSoundCycleUnits[] = {
    {4202, 5369}, {4397, 5369}, {4294, 4064}, {4342, 4688}, {4369, 5296}, {4389, 5296}, {4372, 5232}, {4396, 5013},
};

bool inRange(uint16_t title, uint16_t first, uint16_t last) { return title >= first && title <= last; }

// The timing settings a process starts with; parseCartridgeHeader changes them per title.
void defaultTiming() {
    System::s_lineLength = 349440;
    System::s_refreshCost = 12032;
    System::s_hOffset = 22528;
    System::s_refreshPosition = 137216 - 22528;
    System::s_hblankPosition = 262144 - 22528;
    System::s_visibleLines = 224;
    System::s_linesPerFrame = 262;
    System::s_autoJoypadLineOffset = 3;
    System::s_palFlag = 0;
}

}  // namespace

LoadSettings loadSettingsFor(const CartridgeSetup& setup) {
    const uint16_t title = setup.titleNumber;
    const uint8_t chip = setup.chipKind;
    LoadSettings s;
    s.mappingKind = setup.mappingKind;
    s.titleNumber = title;
    s.commandCoprocessorFitted = chip == 2;
    s.chipKind3 = chip == 3;
    s.coprocessor7F40Fitted =
        chip == 4 || (chip == 0 && (title == 4370 || title == 4375 || title == 4376 || inRange(title, 4412, 4414)));
    s.chipKind5 = chip == 5;
    s.acceleratorFitted = inRange(chip, 6, 11) || (chip == 0 && (inRange(title, 4252, 4260) || title == 4382));
    s.graphicsCoprocessorFitted = chip == 12;
    s.acceleratorStepLimit = 3;
    if (inRange(chip, 6, 11)) s.acceleratorStepLimit = chip - 5;
    else if (chip == 0 && inRange(title, 4255, 4260)) s.acceleratorStepLimit = 6;

    defaultTiming();
    CPU::internalCycle = s.acceleratorFitted ? 2048 : 1536;
    SoundCPU::s_cycleCost = 4656;
    for (const SoundCycleUnit& unit : kSoundCycleUnits)
        if (unit.title == title) SoundCPU::s_cycleCost = unit.units;
    if (inRange(title, 4230, 4233)) System::s_lineLength = 359424;
    SoundCPU::s_titleNumber = title;
    nTitleNumber = title;
    return s;
}

TestConsole::TestConsole() = default;

TestConsole::~TestConsole() {
    if (KMRDEmu::s_system == sys_.get()) KMRDEmu::s_system = nullptr;
    if (KMRDEmu::s_instance == &emu_) KMRDEmu::s_instance = nullptr;
}

void TestConsole::prepare(const LoadSettings& settings) {
    System::s_load = settings;
    sys_.reset(new System());  // zero-filled
    System& sys = *sys_;
    KMRDEmu::s_system = &sys;
    emu_.titleNumber = settings.titleNumber;
    KMRDEmu::s_instance = &emu_;
    sys.workRamPointer = sys.workRam;
    sys.workRamSize = sys.workRamSize2 = System::kWorkRamSize;
    cartridgeRam_.assign(System::kCartridgeRamCapacity, 0xFF);
    sys.cartridgeRam = cartridgeRam_.data();
    iram_.assign(kIramSize, 0);
    sys.acceleratorIram = iram_.data();
    sys.kx1.iram = iram_.data();
    sys.audio.bindPointers();
}

void TestConsole::powerUp(uint8_t* image, uint32_t length) {
    System& sys = *sys_;
    System::clearMemoryMap(sys.kx1.pages);
    System::clearMemoryMap(sys.pages);
    sys.buildMemoryMap();
    sys.powerOn();
    if (image) sys.parseCartridgeHeader(image, length);
    System::reset();
    sys.runFrame();
}

bool TestConsole::loadFile(const std::string& path, const LoadSettings& settings) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error_ = "cannot open " + path;
        return false;
    }
    return loadImage(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
                     settings);
}

bool TestConsole::loadImage(std::vector<uint8_t> image, const LoadSettings& settings) {
    image_ = std::move(image);
    prepare(settings);
    powerUp(image_.data(), uint32_t(image_.size()));
    if (!sys_->romImage) {
        error_ = "the header check refused the image";
        return false;
    }
    return true;
}

void TestConsole::loadWithoutRom(const LoadSettings& settings) {
    image_.clear();
    prepare(settings);
    powerUp(nullptr, 0);
}

}  // namespace KMRD::testing
