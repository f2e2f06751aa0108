// The StateSaver format: its layout, the reader's checks, the capacity bound, snapshots against the
// live writer and round trips through the emulator object.
#include <openssl/evp.h>

#include <cstring>
#include <functional>

#include "emulator/apu/tests/dsp_test_support.h"
#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/state/MachineSnapshot.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/state/tests/StateTestSupport.h"

namespace shell_test {
namespace {

using namespace statesaver;

// Block sizes of a machine without cartridge RAM or waiting samples, and where blocks start.
constexpr uint32_t kBlocks1To10 = 105 + 131072 + 5 + 279 + 8 + 8 * 34 + 19 + 30 + 251 + 5;
constexpr uint32_t kBlock11BeforeRing = 65536 + 4 + 3 * 12 + 1 + 4 + 4 + 2 + 4 + 1 + 1;
constexpr uint32_t kBlock11 = 67536;
constexpr uint32_t kBlock6 = statesaver::kHeaderBytes + 105 + 131072 + 5 + 279 + 8;  // plus the cartridge RAM
constexpr uint32_t kRing = statesaver::kHeaderBytes + kBlocks1To10 + kBlock11BeforeRing;
constexpr uint32_t kBlock12 = statesaver::kHeaderBytes + kBlocks1To10 + kBlock11;
constexpr uint32_t kPlainStream = 304112;

KMRD::System& machine() {
    return *KMRDEmuCore::s_system;
}

std::vector<uint8_t> written(KMRD::System& s) {
    std::vector<uint8_t> stream(capacityFor(s));
    stream.resize(WriteState(s, stream.data(), uint32_t(stream.size())));
    return stream;
}

// A machine with nothing variable: no cartridge RAM, no coprocessor, no samples waiting and every
// page slot empty.
void makePlain(KMRD::System& s) {
    s.cartridgeRam = nullptr;
    s.cartridgeRamSize = 0;
    s.cartridgeRamMask = 0;
    KMRD::System::s_load.acceleratorFitted = 0;
    KMRD::System::s_load.coprocessor7F40Fitted = 0;
    KMRD::System::s_load.commandCoprocessorFitted = 0;
    KMRD::System::s_load.graphicsCoprocessorFitted = 0;
    std::memset(s.pages.read, 0, sizeof s.pages.read);
    std::memset(s.pages.write, 0, sizeof s.pages.write);
    s.audio.dsp.ringWrite = s.audio.dsp.ringRead = 100;
}

class StateSaver : public LoadTest {
protected:
    void loadFixture(const char* path) {
        saved = KMRD::System::s_load;
        ASSERT_EQ(load(readBinary(path)), 0) << output;
    }
    void TearDown() override {
        KMRD::System::s_load = saved;
        LoadTest::TearDown();
    }
    KMRD::LoadSettings saved;
};

TEST_F(StateSaver, PlainMachineLayout) {
    ASSERT_NO_FATAL_FAILURE(loadFixture(LOADCHECK_IMAGE));
    KMRD::System& s = machine();
    makePlain(s);
    std::vector<uint8_t> stream = written(s);
    ASSERT_EQ(stream.size(), kPlainStream);
    EXPECT_EQ(le32(stream, 0), 0xE40D99F3u);
    EXPECT_EQ(le32(stream, 4), kVersion);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data() + 28)), "2.2.0426.0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data() + 48)), "L.ARM");
    // Blocks 14-17 without their coprocessors: three zero words and a zero byte.
    EXPECT_EQ(std::vector<uint8_t>(stream.end() - 13, stream.end()), std::vector<uint8_t>(13, 0));
    // Every page slot empty: 8,192 single zero bytes, then the access times.
    EXPECT_EQ(std::count(stream.begin() + kBlock12, stream.begin() + kBlock12 + 8192, 0), 8192);
    EXPECT_TRUE(Read(2, s, stream.data(), uint32_t(stream.size())));

