/*
 * Brings a test console up in the emulator's load order. loadSettingsFor lets applyTitleSettings
 * and prepareTitle write the process-wide settings, then copies System::s_load. prepare swaps in a
 * fresh System and buffers and registers them as the global console. powerUp rebuilds both memory
 * maps, powers on, parses the header, resets and runs one frame. The destructor clears each global
 * only if it still points at this console.
 */
#include "emulator/cpu/testing/TestLoader.h"

#include <fstream>
#include <iterator>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/TitleSettingsLoad.h"
#include "emulator/titles/PrepareTitle.h"

namespace KMRD::testing {

namespace {

constexpr uint32_t kIramSize = 2048;

}  // namespace

LoadSettings loadSettingsFor(const CartridgeSetup& setup) {
    // Must run before s_load is copied, since applyTitleSettings writes it; the setup's
    // mappingKind then replaces whatever the copy held.
    applyTitleSettings(setup.titleNumber, setup.chipKind);
    titles::prepareTitle(setup.titleNumber);
    LoadSettings settings = System::s_load;
    settings.mappingKind = setup.mappingKind;
    return settings;
}

TestConsole::TestConsole() = default;

TestConsole::~TestConsole() {
    // Each global is reset only while it still refers to this console, so a console created later
    // keeps its own registration.
    if (RZP::s_system == sys_.get()) g_rzp.detach();
    if (KMRDEmuCore::s_system == sys_.get()) KMRDEmuCore::s_system = nullptr;
    if (KMRDEmuCore::s_instance == &emu_) KMRDEmuCore::s_instance = nullptr;
}

void TestConsole::prepare(const LoadSettings& settings) {
    // A load starts the coprocessor afresh: its view and RAM follow this console's image.
    g_rzp.detach();
    System::s_load = settings;
    sys_.reset(new System());  // zero-filled
    System& sys = *sys_;
    KMRDEmuCore::s_system = &sys;
    emu_.titleNumber = settings.titleNumber;
    KMRDEmuCore::s_instance = &emu_;
    sys.workRamPointer = sys.workRam;
    sys.workRamSize = sys.workRamSize2 = System::kWorkRamSize;
    cartridgeRam_.assign(System::kCartridgeRamCapacity, 0xFF);
    sys.cartridgeRam = cartridgeRam_.data();
    iram_.assign(kIramSize, 0);
    sys.acceleratorIram = iram_.data();
    // The accelerator gets this console's buffers before power-on.
    setUpAccelerator(sys, cartridgeRam_.data(), iram_.data(), settings.titleNumber);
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
    // The whole file is read as raw bytes into one vector.
    return loadImage(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
                     settings);
}

bool TestConsole::loadImage(std::vector<uint8_t> image, const LoadSettings& settings) {
    image_ = std::move(image);
    prepare(settings);
    powerUp(image_.data(), uint32_t(image_.size()));
    // A refused header shows up only as romImage still being null after powerUp; the console stays
    // prepared and registered.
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
