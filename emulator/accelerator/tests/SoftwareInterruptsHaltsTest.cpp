// The accelerator's BRK, COP, RTI, WAI, STP and WDM through the real opcode table, the wait ended by
// an interrupt request, the BRK traps of titles 4255 and 4256 and the title colour swap.
//
// Every page costs kx1harness::kPage (the vector page too); `io` is kx1harness::kIo.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "emulator/accelerator/tests/KX1Harness.h"
#include "emulator/titles/rompatches/RomPatches.h"

namespace KMRD::test {
namespace {

// Short names for the harness's cost of a page access and of an internal (io) cycle. Every
// expected cycle count below is built from them.
constexpr int32_t kSwPage = kx1harness::kPage;
constexpr int32_t kSwIo = kx1harness::kIo;
// The opcode fetch, the vector page twice.
constexpr int32_t kSwEntry = 3 * kSwPage;

// Adds nothing to Kx1Harness; runCases and runCase do the setup, stepping and comparing.
class Kx1SoftwareInterrupts : public Kx1Harness {};

TEST_F(Kx1SoftwareInterrupts, EntriesReturnsAndHalts) {
    // Little-endian vector pairs: $FFE6/7 gives $9000 (native BRK), $FFFE/F gives $A000 (emulation
    // BRK), $FFE4/5 gives $B000 (native COP) and $FFF4/5 gives $C000 (emulation COP). The rows'
    // expected pc values match these.
    const std::vector<MemoryByte> vectors = {{0x00FFE6, 0x00}, {0x00FFE7, 0x90}, {0x00FFFE, 0x00},
                                             {0x00FFFF, 0xA0}, {0x00FFE4, 0x00}, {0x00FFE5, 0xB0},
                                             {0x00FFF4, 0x00}, {0x00FFF5, 0xC0}, {0x0001F0, 0x00}};  // and the stack page
    // Appends the shared vectors to a row's own bytes, such as an RTI opcode 0x40 placed at the
    // vector's target.
    auto withVectors = [&](std::vector<MemoryByte> more) {
        more.insert(more.end(), vectors.begin(), vectors.end());
        return more;
    };
    // Native BRK at $8000 pushes PBR, PCH and PCL of $8002, then P, taking S from $01FF to $01FB
    // at a cost of kSwEntry plus two io. Emulation pushes no bank, so S stops at $01FC and the
    // cost is one io less. The WAI row pays its 700-cycle page on each of 3 steps, 2,100 in all.
    runCases({
        {.name = "native BRK at $00:8000", .row = 0, .before = {.p = kFlagD | kFlagC}, .code = {0x00, 0xAA},
         .memory = vectors, .after = {.s = 0x01FB, .pbr = 0, .pc = 0x9000, .p = kFlagI | kFlagC, .openBus = 0x29},
         .expectMemory = {{0x0001FF, 0x00}, {0x0001FE, 0x80}, {0x0001FD, 0x02}, {0x0001FC, 0x29}},
         .cycles = kSwEntry + 2 * kSwIo},
        {.name = "native BRK, then RTI at $9000 returns to $00:8002", .row = 0, .before = {.p = kFlagD | kFlagC},
         .code = {0x00, 0xAA}, .memory = withVectors({{0x009000, 0x40}}),
         .after = {.s = 0x01FF, .pc = 0x8002, .p = kFlagD | kFlagC, .openBus = 0x29},
         .cycles = kSwEntry + 2 * kSwIo + 5 * kSwPage + 2 * kSwIo, .steps = 2},
        {.name = "native BRK in bank $12 pushes the bank", .row = 1, .before = {.pbr = 0x12, .pc = 0x8456},
         .code = {0x00, 0xAA}, .memory = vectors, .after = {.s = 0x01FB, .pbr = 0, .pc = 0x9000, .p = kFlagI,
                                                            .openBus = 0x00},
         .expectMemory = {{0x0001FF, 0x12}, {0x0001FE, 0x84}, {0x0001FD, 0x58}, {0x0001FC, 0x00}},
         .cycles = kSwEntry + 2 * kSwIo},
        {.name = "emulation BRK at $8000", .row = 2, .before = {.p = kFlagD, .e = 1}, .code = {0x00, 0xAA},
         .memory = vectors, .after = {.s = 0x01FC, .pc = 0xA000, .p = kFlagI, .openBus = 0x38},
         .expectMemory = {{0x0001FF, 0x80}, {0x0001FE, 0x01}, {0x0001FD, 0x38}}, .cycles = kSwEntry + kSwIo},
        {.name = "emulation BRK, then RTI returns to $8001", .row = 2, .before = {.p = kFlagD, .e = 1},
         .code = {0x00, 0xAA}, .memory = withVectors({{0x00A000, 0x40}}),
         .after = {.s = 0x01FF, .pc = 0x8001, .p = kFlagD, .openBus = 0x38},
         .cycles = kSwEntry + kSwIo + 4 * kSwPage + 2 * kSwIo, .steps = 2},
        {.name = "native COP", .row = 3, .code = {0x02, 0x00}, .memory = vectors,
         .after = {.s = 0x01FB, .pc = 0xB000, .p = kFlagI, .openBus = 0x10},
         .expectMemory = {{0x0001FD, 0x02}, {0x0001FC, 0x10}}, .cycles = kSwEntry + 2 * kSwIo},
        {.name = "emulation COP", .row = 2, .before = {.e = 1}, .code = {0x02, 0x00}, .memory = vectors,
         .after = {.s = 0x01FC, .pc = 0xC000, .p = kFlagI, .openBus = 0x30},
         .expectMemory = {{0x0001FE, 0x01}}, .cycles = kSwEntry + kSwIo},
        {.name = "emulation RTI at S = $01FC leaves PBR", .row = 2,
         .before = {.s = 0x01FC, .pbr = 0x05, .e = 1}, .code = {0x40},
         .memory = {{0x0001FD, 0xC3}, {0x0001FE, 0x34}, {0x0001FF, 0x12}, {0x000200, 0x77}},
         .after = {.s = 0x01FF, .pbr = 0x05, .pc = 0x1234, .p = 0xC3}, .cycles = 4 * kSwPage + 2 * kSwIo},
        {.name = "emulation RTI at S = $01FE: the word past page 1, then S back in it", .row = 2, .before = {.s = 0x01FE, .e = 1},
         .code = {0x40}, .memory = {{0x0001FF, 0x01}, {0x000200, 0x78}, {0x000201, 0x56}, {0x000100, 0x11}},
         .after = {.s = 0x0101, .pc = 0x5678, .p = kFlagC}, .cycles = 4 * kSwPage + 2 * kSwIo},
        {.name = "native RTI at S = $01FC pulls PBR at $00:0200", .row = 1, .before = {.s = 0x01FC, .pbr = 0x05},
         .code = {0x40}, .memory = {{0x0001FD, 0x00}, {0x0001FE, 0x34}, {0x0001FF, 0x12}, {0x000200, 0x7E}},
         .after = {.s = 0x0200, .pbr = 0x7E, .pc = 0x1234, .p = 0}, .cycles = 5 * kSwPage + 2 * kSwIo},
        {.name = "native RTI pulling X clears XH and YH", .row = 1,
         .before = {.x = 0x1234, .y = 0x5678, .s = 0x01FC}, .code = {0x40},
         .memory = {{0x0001FD, kFlagX}, {0x0001FE, 0x00}, {0x0001FF, 0x90}, {0x000200, 0x00}},
         .after = {.x = 0x0034, .y = 0x0078, .s = 0x0200, .pbr = 0, .pc = 0x9000, .p = 0, .row = 3},
         .cycles = 5 * kSwPage + 2 * kSwIo},
        {.name = "emulation RTI pulling M and X clear keeps the 8-bit row", .row = 2,
         .before = {.x = 0x0012, .s = 0x01FC, .e = 1}, .code = {0x40},
         .memory = {{0x0001FD, 0x00}, {0x0001FE, 0x00}, {0x0001FF, 0x90}},
         .after = {.x = 0x0012, .s = 0x01FF, .pc = 0x9000, .p = 0}, .cycles = 4 * kSwPage + 2 * kSwIo},
        {.name = "WAI at $12:3456 runs itself again", .row = 0, .before = {.pbr = 0x12, .pc = 0x3456},
         .code = {0xCB}, .times = {{0x123456, 700}}, .kinds = {{0x123456, kPageUnmapped}},
         .after = {.pbr = 0x12, .pc = 0x3456}, .cycles = 3 * 700, .steps = 3,
         .check = [](const KX1& k) { return k.waiting == 1 ? std::string() : "waiting not set"; }},
        {.name = "WAI at $12:FFFF steps back over the fetch's carry", .row = 0,
         .before = {.pbr = 0x12, .pc = 0xFFFF}, .code = {0xCB}, .after = {.pbr = 0x12, .pc = 0xFFFF},
         .cycles = kSwPage},
        {.name = "STP adds its page's time at every step", .row = 2, .before = {.e = 1}, .code = {0xDB},
         .times = {{0x008000, 300}}, .after = {.pc = 0x8000}, .cycles = 4 * 300, .steps = 4},
        {.name = "STP at $12:FFFF stays there", .row = 1, .before = {.pbr = 0x12, .pc = 0xFFFF}, .code = {0xDB},
         .after = {.pbr = 0x12, .pc = 0xFFFF}, .cycles = 2 * kSwPage, .steps = 2},
        {.name = "WDM $EA: WDM charges io, then $EA runs as NOP", .row = 1, .code = {0x42, 0xEA},
         .cycles = 2 * kSwPage + 2 * kSwIo, .steps = 2},
    });
}

// The wait ends with the request: with I clear the routine is entered and its RTI continues after the
// WAI; with I set execution continues there without the routine.
TEST_F(Kx1SoftwareInterrupts, WaitEndedByAnInterruptRequest) {
    for (const uint8_t flagI : {0, 1}) {
        SCOPED_TRACE(flagI ? "I set" : "I clear");
        Kx1Harness::SetUp();
        KX1& k = kx1();
        k.pages.read[pageIndex(0x123456)] = k.pages.write[pageIndex(0x123456)] = kPageUnmapped;  // plain memory
        // WAI at $12:3456 with a NOP after it. The request is expected to move pc onto the NOP.
        poke(0x123456, 0xCB);
        poke(0x123457, 0xEA);
        poke(0x00A000, 0x40);                                                   // the routine: RTI
        // The IRQ vector registers get low $00 and high $A0, pointing at the RTI poked at $00A000.
        for (const auto& [address, value] : {std::pair<uint16_t, uint8_t>{0x2207, 0x00}, {0x2208, 0xA0}})
            k.writeRegister(address, value);
        k.writeRegister(0x220A, 0x80);                                         // IRQ from the main CPU
        hostByte(0x0001FF);
        setRegisters(k, 1, {.s = 0x01FF, .pbr = 0x12, .pc = 0x3456, .p = uint8_t(flagI ? kFlagI : 0)});
        // Holds, pending requests and the IRQ delay are zeroed, so the only request in play is the
        // one raised below.
        k.held = 0;
        k.interruptPending = k.irqSource = 0;
        k.irqDelay = 0;
        // Two steps: WAI runs itself again, so pc stays at $3456 and waiting is set.
        Cpu::step(k);
        Cpu::step(k);
        ASSERT_EQ(k.pc, 0x3456);
        ASSERT_EQ(k.waiting, 1);
        // Raising the request ends the wait at once and moves pc past the WAI, with no step in
        // between.
        k.requestInterrupt(Kx1Request::IrqFromCpu);
        EXPECT_EQ(k.waiting, 0);
        EXPECT_EQ(k.pc, 0x3457);
        for (int tick = 0; tick < 4 && k.pc == 0x3457; ++tick) sys->tickKX1Interrupts();
        if (flagI) {
            EXPECT_EQ(k.pc, 0x3457) << "the routine is not entered";
            EXPECT_EQ(k.pbr, 0x12);
            continue;
        }
        ASSERT_EQ(k.pc, 0xA000);
        // The return address pushed is $12:3457: bank, high and low from $01FF down to $01FD.
        EXPECT_EQ(Cpu::read8(k, 0, 0x01FF), 0x12);
        EXPECT_EQ(Cpu::read8(k, 0, 0x01FE), 0x34);
        EXPECT_EQ(Cpu::read8(k, 0, 0x01FD), 0x57);
        // One step runs the RTI. It pulls the bank back, so execution resumes at the NOP with S
        // restored to $01FF.
        Cpu::step(k);
        EXPECT_EQ(k.pbr, 0x12);
        EXPECT_EQ(k.pc, 0x3457) << "after the WAI";
        EXPECT_EQ(k.s, 0x01FF);
    }
}

// A WAI reached while an NMI or IRQ is already on its way: the entry ends the wait, so the DMA the
// handler starts (its finished request enabled) steps no handler byte; RTI returns to the WAI, which
// waits again.
TEST_F(Kx1SoftwareInterrupts, WaitReachedWithinTheEntryDelay) {
    const struct Row {
        const char* name;
        Kx1Request request;
        uint16_t vectorRegister;  // the low byte of the handler's address
    } rows[] = {
        {"NMI pending", Kx1Request::NmiFromCpu, 0x2205},
        {"IRQ pending", Kx1Request::IrqFromCpu, 0x2207},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Kx1Harness::SetUp();
        KX1& k = kx1();
        k.pages.read[pageIndex(0x123456)] = k.pages.write[pageIndex(0x123456)] = kPageUnmapped;  // plain memory
        poke(0x123456, 0xCB);                                                  // WAI
        const std::vector<uint8_t> handler = {0xA9, 0x02,                      // LDA #$02
                                              0x8D, 0x36, 0x22,                // STA $2236: the DMA starts
                                              0xE8,                            // INX
                                              0x40};                           // RTI
        // The handler sits at $9000-$9006. The vector registers written below point there.
        for (size_t i = 0; i < handler.size(); ++i) poke(uint32_t(0x009000 + i), handler[i]);
        hostByte(0x0001FF);
        // One I-RAM byte to I-RAM; the finished request and both entries enabled.
        for (const auto& [address, value] :
             std::vector<std::pair<uint16_t, uint8_t>>{{row.vectorRegister, 0x00}, {uint16_t(row.vectorRegister + 1), 0x90},
                                                       {0x220A, 0xB0}, {0x2230, 0x02}, {0x2232, 0x00}, {0x2233, 0x01},
                                                       {0x2234, 0x00}, {0x2238, 0x01}, {0x2239, 0x00}, {0x2235, 0x00}})
            k.writeRegister(address, value);
        // Row 0 with X = $0010, so the INX in the handler leaves $0011.
        setRegisters(k, 0, {.x = 0x0010, .s = 0x01FF, .pbr = 0x12, .pc = 0x3456});
        k.held = 0;
        k.interruptPending = k.irqSource = 0;
        k.nmiDelay = k.irqDelay = 0;
        // The request is raised before the WAI runs, so it is already on its way when the wait
        // begins.
        k.requestInterrupt(row.request);
        // Although the request is pending, the WAI still sets waiting and stays at $3456.
        Cpu::step(k);
        ASSERT_EQ(k.waiting, 1);
        ASSERT_EQ(k.pc, 0x3456);
        // Up to eight ticks, stopping once pc leaves the WAI.
        for (int tick = 0; tick < 8 && k.pc == 0x3456; ++tick) sys->tickKX1Interrupts();
        ASSERT_EQ(k.pc, 0x9000) << "the handler is entered";
        EXPECT_EQ(k.waiting, 0) << "the entry ends the wait";
        // Two steps run LDA #$02 and STA $2236. The store starts the DMA.
        Cpu::step(k);
        Cpu::step(k);
        EXPECT_NE(k.kx1Status & 0x20, 0) << "the DMA ran";
        // $9000 + 2 + 3 = $9005 is the INX. If the DMA's finished request had redirected or
        // skipped a byte, pc would differ here.
        EXPECT_EQ(k.pc, 0x9005) << "no handler byte skipped";
        Cpu::step(k);
        EXPECT_EQ(k.x, 0x0011);
        // The entry came while pc was still on the WAI, so the pushed return address is the WAI
        // itself. In the previous test the request had already moved pc to $3457 first.
        Cpu::step(k);
        EXPECT_EQ(k.pbr, 0x12);
        EXPECT_EQ(k.pc, 0x3456) << "RTI returns to the WAI";
        EXPECT_EQ(k.s, 0x01FF);
        // The WAI runs again and waits afresh.
        Cpu::step(k);
        EXPECT_EQ(k.waiting, 1) << "and waits again";
        EXPECT_EQ(k.pc, 0x3456);
    }
}

// ---- the BRK traps

int32_t g_heldFrames = -1;  // what the last trap asked of the flash filters, -1 none

// Six colours whose dimmed forms are worked out by hand: each component times 0.2, truncated.
constexpr std::array<uint16_t, 6> kTestColours = {0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x1234, 0x0000};
// Worked by hand: 0x7FFF has each 5-bit component at 31, and 31 × 0.2 = 6.2 truncates to 6, giving
// 0x18C6. 0x1234 has components 20, 17 and 4, which become 4, 3 and 0, giving 0x0064.
constexpr std::array<uint16_t, 6> kDimmedColours = {0x18C6, 0x0006, 0x00C0, 0x1800, 0x0064, 0x0000};

// Every test here runs as title 4255 and records each countdown the traps send, instead of acting
// on it.
class Kx1BrkTraps : public Kx1Harness {
protected:
    void SetUp() override {
        Kx1Harness::SetUp();
        System::s_load.titleNumber = 4255;
        g_heldFrames = -1;
        savedHook_ = KX1::s_flashFilterCountdownHook;
        // The lambda captures nothing, so it converts to the hook's function-pointer type. It
        // stores the frame count in g_heldFrames for heldFor to check.
        KX1::s_flashFilterCountdownHook = [](int32_t frames) { g_heldFrames = frames; };
    }
    void TearDown() override {
        // Puts back the hook saved in SetUp, so other tests see the hook they started with.
        KX1::s_flashFilterCountdownHook = savedHook_;
        Kx1Harness::TearDown();
    }
    // The six colours are little-endian words at work RAM $0542-$054D, low byte first.
    void putWorkRamColours(const std::array<uint16_t, 6>& colours) {
        for (unsigned i = 0; i < 6; ++i) {
            sys->workRam[0x542 + 2 * i] = uint8_t(colours[i]);
            sys->workRam[0x543 + 2 * i] = uint8_t(colours[i] >> 8);
        }
    }
    std::array<uint16_t, 6> workRamColours() const {
        std::array<uint16_t, 6> colours{};
        for (unsigned i = 0; i < 6; ++i)
            colours[i] = uint16_t(sys->workRam[0x542 + 2 * i] | sys->workRam[0x543 + 2 * i] << 8);
        return colours;
    }

private:
    void (*savedHook_)(int32_t) = nullptr;
};

// An empty string means the check passed; otherwise the string reports what the hook last
// received.
std::string heldFor(int32_t frames) {
    return g_heldFrames == frames ? std::string() : "flash filters held " + std::to_string(g_heldFrames);
}

TEST_F(Kx1BrkTraps, TrapsRunTheirInstructionAndAction) {
    // Only the native BRK vector, $9000, is needed: rows that do not trap take an ordinary BRK
    // through it.
    const std::vector<MemoryByte> vector = {{0x00FFE6, 0x00}, {0x00FFE7, 0x90}};
    // An ordinary BRK at $CF:6378 pushes $CF, $63, $7A and continues at the vector.
    const Kx1CaseExpected ordinaryBrk = {.s = 0x01FB, .pbr = 0, .pc = 0x9000, .p = kFlagI, .openBus = 0x00};
    Kx1CaseExpected ordinaryBrkRow0 = ordinaryBrk;
    // The row 0 case differs from the others only in the open bus the entry leaves.
    ordinaryBrkRow0.openBus = kFlagM;
    struct Row {
        const char* name;
        uint16_t title;
        unsigned row;
        Kx1CaseRegisters before;
        std::vector<uint8_t> code;
        std::vector<MemoryByte> memory;
        Kx1CaseExpected after;
        std::vector<MemoryByte> expectMemory;
        int32_t cycles;
        // The frame count the hook must receive, or -1 when it must not be called.
        int32_t held;
    };
    // A trapped BRK runs the instruction encoded by the bytes after it, without pushing anything.
    // For example, LDA #$1234 moves pc from $6378 to $637B for 3 pages. Title 4257, row 0, and a
    // pbr with a carry bit all fall back to an ordinary BRK. Of the STA rows, only $0182 and $01B4
    // with Y = 0 send 20 frames.
    const Row rows[] = {
        {"LDA # at $CF:6378", 4255, 1, {.pbr = 0xCF, .pc = 0x6378}, {0x00, 0x34, 0x12}, {},
         {.a = 0x1234, .pbr = 0xCF, .pc = 0x637B}, {}, 3 * kSwPage, 50},
        {"title 4256 traps too", 4256, 1, {.pbr = 0xCF, .pc = 0x6378}, {0x00, 0x34, 0x12}, {},
         {.a = 0x1234, .pbr = 0xCF, .pc = 0x637B}, {}, 3 * kSwPage, 50},
        {"title 4257: an ordinary BRK", 4257, 1, {.pbr = 0xCF, .pc = 0x6378}, {0x00, 0x34, 0x12}, vector,
         ordinaryBrk, {{0x0001FF, 0xCF}, {0x0001FE, 0x63}, {0x0001FD, 0x7A}}, kSwEntry + 2 * kSwIo, -1},
        {"row 0: an ordinary BRK", 4255, 0, {.pbr = 0xCF, .pc = 0x6378}, {0x00, 0x34, 0x12}, vector,
         ordinaryBrkRow0, {{0x0001FD, 0x7A}}, kSwEntry + 2 * kSwIo, -1},
        {"a carry byte in pbr matches nothing", 4255, 1, {.pbr = 0x1CF, .pc = 0x6378}, {0x00, 0x34, 0x12},
         vector, ordinaryBrk, {}, kSwEntry + 2 * kSwIo, -1},
        {"LDY dp at $D1:9F7A", 4255, 1, {.pbr = 0xD1, .pc = 0x9F7A}, {0x00, 0x10},
         {{0x000010, 0x78}, {0x000011, 0x56}}, {.y = 0x5678, .pbr = 0xD1, .pc = 0x9F7C, .openBus = 0x10}, {}, 4 * kSwPage, 50},
        {"STA abs,Y at $00:A901 of $0182 with Y = 0", 4255, 1, {.a = 0x0182, .pc = 0xA901}, {0x00, 0x00, 0x10},
         {}, {.pc = 0xA904}, {{0x001000, 0x82}, {0x001001, 0x01}}, 3 * kSwPage, 20},
        {"STA abs,Y at $00:A901 of $01B4 with Y = 0", 4255, 1, {.a = 0x01B4, .pc = 0xA901}, {0x00, 0x00, 0x10},
         {}, {.pc = 0xA904}, {{0x001000, 0xB4}}, 3 * kSwPage, 20},
        {"STA abs,Y at $00:A901 of $0183", 4255, 1, {.a = 0x0183, .pc = 0xA901}, {0x00, 0x00, 0x10}, {},
         {.pc = 0xA904}, {{0x001000, 0x83}}, 3 * kSwPage, -1},
        {"STA abs,Y at $00:A901 with Y = 1", 4255, 1, {.a = 0x0182, .y = 1, .pc = 0xA901}, {0x00, 0x00, 0x10},
         {}, {.pc = 0xA904}, {{0x001001, 0x82}}, 3 * kSwPage, -1},
    };
    for (const Row& r : rows) {
        g_heldFrames = -1;
        // The check lambda captures nothing, so this row's expected count reaches it through this
        // static variable.
        static int32_t expectedHeld;
        expectedHeld = r.held;
        runCase({.name = r.name, .row = r.row, .before = r.before, .code = r.code, .memory = r.memory,
                 .after = r.after, .expectMemory = r.expectMemory, .cycles = r.cycles,
                 .check = [](const KX1&) { return heldFor(expectedHeld); }, .title = r.title});
    }
}

TEST_F(Kx1BrkTraps, TheRomPatchObjectTakesTheCountdown) {
    // With no hook, the trap still runs its LDA; only the countdown action is skipped.
    KX1::s_flashFilterCountdownHook = nullptr;
    runCase({.name = "no patch object: the action is skipped", .row = 1, .before = {.pbr = 0xCF, .pc = 0x6378},
             .code = {0x00, 0x34, 0x12}, .after = {.a = 0x1234, .pbr = 0xCF, .pc = 0x637B}, .cycles = 3 * kSwPage,
             .title = 4255});
    RomPatches& patches = createRomPatches(4255, 0);
    // The countdown is zeroed first, so the 50 seen afterwards can only come from the trap.
    patches.SetFlashFilterCountdown(0);
    runCase({.name = "the loaded title's object", .row = 1, .before = {.pbr = 0xCF, .pc = 0x6378},
             .code = {0x00, 0x34, 0x12}, .after = {.a = 0x1234, .pbr = 0xCF, .pc = 0x637B}, .cycles = 3 * kSwPage,
             .title = 4255});
    EXPECT_EQ(patches.countdown.load(), 50);
}

TEST_F(Kx1BrkTraps, ColourSwapAppliesAndRestores) {
    struct Row {
        const char* name;
        bool installed;
        uint16_t firstInRam;  // work RAM's first colour (the others are the set's)
        // Whether the work RAM colours must end up dimmed after the apply trap.
        bool written;
    };
    // Only the first row expects a write. Changing the first colour by one, or having no colour
    // set at all, leaves work RAM unchanged.
    const Row rows[] = {
        {"matching sum", true, kTestColours[0], true},
        {"a different sum", true, 0x7FFE, false},
        {"no colour set", false, kTestColours[0], false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Kx1Harness::SetUp();
        System::s_load.titleNumber = 4255;
        KX1& k = kx1();
        // Points at the six-colour set, or at nothing for the row without one.
        k.titleColours = r.installed ? kTestColours.data() : nullptr;
        std::array<uint16_t, 6> inRam = kTestColours;
        inRam[0] = r.firstInRam;
        putWorkRamColours(inRam);
        // At $D5:101C, the bytes $00 $20 trap as LDY $20 and apply the swap. At $D5:10C5, the
        // bytes $00 $00 $20 trap as JSR $2000 and restore it.
        const uint8_t apply[] = {0x00, 0x20}, restore[] = {0x00, 0x00, 0x20};  // LDY $20; JSR $2000
        for (uint32_t i = 0; i < 2; ++i) poke(0xD5101C + i, apply[i]);
        for (uint32_t i = 0; i < 3; ++i) poke(0xD510C5 + i, restore[i]);
        // Direct page $20/$21 holds $2211 for the LDY to load.
        poke(0x000020, 0x11);
        poke(0x000021, 0x22);
        hostByte(0x0001FF);  // the stack
        setRegisters(k, 1, {.s = 0x01FF, .pbr = 0xD5, .pc = 0x101C});
        k.held = 0;
        // The main CPU's clock is saved here to confirm later that neither trap charges it.
        const int32_t mainCycles = sys->cycles;

        // The apply trap runs LDY dp, so pc advances by 2 to $101E.
        Cpu::step(k);
        EXPECT_EQ(k.y, 0x2211) << "LDY dp ran";
        EXPECT_EQ(k.pc, 0x101E);
        EXPECT_EQ(workRamColours(), r.written ? kDimmedColours : inRam);
        EXPECT_EQ(k.titlePaletteSwapped, r.written ? 1 : 0);

        // Jumps straight to the restore trap without running anything in between.
        k.pc = 0x10C5;
        Cpu::step(k);
        EXPECT_EQ(k.pc, 0x2000) << "JSR abs ran";
        EXPECT_EQ(k.pbr, 0xD5);
        // JSR pushes the address of its own last byte: $10C5 + 3 - 1 = $10C7, so $10 at $01FF and
        // $C7 at $01FE.
        EXPECT_EQ(Cpu::read8(k, 0, 0x01FF), 0x10);
        EXPECT_EQ(Cpu::read8(k, 0, 0x01FE), 0xC7);
        // After the restore, work RAM holds the original colours in every row, whether or not they
        // were dimmed.
        EXPECT_EQ(workRamColours(), inRam);
        EXPECT_EQ(sys->cycles, mainCycles) << "the main CPU's clock stays";
    }
}

}  // namespace
}  // namespace KMRD::test