    // A page kind takes five bytes, a null slot one.
    s.pages.read[0] = 7;
    stream = written(s);
    ASSERT_EQ(stream.size(), kPlainStream + 4);
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + kBlock12, stream.begin() + kBlock12 + 6),
              (std::vector<uint8_t>{1, 7, 0, 0, 0, 0}));
}

TEST_F(StateSaver, RingStoresTheWaitingValues) {
    ASSERT_NO_FATAL_FAILURE(loadFixture(LOADCHECK_IMAGE));
    KMRD::System& s = machine();
    makePlain(s);
    ASSERT_NE(s.audio.dsp.ring, nullptr);
    for (uint32_t i = 0; i < kRingValues; ++i) s.audio.dsp.ring[i] = int16_t(i);
    s.audio.dsp.ringRead = 32760;
    s.audio.dsp.ringWrite = 8;
    std::vector<uint8_t> stream = written(s);
    ASSERT_EQ(stream.size(), kPlainStream + 32);
    EXPECT_EQ(stream[kRing + 4] | stream[kRing + 5] << 8, 32760);
    EXPECT_EQ(stream[kRing + 6] | stream[kRing + 7] << 8, 8);
    std::vector<int> values;
    for (uint32_t i = 0; i < 16; ++i) values.push_back(int16_t(stream[kRing + 8 + 2 * i] | stream[kRing + 9 + 2 * i] << 8));
    EXPECT_EQ(values, (std::vector<int>{32760, 32761, 32762, 32763, 32764, 32765, 32766, 32767, 0, 1, 2, 3, 4, 5, 6, 7}));

    // The load puts them back where they were, indices included.
    std::memset(s.audio.dsp.ring, 0, 2 * kRingValues);
    s.audio.dsp.ringRead = s.audio.dsp.ringWrite = 0;
    ASSERT_TRUE(Read(2, s, stream.data(), uint32_t(stream.size())));
    EXPECT_EQ(s.audio.dsp.ringRead, 32760);
    EXPECT_EQ(s.audio.dsp.ringWrite, 8);
    EXPECT_EQ(s.audio.dsp.ring[32767], 32767);
    EXPECT_EQ(s.audio.dsp.ring[7], 7);
    EXPECT_EQ(s.audio.dsp.ring[8], 0);

    s.audio.dsp.ringRead = s.audio.dsp.ringWrite = 5;
    EXPECT_EQ(written(s).size(), kPlainStream);
}

