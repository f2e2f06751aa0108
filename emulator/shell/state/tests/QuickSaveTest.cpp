// The QuickSave format: field tables against the rows, the encodings, the reader's checks and a
// save/load through the emulator object.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <map>

#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/QuickSaveFields.h"
#include "emulator/shell/state/QuickSaveRows.h"
#include "emulator/shell/state/tests/StateTestSupport.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/stubs/ScriptedController.h"

namespace shell_test {
namespace {

using namespace quicksave;

struct Chunk {
    uint32_t headerBytes;
    uint32_t offset;  // of the payload, from the buffer start
    uint32_t length;
};

// The chunks of a written QuickSave by tag (the end mark stops the walk).
std::map<uint16_t, Chunk> chunksOf(const std::vector<uint8_t>& save) {
    std::map<uint16_t, Chunk> chunks;
    for (const QuickSaveChunk& chunk : quickSaveChunks(save))
        chunks[chunk.tag] = {chunk.payload - chunk.start, chunk.payload, chunk.length};
    return chunks;
}

class QuickSaveTest : public LoadTest {
protected:
    KMRD::System& sys() { return *KMRDEmuCore::s_system; }
    std::vector<uint8_t> save() {
        std::vector<uint8_t> bytes(boundFor(sys()));
        bytes.resize(emu.SaveData(1, bytes.data(), uint32_t(bytes.size()), 0));
        return bytes;
    }
    // A digest of the state the bound rows carry: work RAM, cartridge RAM, VRAM and the CPU registers.
    std::vector<uint8_t> machine() {
        KMRD::System& s = sys();
        std::vector<uint8_t> bytes(s.workRam, s.workRam + KMRD::System::kWorkRamSize);
        if (s.cartridgeRam != nullptr) bytes.insert(bytes.end(), s.cartridgeRam, s.cartridgeRam + s.cartridgeRamSize);
        bytes.insert(bytes.end(), s.ppu.pVram, s.ppu.pVram + KMRD::KPPU::kVramSize);
        for (uint32_t value : {uint32_t(s.programCounter), uint32_t(s.a), uint32_t(s.x), uint32_t(s.y), uint32_t(s.s),
                               uint32_t(s.d), uint32_t(s.dbr), uint32_t(s.cycles)})
            for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
        return bytes;
    }
    // A stream of the given chunks then the end mark, as Read takes it.
    static std::vector<uint8_t> stream(const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& chunks) {
        std::vector<uint8_t> bytes;
        for (const auto& [tag, payload] : chunks) {
            uint8_t header[6];
            bytes.insert(bytes.end(), header, header + writeChunkHeader(header, tag, uint32_t(payload.size())));
            bytes.insert(bytes.end(), payload.begin(), payload.end());
        }
        bytes.insert(bytes.end(), {0x0F, 0xFF, 0, 0, 0});
        return bytes;
    }
};

TEST(QuickSaveRows, FieldTablesAgreeWithTheRows) {
    EXPECT_EQ(checkFieldTables(), std::vector<std::string>{});
    for (size_t i = 1; i < kQuickSaveRowCount; ++i) EXPECT_LT(kQuickSaveRows[i - 1].tag, kQuickSaveRows[i].tag);
    const std::vector<uint16_t> unbound = unboundRows();
    std::cout << unbound.size() << " of " << kQuickSaveRowCount << " rows have no field yet:";
    for (uint16_t tag : unbound) std::printf(" %03X", tag);
    std::cout << std::endl;
}

TEST(QuickSaveEncoding, ChunkHeadersAndTotals) {
    struct Case {
        uint32_t length;
        std::vector<uint8_t> header;
    } cases[] = {
        {15, {0xF4, 0x05}},
        {16, {0x04, 0x05, 0x00, 0x00, 0x00, 0x10}},
        {1, {0x14, 0x05}},
        {0, {0x04, 0x05, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        uint8_t header[6];
        const uint32_t bytes = writeChunkHeader(header, 0x405, c.length);
        EXPECT_EQ(std::vector<uint8_t>(header, header + bytes), c.header) << c.length;
    }
    EXPECT_EQ(totalLength(1001), 1016u);
    EXPECT_EQ(totalLength(1000), 1012u);
    EXPECT_EQ(totalLength(2), 16u);
}

using QuickSaveMachine = QuickSaveTest;

TEST_F(QuickSaveMachine, PointerEncodings) {
    ASSERT_EQ(load(readBinary(SRAMWRITER_IMAGE)), 0) << output;
    KMRD::System& s = sys();
    uint32_t value = 0;
    EXPECT_TRUE(encodePageSlot(s, s.pages.scratchRam, 42, value));
    EXPECT_EQ(value, 42u);
    EXPECT_TRUE(encodePageSlot(s, s.pages.scratchRam, KMRD::hostEntry(s.workRam + 16), value));
    EXPECT_EQ(value, 8308u);
    EXPECT_TRUE(encodePageSlot(s, s.pages.scratchRam, KMRD::hostEntry(s.pages.scratchRam + 4096), value));
    EXPECT_EQ(value, 100u + 4096);
    EXPECT_TRUE(encodePageSlot(s, s.pages.scratchRam, KMRD::hostEntry(s.romImage + 0x8000), value));
    EXPECT_EQ(value, 139364u + 0x8000);
    uint8_t outside[16];
    EXPECT_FALSE(encodePageSlot(s, s.pages.scratchRam, KMRD::hostEntry(outside), value));

    struct SlotCase {
        uint32_t value;
        bool valid;
        uintptr_t slot;
    } slots[] = {
        {42, true, 42},
        {8308, true, KMRD::hostEntry(s.workRam + 16)},
        {kSlotWorkRam + KMRD::System::kWorkRamSize - 4096, true,
         KMRD::hostEntry(s.workRam + KMRD::System::kWorkRamSize - 4096)},
        {kSlotWorkRam + KMRD::System::kWorkRamSize - 4095, false, 0},  // the page would reach past work RAM
        {kSlotPageArea + 8192 - 4095, false, 0},
        {kSlotRom + s.romSize, false, 0},
        {0xFFFFFFFF, false, 0},
    };
    for (const SlotCase& c : slots) {
        uintptr_t slot = 0;
        EXPECT_EQ(decodePageSlot(s, s.pages.scratchRam, c.value, slot), c.valid) << c.value;
        if (c.valid) {
            EXPECT_EQ(slot, c.slot) << c.value;
        }
    }

    RegionTable regions;
    BeginStream(s, regions);
    EXPECT_EQ(encodeRegionPointer(regions, nullptr), kNullPointer);
    EXPECT_EQ(encodeRegionPointer(regions, outside), kNoRegion);
    EXPECT_EQ(decodeRegionPointer(regions, kNoRegion), nullptr);
    EXPECT_EQ(decodeRegionPointer(regions, kNullPointer), nullptr);
    EXPECT_EQ(encodeRegionPointer(regions, s.workRam + 16), 16u);
    EXPECT_EQ(encodeRegionPointer(regions, s.cartridgeRam + 5), 0x73000005u);
    EXPECT_EQ(decodeRegionPointer(regions, 0x73000005u), s.cartridgeRam + 5);
    EXPECT_EQ(decodeRegionPointer(regions, 0x73000000u | s.cartridgeRamSize), nullptr);  // past the RAM
    EXPECT_EQ(decodeRegionPointer(regions, 0x76000010u), s.ppu.pVram + 16);
}

// The written stream: fixed rows, VRAM words, cartridge RAM and the header.
TEST_F(QuickSaveMachine, WrittenLayout) {
    ASSERT_EQ(load(readBinary(SRAMWRITER_IMAGE)), 0) << output;
    for (int frame = 0; frame < 40; ++frame) emu.RunFrame();
    KMRD::System& s = sys();
    s.ppu.pVram[0] = 0x34;
    s.ppu.pVram[1] = 0x12;
    const std::vector<uint8_t> bytes = save();
    ASSERT_GT(bytes.size(), kHeaderBytes);
    const auto chunks = chunksOf(bytes);
    EXPECT_EQ(chunks.at(0xFE0).length, 556u);
    EXPECT_EQ(chunks.at(0xFE3).length, 797u);
    EXPECT_EQ(chunks.count(0xFE2), 0u);
    EXPECT_EQ(chunks.at(0xD06).length, 65536u);
    EXPECT_EQ(bytes[chunks.at(0xD06).offset], 0x12);  // big-endian words
    EXPECT_EQ(bytes[chunks.at(0xD06).offset + 1], 0x34);
    ASSERT_EQ(chunks.at(0x701).length, 8192u);
    EXPECT_TRUE(std::equal(s.cartridgeRam, s.cartridgeRam + 8192, bytes.begin() + chunks.at(0x701).offset));
    for (const auto& [tag, chunk] : chunks) EXPECT_EQ(chunk.headerBytes, chunk.length <= 15 ? 2u : 6u) << tag;
    // Header: complete magic, the total, the checksum of everything after it.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x6C, 0x24, 0x57, 0x13}));
    EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24, uint32_t(bytes.size()));
    EXPECT_EQ(bytes[8] | bytes[9] << 8 | bytes[10] << 16 | uint32_t(bytes[11]) << 24,
              Checksum(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(bytes.size() % 4, 0u);
    // Writing changes nothing: a second write is the same.
    EXPECT_EQ(save(), bytes);
    // The size the load took: a caller buffer of exactly that size takes the QuickSave, a shorter one gives 0.
    EXPECT_EQ(emu.quickSaveSize, bytes.size());
    EXPECT_EQ(emu.quickSaveBuffer.size(), boundFor(s));
    std::vector<uint8_t> exact(bytes.size());
    EXPECT_EQ(emu.SaveData(1, exact.data(), uint32_t(exact.size()), 0), bytes.size());
    EXPECT_EQ(exact, bytes);
    std::vector<uint8_t> small(bytes.size() - 1);
    EXPECT_EQ(emu.SaveData(1, small.data(), uint32_t(small.size()), 0), 0u);
}

TEST_F(QuickSaveMachine, NoCartridgeRamChunkWithoutRam) {
    ASSERT_EQ(load(readBinary(LOADCHECK_IMAGE)), 0) << output;
    const auto chunks = chunksOf(save());
    EXPECT_EQ(chunks.count(0x701), 0u);
    EXPECT_EQ(chunks.count(0x801), 1u);
}

// Save, run on, load: the bound state is back; the next frames run as after the save.
TEST_F(QuickSaveMachine, SaveRunLoad) {
    ASSERT_EQ(load(readBinary(SRAMWRITER_IMAGE)), 0) << output;
    for (int frame = 0; frame < 20; ++frame) emu.RunFrame();
    const std::vector<uint8_t> bytes = save();
    const std::vector<uint8_t> saved = machine();
    for (int frame = 0; frame < 30; ++frame) emu.RunFrame();  // the RAM pattern is written meanwhile
    ASSERT_NE(machine(), saved);
    uint32_t done = 5;
    ASSERT_EQ(emu.LoadData(1, bytes.data(), uint32_t(bytes.size()), 0, &done), bytes.size());
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(machine(), saved);
}

// The output ring's samples travel as row 0xF80; the writer first brings the layer pointers back to
// the character bases, so a stale pointer never reaches the stream.
TEST_F(QuickSaveMachine, SampleRingAndLayerPointers) {
    ASSERT_EQ(load(readBinary(SRAMWRITER_IMAGE)), 0) << output;
    for (int frame = 0; frame < 10; ++frame) emu.RunFrame();
    KMRD::System& s = sys();
    KMRD::KPPU& ppu = s.ppu;
    int16_t* ring = s.audio.dsp.ring;
    for (uint32_t i = 0; i < KMRD::SoundDSP::kRingSamples; ++i) ring[i] = int16_t(i * 7 + 1);
    const std::vector<int16_t> samples(ring, ring + KMRD::SoundDSP::kRingSamples);
    ppu.layers[0].nCharBase = 5;
    ppu.layers[0].pTiles8 = ppu.pTiles8bpp + 2 * 0x2000;  // stale: base 2
    const std::vector<uint8_t> bytes = save();
    EXPECT_EQ(ppu.layers[0].pTiles8, ppu.pTiles8bpp + 5 * 0x2000);
    EXPECT_EQ(chunksOf(bytes).at(0xF80).length, 65536u);

    std::fill(ring, ring + KMRD::SoundDSP::kRingSamples, int16_t(0));
    KMRD::KPPU::setLayerCharBase(ppu, 0, 1);
    ASSERT_EQ(emu.LoadData(1, bytes.data(), uint32_t(bytes.size()), 0, nullptr), bytes.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), ring));
    EXPECT_EQ(ppu.layers[0].nCharBase, 5);
    EXPECT_EQ(ppu.layers[0].pTiles8, ppu.pTiles8bpp + 5 * 0x2000);
}

// The accelerator registers its rows name travel with the stream.
TEST_F(QuickSaveMachine, AcceleratorRegisters) {
    ASSERT_EQ(load(readBinary(SRAMWRITER_IMAGE)), 0) << output;
    KMRD::KX1& kx1 = KMRDEmuCore::s_system->kx1;
    const auto registers = [&kx1] {
        return std::vector<int64_t>{kx1.pbr, kx1.pc, kx1.openBus, kx1.cycles,
                                    kx1.pages.accessTime[0x123], kx1.pages.fastRom};
    };
    kx1.pbr = 0xC1;
    kx1.pc = 0x8765;
    kx1.openBus = 0x5A;
    kx1.cycles = -1234;
    kx1.pages.accessTime[0x123] = KMRD::kAccessAcceleratorRam;  // saved times are the builders' own
    kx1.pages.fastRom = 1;
    const std::vector<int64_t> saved = registers();
    const std::vector<uint8_t> bytes = save();
    kx1.pbr = kx1.openBus = kx1.pages.fastRom = 0;
    kx1.pc = 0;
    kx1.cycles = 0;
    kx1.pages.accessTime[0x123] = KMRD::kAccessAcceleratorIram;
    ASSERT_EQ(emu.LoadData(1, bytes.data(), uint32_t(bytes.size()), 0, nullptr), bytes.size());
    EXPECT_EQ(registers(), saved);
}

// A channel's address-in-use selector goes through the stream as the offset of the address it
// names; an offset naming anything else refuses the stream.
TEST_F(QuickSaveMachine, ChannelAddressInUse) {
    ASSERT_EQ(load(readBinary(SRAMWRITER_IMAGE)), 0) << output;
    emu.RunFrame();
    sys().dmaChannels[3].addressInUse = KMRD::System::kHdmaIndirectAddress;
    sys().dmaChannels[5].addressInUse = KMRD::System::kHdmaTableAddress;
    const std::vector<uint8_t> bytes = save();
    sys().dmaChannels[3].addressInUse = KMRD::System::kHdmaTableAddress;
    sys().dmaChannels[5].addressInUse = KMRD::System::kHdmaIndirectAddress;
    uint32_t done = 5;
    ASSERT_EQ(emu.LoadData(1, bytes.data(), uint32_t(bytes.size()), 0, &done), bytes.size());
    EXPECT_EQ(sys().dmaChannels[3].addressInUse, KMRD::System::kHdmaIndirectAddress);
    EXPECT_EQ(sys().dmaChannels[5].addressInUse, KMRD::System::kHdmaTableAddress);

    const Chunk chunk = chunksOf(bytes).at(0x614);
    ASSERT_EQ(chunk.length, 32u);
    for (uint32_t bad : {1u, uint32_t(offsetof(KMRD::System::DmaChannel, tableAddress))}) {  // channel 0's, in slot 3
        std::vector<uint8_t> stream(bytes.begin() + kHeaderBytes, bytes.end());
        uint8_t* cursor = stream.data() + (chunk.offset - kHeaderBytes) + 3 * 4;
        PushBE32(cursor, bad);
        bool pad = false;
        std::string error;
        EXPECT_FALSE(Read(sys(), stream.data(), uint32_t(stream.size()), pad, error)) << bad;
        EXPECT_NE(error.find("Tag=0614"), std::string::npos) << error;
        EXPECT_EQ(sys().dmaChannels[3].addressInUse, KMRD::System::kHdmaIndirectAddress);
    }
}

// The picture unit's pointers and renderer slots: the frame write pointer picks its buffer through
// the whole load path, a renderer comes back by its stream id, and a stored pointer outside its base
// refuses the stream.
TEST_F(QuickSaveMachine, PictureUnitPointersAndRenderers) {
    ASSERT_EQ(load(readBinary(LOADCHECK_IMAGE)), 0) << output;
    KMRD::KPPU& ppu = sys().ppu;
    ppu.nRenderState = 1;
    ppu.pNextLine256 = ppu.aFrames[2].pPixels + 50;  // 100 bytes into buffer 2
    const KMRD::KPPU::LayerRenderFn chosen = KMRD::KPPU::s_rendererRegistry[5].layerFunction;
    ASSERT_NE(chosen, nullptr);
    ppu.mainScreen.apRenderer[1] = chosen;
    const std::vector<uint8_t> bytes = save();
    ASSERT_FALSE(bytes.empty());

    ppu.pNextLine256 = ppu.aFrames[0].pPixels;
    ppu.mainScreen.apRenderer[1] = KMRD::KPPU::s_rendererRegistry[0].layerFunction;
    ASSERT_EQ(emu.LoadData(1, bytes.data(), uint32_t(bytes.size()), 0, nullptr), bytes.size());
    EXPECT_EQ(KMRD::KPPU::currentFrameIndex(ppu), 2);
    EXPECT_EQ(ppu.pNextLine256, ppu.aFrames[2].pPixels);
    EXPECT_EQ(ppu.mainScreen.apRenderer[1], chosen);
    EXPECT_EQ(ppu.mainScreen.aRendererId[1], KMRD::KPPU::s_rendererRegistry[5].rendererId);

    // BG1's 8-bpp tile pointer (first element of 0xC30) 4 x 64 KiB past VRAM: refused, nothing applied.
    const auto chunks = chunksOf(bytes);
    std::vector<uint8_t> bad = bytes;
    const uint32_t at = chunks.at(0xC30).offset;
    bad[at] = 0x00, bad[at + 1] = 0x04, bad[at + 2] = 0x00, bad[at + 3] = 0x00;
    const uint32_t sum = Checksum(bad.data(), uint32_t(bad.size()));
    std::memcpy(bad.data() + 8, &sum, 4);
    ppu.nBrightness = 3;
    testing::internal::CaptureStdout();
    EXPECT_EQ(emu.LoadData(1, bad.data(), uint32_t(bad.size()), 0, nullptr), 0u);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ppu.nBrightness, 3);
}

// A renderer slot holding a function the registry does not know: no stream, the slot untouched.
void notARenderer(KMRD::KPPU&, KMRD::KPPU::ScreenState&, int) {}

TEST_F(QuickSaveMachine, UnknownRendererIsNoStream) {
    ASSERT_EQ(load(readBinary(LOADCHECK_IMAGE)), 0) << output;
    KMRD::KPPU& ppu = sys().ppu;
    ppu.subScreen.apRenderer[3] = notARenderer;
    std::vector<uint8_t> bytes(boundFor(sys()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(emu.SaveData(1, bytes.data(), uint32_t(bytes.size()), 0), 0u);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("B0B"), std::string::npos) << printed;
    EXPECT_EQ(ppu.subScreen.apRenderer[3], notARenderer);
    ppu.subScreen.apRenderer[3] = nullptr;
}

// Unknown tags are skipped; a known row is applied.
TEST_F(QuickSaveMachine, ReaderSkipsUnknownTags) {
    ASSERT_EQ(load(readBinary(LOADCHECK_IMAGE)), 0) << output;
    const std::vector<uint8_t> bytes = stream({{0x12D, {1, 2, 3}}, {0x405, {0x12, 0x34}}, {0x406, {0x56, 0x78}}});
    bool pad = true;
    std::string error;
    EXPECT_TRUE(Read(sys(), bytes.data(), uint32_t(bytes.size()), pad, error)) << error;
    EXPECT_EQ(sys().x, 0x1234);
    EXPECT_EQ(sys().y, 0x5678);
    EXPECT_FALSE(pad);
}

// Refused streams leave the machine as it was, with the error line.
TEST_F(QuickSaveMachine, RefusedStreamsChangeNothing) {
    ASSERT_EQ(load(readBinary(SRAMWRITER_IMAGE)), 0) << output;
    for (int frame = 0; frame < 40; ++frame) emu.RunFrame();
    const std::vector<uint8_t> whole = save();
    for (int frame = 0; frame < 3; ++frame) emu.RunFrame();
    sys().x = 0x4444;
    const std::vector<uint8_t> before = machine();

    // Cut after the $4200 shadow row, zeros after it: a zero header is not above the last tag.
    const auto chunks = chunksOf(whole);
    std::vector<uint8_t> cut(whole.begin() + kHeaderBytes,
                             whole.begin() + chunks.at(0x4B3).offset + chunks.at(0x4B3).length);
    cut.resize(cut.size() + 8, 0);
    const std::vector<uint8_t> repeated = stream({{0x405, {0x12, 0x34}}, {0x405, {0x56, 0x78}}});
    const std::vector<uint8_t> pastEnd = stream({{0x405, {0x12, 0x34}}, {0x802, std::vector<uint8_t>(4)}});
    std::vector<uint8_t> badSlot = stream({{0x901, std::vector<uint8_t>(4 * 4096, 0xFF)}});
    const std::vector<uint8_t> otherRamSize = stream({{0x405, {0x12, 0x34}}, {0x711, {0x00, 0x01, 0x00, 0x00}}});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t limit;
        const char* message;
    } cases[] = {
        {"cut after 4B3", cut, uint32_t(cut.size()), "Tag=0000, nLastTag=04b3"},
        {"repeated tag", repeated, uint32_t(repeated.size()), "Tag=0405, nLastTag=0405"},
        {"payload past the limit", pastEnd, uint32_t(pastEnd.size() - 8), "Tag=0802"},
        {"page slot outside", badSlot, uint32_t(badSlot.size()), "Tag=0901"},
        {"another cartridge RAM size", otherRamSize, uint32_t(otherRamSize.size()), "Tag=0711"},
        {"empty", {}, 0, "SrcOffset=0"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> exact(c.bytes.begin(), c.bytes.begin() + c.limit);  // ASan sees any over-read
        bool pad = false;
        std::string error;
        EXPECT_FALSE(Read(sys(), exact.data(), c.limit, pad, error));
        EXPECT_EQ(error.rfind("QuickSave Data Error: Idx=", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(machine(), before);
    }
}

// The $7F40 coprocessor's rows: the window pointer as its fixed offset from the data RAM, not used
// on reading; the program origin as an offset into the ROM image, refused past its end; the 3-byte
// data-RAM register in a 4-byte element.
TEST_F(QuickSaveMachine, Coprocessor7F40Rows) {
    ASSERT_EQ(load(readBinary(C7F40CALC_IMAGE)), 0) << output;
    for (int frame = 0; frame < 5; ++frame) emu.RunFrame();
    KMRD::Coprocessor7F40& c = sys().coprocessor7F40;
    c.ramData[0] = 0x11;
    c.ramData[1] = 0x22;
    c.ramData[2] = 0x33;
    const std::vector<uint8_t> bytes = save();
    const auto chunks = chunksOf(bytes);
    const auto payload = [&](uint16_t tag) {
        const Chunk& chunk = chunks.at(tag);
        return std::vector<uint8_t>(bytes.begin() + chunk.offset, bytes.begin() + chunk.offset + chunk.length);
    };
    EXPECT_EQ(payload(0x101), (std::vector<uint8_t>{0xFF, 0xFF, 0xA0, 0x00}));  // window - $6000
    EXPECT_EQ(payload(0x10D), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x00}));  // $01:8000, ROM offset 0x8000
    EXPECT_EQ(payload(0x10B), (std::vector<uint8_t>{0x00, 0x33, 0x22, 0x11}));
    EXPECT_EQ(chunks.at(0x12C).length, 4u);

    const uint32_t romSize = sys().romSize;
    const auto bigEndian = [](uint32_t value) {
        return std::vector<uint8_t>{uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    };
    // A machine with a coprocessor takes no stream without the rows that name the machine.
    const auto withMachineRows = [&](std::vector<std::pair<uint16_t, std::vector<uint8_t>>> rows) {
        for (const uint16_t tag : {0x901, 0x902, 0xFE3}) rows.push_back({tag, payload(tag)});
        return stream(rows);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
        const uint8_t* programBase;
    } cases[] = {
        {"origin at the image end", withMachineRows({{0x10D, bigEndian(romSize)}}), false, c.programBase},
        {"the last byte", withMachineRows({{0x10D, bigEndian(romSize - 1)}}), true, sys().romImage + romSize - 1},
        {"no origin", withMachineRows({{0x10D, bigEndian(kNullPointer)}}), true, nullptr},
        {"any window pointer: not used", withMachineRows({{0x101, {0, 0, 0, 0}}, {0x10B, {9, 1, 2, 3}}}), true,
         nullptr},
        {"without the machine rows", stream({{0x10D, bigEndian(kNullPointer)}}), false, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        bool pad = false;
        std::string error;
        const bool loaded = Read(sys(), k.bytes.data(), uint32_t(k.bytes.size()), pad, error);
        EXPECT_EQ(loaded, k.loads) << error;
        EXPECT_EQ(c.programBase, k.programBase);
    }
    EXPECT_EQ(c.ramData[0], 3);
    EXPECT_EQ(c.ramData[1], 2);
    EXPECT_EQ(c.ramData[2], 1);
}

// The pad registers: to the controller when the stream holds them, else through the bus.
TEST_F(QuickSaveMachine, PadRegistersRestored) {
    KMRD::fakes::ScriptedController controller;
    image = readBinary(LOADCHECK_IMAGE);
    const uint32_t length = uint32_t(image.size());
    image.resize(8 * 1024 * 1024, 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(emu.Load(image.data(), length, &controller), 0);
    testing::internal::GetCapturedStdout();
    KMRD::System& s = sys();
    s.last4016 = 1;
    s.last4200 = 0x81;
    s.last4201 = 0xFF;
    const std::vector<uint8_t> bytes = save();
    controller.calls.clear();
    ASSERT_EQ(emu.LoadData(1, bytes.data(), uint32_t(bytes.size()), 0, nullptr), bytes.size());
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"write4016(1)", "write4200(129)", "write4201(255)"}));

    // Without the 0x4B3 chunk: bus writes, $4200 rebuilt from the loaded enables (NMI and pad read).
    s.last4200 = 0;
    s.ioPort = 0x40;
    const std::vector<uint8_t> noPads =
        stream({{0x405, {0x12, 0x34}}, {0x489, {1}}, {0x48A, {0}}, {0x48B, {0}}, {0x48C, {1}}});
    bool pad = true;
    std::string error;
    controller.calls.clear();
    ASSERT_TRUE(Read(s, noPads.data(), uint32_t(noPads.size()), pad, error)) << error;
    EXPECT_FALSE(pad);
    EXPECT_EQ(s.last4200, 0x81);
    EXPECT_EQ(s.last4201, 0x40);
}

// Whole QuickSaves through LoadData: magic, length and checksum checks, the old magics' real limit.
TEST_F(QuickSaveMachine, HeaderChecks) {
    ASSERT_EQ(load(readBinary(SRAMWRITER_IMAGE)), 0) << output;
    const std::vector<uint8_t> whole = save();
    const uint16_t savedX = sys().x;
    sys().x = 0x4444;
    const std::vector<uint8_t> before = machine();
    const auto withWord = [&](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
        return bytes;
    };
    std::vector<uint8_t> huge(kLengthLimit, 0);
    huge = withWord(huge, 0, kMagicComplete);
    huge = withWord(huge, 4, kLengthLimit);
    huge = withWord(huge, 8, Checksum(huge.data(), kLengthLimit));
    std::vector<uint8_t> oldCut(whole.begin(), whole.begin() + 400);
    oldCut = withWord(oldCut, 0, kMagicOldB);
    std::vector<uint8_t> badSum = whole;
    badSum[100] ^= 1;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"length 0xF0000", huge},
        {"old magic, cut", oldCut},
        {"checksum", badSum},
        {"length field", withWord(whole, 4, uint32_t(whole.size() - 4))},
        {"magic while writing", withWord(whole, 0, kMagicWriting)},
        {"short", std::vector<uint8_t>(whole.begin(), whole.begin() + 11)},
    };
    testing::internal::CaptureStdout();
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(emu.LoadData(1, c.bytes.data(), uint32_t(c.bytes.size()), 0, nullptr), 0u);
        EXPECT_EQ(machine(), before);
    }
    testing::internal::GetCapturedStdout();
    std::vector<uint8_t> old = withWord(whole, 0, kMagicOldA);
    old = withWord(old, 8, 0);
    EXPECT_EQ(emu.LoadData(1, old.data(), uint32_t(old.size()), 0, nullptr), old.size());
    EXPECT_EQ(sys().x, savedX);
}

} // namespace
} // namespace shell_test