TEST_F(StateSaver, DmaSelectorsNameTheChannelsOwnFields) {
    ASSERT_NO_FATAL_FAILURE(loadFixture(LOADCHECK_IMAGE));
    KMRD::System& s = machine();
    makePlain(s);
    KMRD::System::DmaChannel* channels = s.dmaChannels;
    channels[0].source = nullptr;
    channels[0].addressInUse = KMRD::System::kHdmaTableAddress;
    channels[1].source = s.workRam + 16;
    channels[1].addressInUse = KMRD::System::kHdmaIndirectAddress;
    channels[2].source = s.workRam + 32;
    channels[2].addressInUse = KMRD::System::kHdmaTableAddress;
    const std::vector<uint8_t> stream = written(s);
    const auto tail = [&](int channel) {  // region pointer and selector of a record
        const size_t at = kBlock6 + 34 * size_t(channel) + 24;
        return std::vector<uint8_t>(stream.begin() + long(at), stream.begin() + long(at) + 6);
    };
    EXPECT_EQ(tail(0), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(tail(1), (std::vector<uint8_t>{16, 0, 0, 0, 0, 1}));
    EXPECT_EQ(tail(2), (std::vector<uint8_t>{32, 0, 0, 0, 0, 2}));

    channels[1].addressInUse = KMRD::System::kHdmaTableAddress;
    channels[1].source = nullptr;
    channels[2].addressInUse = KMRD::System::kHdmaIndirectAddress;
    ASSERT_TRUE(Read(2, s, stream.data(), uint32_t(stream.size())));
    EXPECT_EQ(channels[1].addressInUse, KMRD::System::kHdmaIndirectAddress);
    EXPECT_EQ(channels[1].source, s.workRam + 16);
    EXPECT_EQ(channels[2].addressInUse, KMRD::System::kHdmaTableAddress);

    std::vector<uint8_t> bad = stream;
    bad[kBlock6 + 29] = 3;
    redigest(bad);
    EXPECT_FALSE(Read(2, s, bad.data(), uint32_t(bad.size())));
}

// The genuine version-2 form of a current stream of a cartridge without coprocessors: the whole ring,
// then the word, write and read; and without the frame's visible-line count, the picture unit's last
// field (version 5), which only the four fitted flags follow.
std::vector<uint8_t> versionTwo(const std::vector<uint8_t>& stream, const KMRD::System& s, uint32_t ring) {
    const uint32_t waiting = 2 * ((s.audio.dsp.ringWrite - s.audio.dsp.ringRead) & (kRingValues - 1));
    std::vector<uint8_t> out(stream.begin(), stream.begin() + ring);
    const uint8_t* whole = reinterpret_cast<const uint8_t*>(s.audio.dsp.ring);
    out.insert(out.end(), whole, whole + 2 * kRingValues);
    out.insert(out.end(), stream.begin() + ring, stream.begin() + ring + 4);
    out.insert(out.end(), stream.begin() + ring + 6, stream.begin() + ring + 8);
    out.insert(out.end(), stream.begin() + ring + 4, stream.begin() + ring + 6);
    out.insert(out.end(), stream.begin() + ring + 8 + waiting, stream.end());
    out.erase(out.end() - 13 - 2, out.end() - 13);
    out[4] = 2;
    redigest(out);
    return out;
}

TEST_F(StateSaver, ReaderRefusesAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(loadFixture(SRAMWRITER_IMAGE));
    for (int frame = 0; frame < 30; ++frame) emu.RunFrame();
    KMRD::System& s = machine();
    s.audio.dsp.ringRead = 10;
    s.audio.dsp.ringWrite = 20;
    const std::vector<uint8_t> good = written(s);
    ASSERT_FALSE(good.empty());
    const uint32_t ring = kRing + s.cartridgeRamSize;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool mode0, mode1, mode2;
    };
    std::vector<Case> cases;
    cases.push_back({"three bytes", {good.begin(), good.begin() + 3}, false, false, false});
    {
        std::vector<uint8_t> b = good;
        b.push_back(0);
        cases.push_back({"one byte appended", b, true, false, false});
    }
    for (const uint32_t version : {0u, kVersion + 1}) {
        std::vector<uint8_t> b = good;
        b[4] = uint8_t(version);
        cases.push_back({"version outside 1 to the newest", b, true, false, false});
    }
    {
        std::vector<uint8_t> b = good;
        std::memset(b.data() + 28, 'x', 20);
        redigest(b);
        cases.push_back({"20-character version text", b, true, true, false});
    }
    {
        std::vector<uint8_t> b = good;
        b[4] = 2;
        cases.push_back({"version 3 relabelled 2", b, true, true, false});
    }
    cases.push_back({"genuine version 2", versionTwo(good, s, ring), true, true, true});
    {
        std::vector<uint8_t> b = good;
        b.back() = 6;  // the line-range renderer kind
        redigest(b);
        cases.push_back({"line-range kind 6", b, true, true, false});
    }
    {
        std::vector<uint8_t> b = good;
        b[ring + 4] = 0xFF;  // read index 65,535
        b[ring + 5] = 0xFF;
        redigest(b);
        cases.push_back({"ring index beyond the ring", b, true, true, false});
    }
    {
        const size_t block12 = kBlock12 + s.cartridgeRamSize + 20;  // the ring holds 10 values
        std::vector<uint8_t> five = good;
        five[block12] = 5;
        redigest(five);
        cases.push_back({"page kind 5", five, true, true, false});
    }
    {
        std::vector<uint8_t> b = good;
        const size_t size = kBlock6 + s.cartridgeRamSize - 8 - 4;  // block 4 ends with the RAM mask and size
        b[size] ^= 1;
        redigest(b);
        cases.push_back({"other cartridge RAM size", b, true, true, false});
    }

    {
        std::vector<uint8_t> b = good;
        b[statesaver::kHeaderBytes + 105 + 131072] ^= 0x10;  // block 3: the work RAM size
        redigest(b);
        cases.push_back({"other work RAM size", b, true, true, false});
    }
    {
        std::vector<uint8_t> b = good;
        const size_t echoStart = ring + 8 + 20 + 64 + 4;  // after the ring, the echo history and two half-words
        b[echoStart + 2] = 0x02;                           // 0x2xxxx: past the sound RAM
        redigest(b);
        cases.push_back({"relative pointer past its base", b, true, true, false});
    }
    {
        std::vector<uint8_t> b = good;
        size_t at = kBlock12 + s.cartridgeRamSize + 20;
        while (b[at] != 2) at += b[at] == 0 ? 1 : 5;  // the first work-RAM page entry
        b[at + 1] = 0x01;
        b[at + 2] = 0xF0;
        b[at + 3] = 0x01;  // 0x1F001: its 4 KiB would reach past work RAM
        redigest(b);
        cases.push_back({"work-RAM page entry past the end", b, true, true, false});
    }
    {
        KMRD::System::s_load.acceleratorFitted = 1;
        cases.push_back({"accelerator the cartridge lacks", written(s), true, true, false});
        KMRD::System::s_load.acceleratorFitted = 0;
    }
    {
        s.waitLoopDescriptor = 5;  // only indexes 0-4 name a polling loop
        cases.push_back({"wait-loop descriptor 5", written(s), true, true, false});
        s.waitLoopDescriptor = 0;
    }

    const std::vector<uint8_t> before = written(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(0, s, c.bytes.data(), uint32_t(c.bytes.size())), c.mode0);
        EXPECT_EQ(Read(1, s, c.bytes.data(), uint32_t(c.bytes.size())), c.mode1);
        if (!c.mode2) {
            EXPECT_FALSE(Load(s, c.bytes.data(), uint32_t(c.bytes.size()), 0));
            EXPECT_EQ(written(s), before);
        }
    }
    EXPECT_FALSE(IsStateSaverData(good.data(), 3));
    EXPECT_FALSE(Load(s, good.data(), uint32_t(good.size()), 1));
    EXPECT_TRUE(Read(2, s, cases[6].bytes.data(), uint32_t(cases[6].bytes.size())));
    s.waitLoopDescriptor = 4;
    const std::vector<uint8_t> lastDescriptor = written(s);
    s.waitLoopDescriptor = 0;
    EXPECT_TRUE(Read(2, s, lastDescriptor.data(), uint32_t(lastDescriptor.size())));
    EXPECT_EQ(s.waitLoopDescriptor, 4u);
}

TEST_F(StateSaver, RefusedLayerRendererKind) {
    ASSERT_NO_FATAL_FAILURE(loadFixture(LOADCHECK_IMAGE));
    KMRD::System& s = machine();
    makePlain(s);
    s.ppu.subScreen.apRenderer[0] = nullptr;
    std::vector<uint8_t> stream = written(s);
    // The sub screen's first renderer kind: block 13 up to the screen records, then 17 bytes in.
    const size_t block13 = kBlock12 + 8192 + 8193;
    const size_t screens = block13 + 65536 + 4096 + 2048 + 1024 + 10 + 4 + 96 + 1 + 672 + 1 + 6 + 2 + 14 + 4 + 1 + 1 +
                           4 + 239 + 239 * 32 + 239 + 1 + 1024 + 128 * 24 + 4;
    ASSERT_EQ(stream[screens + 17], 0);
    for (uint8_t kind : {uint8_t(2), uint8_t(0x2C)}) {
        std::vector<uint8_t> bad = stream;
        bad[screens + 17] = kind;
        redigest(bad);
        EXPECT_FALSE(Read(2, s, bad.data(), uint32_t(bad.size()))) << int(kind);
    }
    std::vector<uint8_t> good = stream;
    good[screens + 17] = 1;
    redigest(good);
    ASSERT_TRUE(Read(2, s, good.data(), uint32_t(good.size())));
    EXPECT_NE(s.ppu.subScreen.apRenderer[0], nullptr);
}

// BG1 in mode 1 (8 x 8 tiles, mask 0x1FF) saved with offsets and scrolls 0x300 and masks 0xFFFF:
// the load derives the mask from the layer's kind and the scrolls from the offsets, and the frames
// after it draw the layer (under AddressSanitizer, reading nothing past its tables).
TEST_F(StateSaver, PictureUnitScrollsAndMasksInBothFormats) {
    for (const bool quickSave : {true, false}) {
        SCOPED_TRACE(quickSave ? "QuickSave" : "StateSaver");
        ASSERT_NO_FATAL_FAILURE(loadFixture(LOADCHECK_IMAGE));
        emu.RunFrame();
        KMRD::System& s = machine();
        s.write8(0, 0x2100, 0x0F);
        s.write8(0, 0x2105, 0x01);
        s.write8(0, 0x2107, 0x03); // BG1 map 64 x 64
        s.write8(0, 0x212C, 0x01);
        KMRD::KPPU::LayerState& bg1 = s.ppu.layers[0];
        bg1.nHofs = bg1.nVofs = 0x300;
        bg1.nScrollX = bg1.nScrollY = 0x300;
        bg1.nHMask = bg1.nVMask = 0xFFFF;

        std::vector<uint8_t> stream;
        if (quickSave) {
            stream.resize(quicksave::boundFor(s));
            stream.resize(emu.SaveData(1, stream.data(), uint32_t(stream.size()), 0));
        } else {
            stream.resize(capacityFor(s));
            stream.resize(WriteState(s, stream.data(), uint32_t(stream.size())));
        }
        ASSERT_FALSE(stream.empty());
        bg1.nScrollX = bg1.nScrollY = 0;
        bg1.nHMask = bg1.nVMask = 0x1FF;
        if (quickSave) {
            ASSERT_EQ(emu.LoadData(1, stream.data(), uint32_t(stream.size()), 0, nullptr), stream.size());
        } else {
            ASSERT_TRUE(emu.LoadStateSaverData(stream.data(), uint32_t(stream.size()), 0));
        }

        EXPECT_EQ(bg1.nHMask, 0x1FF);
        EXPECT_EQ(bg1.nVMask, 0x1FF);
        EXPECT_EQ(bg1.nScrollX, 0x100);
        EXPECT_EQ(bg1.nScrollY, 0x101);
        for (int frame = 0; frame < 2; ++frame) emu.RunFrame();
        KMRD::System::s_load = saved;
        emu.Unload();
    }
}

TEST_F(StateSaver, SnapshotWritesWhatTheLiveWriterWrites) {
    MachineSnapshot snapshot;
    for (const char* path : {LOADCHECK_IMAGE, SRAMWRITER_IMAGE, TALLY_IMAGE, PPUPORTS_IMAGE}) {
        SCOPED_TRACE(path);
        ASSERT_NO_FATAL_FAILURE(loadFixture(path));
        for (int frame = 0; frame < 20; ++frame) emu.RunFrame();
        for (int fitted = 0; fitted < 16; ++fitted) {
            SCOPED_TRACE(fitted);
            KMRD::LoadSettings& load = KMRD::System::s_load;
            load.acceleratorFitted = fitted & 1;
            load.coprocessor7F40Fitted = (fitted >> 1) & 1;
            load.commandCoprocessorFitted = (fitted >> 2) & 1;
            load.graphicsCoprocessorFitted = (fitted >> 3) & 1;
            const std::vector<uint8_t> live = written(machine());
            ASSERT_FALSE(live.empty());
            MachineSnapshot::Capture(snapshot, machine());
            std::vector<uint8_t> fromSnapshot(capacityFor(machine()));
            fromSnapshot.resize(WriteSnapshot(snapshot, fromSnapshot.data(), uint32_t(fromSnapshot.size())));
            ASSERT_EQ(fromSnapshot, live);
        }
        KMRD::System::s_load = saved;
        emu.Unload();
    }
}

TEST_F(StateSaver, CapacityBoundIsExactEnough) {
    ASSERT_NO_FATAL_FAILURE(loadFixture(SRAMWRITER_IMAGE));
    KMRD::System& s = machine();
    ASSERT_NE(s.cartridgeRam, nullptr);
    s.cartridgeRamSize = KMRD::System::kCartridgeRamCapacity;
    s.cartridgeRamMask = s.cartridgeRamSize - 1;
    KMRD::LoadSettings& load = KMRD::System::s_load;
    load.acceleratorFitted = load.coprocessor7F40Fitted = load.commandCoprocessorFitted = 1;
    load.graphicsCoprocessorFitted = 1;
    s.audio.dsp.ringRead = 1;
    s.audio.dsp.ringWrite = 0;  // 32,767 values waiting
    for (int page = 0; page < KMRD::kPageCount; ++page) {
        s.pages.read[page] = KMRD::hostEntry(s.workRam + 4096 * (page % 32));
        s.kx1.pages.read[page] = KMRD::hostEntry(s.workRam + 4096 * (page % 32));
    }
    const uint32_t bound = capacityFor(s);
    std::vector<uint8_t> buffer(bound);
    const uint32_t length = WriteState(s, buffer.data(), bound);
    ASSERT_GT(length, kMinimumCapacity);
    EXPECT_LE(length, bound);
    std::vector<uint8_t> tight(length - 1);  // ASan sees any write past it
    EXPECT_EQ(WriteState(s, tight.data(), uint32_t(tight.size())), 0u);
    std::vector<uint8_t> exact(length);
    EXPECT_EQ(WriteState(s, exact.data(), length), length);
    EXPECT_EQ(WriteState(s, buffer.data(), kMinimumCapacity - 1), 0u);
}

// 300 frames, a snapshot written as a stream, 300 hashed frames; a fresh console loads the stream
// through the emulator object and runs to the same hashes.
TEST_F(StateSaver, SnapshotRoundTrip) {
    constexpr int kFrames = 300;
    MachineSnapshot snapshot;
    for (const char* path :
         {LOADCHECK_IMAGE, SRAMWRITER_IMAGE, SRAMSPAM_IMAGE, TALLY_IMAGE, PPUPORTS_IMAGE, CMDCALC_IMAGE,
          C7F40CALC_IMAGE}) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> file = readBinary(path);
        ASSERT_EQ(load(file), 0) << output;
        for (int frame = 0; frame < kFrames; ++frame) emu.RunFrame();
        if (KMRD::System::s_load.coprocessor7F40Fitted) {
            ASSERT_EQ(machine().coprocessor7F40.busy, KMRD::Coprocessor7F40::kRunning) << "taken while the program runs";
        }
        emu.CaptureSnapshot(&snapshot);
        std::vector<uint8_t> stream(capacityFor(machine()));
        stream.resize(emu.WriteSnapshotState(&snapshot, stream.data(), uint32_t(stream.size())));
        ASSERT_FALSE(stream.empty());
        std::vector<std::vector<uint8_t>> expected;
        for (int frame = 0; frame < kFrames; ++frame) {
            emu.RunFrame();
            expected.push_back(frameHash(machine()));
        }
        emu.Unload();
        ASSERT_EQ(load(file), 0) << output;
        ASSERT_TRUE(emu.IsStateSaverData(stream.data(), uint32_t(stream.size())));
        ASSERT_EQ(emu.VerifyStateSaverData(stream.data(), uint32_t(stream.size())), 1);
        ASSERT_TRUE(emu.LoadStateSaverData(stream.data(), uint32_t(stream.size()), 0));
        int differing = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            emu.RunFrame();
            if (frameHash(machine()) != expected[size_t(frame)]) ++differing;
        }
        EXPECT_EQ(differing, 0);
        emu.Unload();
    }
}

// The delay queue of title 4372 ages lazily: every way of saving the machine (the live writer, a
// rollback snapshot, a QuickSave) stores the delays the queue shows at that line.
TEST_F(StateSaver, EverySaveHoldsTheQueuedDelaysOfItsLine) {
    using SaveAndLoad = std::function<bool(KMRD::System&, const std::function<void()>& runOn)>;
    struct SavePath {
        const char* name;
        SaveAndLoad saveAndLoad;  // saves, calls runOn, loads what it saved
    };
    const SavePath paths[] = {
        {"live writer",
         [](KMRD::System& s, const std::function<void()>& runOn) {
             const std::vector<uint8_t> stream = written(s);
             runOn();
             return Load(s, stream.data(), uint32_t(stream.size()), 0);
         }},
        {"snapshot",
         [](KMRD::System& s, const std::function<void()>& runOn) {
             MachineSnapshot snapshot;
             MachineSnapshot::Capture(snapshot, s);
             runOn();
             std::vector<uint8_t> stream(capacityFor(s));
             stream.resize(WriteSnapshot(snapshot, stream.data(), uint32_t(stream.size())));
             return Load(s, stream.data(), uint32_t(stream.size()), 0);
         }},
        {"QuickSave",
         [](KMRD::System& s, const std::function<void()>& runOn) {
             std::vector<uint8_t> save(quicksave::boundFor(s));
             save.resize(quicksave::Write(s, save.data(), uint32_t(save.size())));
             runOn();
             return quicksave::Load(s, save.data(), uint32_t(save.size())) == 0;
         }},
    };
    for (const SavePath& path : paths) {
        SCOPED_TRACE(path.name);
        ASSERT_NO_FATAL_FAILURE(loadFixture(LOADCHECK_IMAGE));
        KMRD::test::TitleScope title(4372);
        KMRD::SoundDSP& dsp = machine().audio.dsp;
        auto lines = [&dsp](int count) {
            for (int line = 0; line < count; ++line) dsp.run(KMRD::SoundDSP::s_lineStep);
        };
        dsp.writeRegister(0x0A, 0x12);
        lines(100);
        dsp.writeRegister(0x1A, 0x34);
        lines(20);
        ASSERT_TRUE(path.saveAndLoad(machine(), [&] { lines(50); }));
        // Queued with 330: the first has waited 120 lines, the second 20.
        const uint32_t head = dsp.queueHead;
        ASSERT_NE(head, 0u);
        const uint32_t second = dsp.queue[head].next;
        ASSERT_NE(second, 0u);
        EXPECT_EQ(dsp.queue[head].reg, 0x0A);
        EXPECT_EQ(dsp.queue[head].delay, 210);
        EXPECT_EQ(dsp.queue[second].reg, 0x1A);
        EXPECT_EQ(dsp.queue[second].delay, 310);
        EXPECT_EQ(dsp.queue[second].next, 0);
        // The loaded machine applies them after the same number of lines.
        lines(208);
        EXPECT_NE(dsp.regs[0x0A], 0x12);
        lines(1);
        EXPECT_EQ(dsp.regs[0x0A], 0x12);
        lines(99);
        EXPECT_NE(dsp.regs[0x1A], 0x34);
        lines(1);
        EXPECT_EQ(dsp.regs[0x1A], 0x34);
        emu.Unload();
    }
}

} // namespace
} // namespace shell_test
