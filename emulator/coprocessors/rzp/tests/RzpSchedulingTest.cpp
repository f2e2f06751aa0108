// The graphics coprocessor as the main CPU and the scanline events see it: starts, slices, banks,
// the stop's interrupt and its acknowledgement; and the restore of its saved fields.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "emulator/coprocessors/rzp/tests/RzpMachine.h"
#include "emulator/cpu/System.h"

namespace KMRD::test {
namespace {

// start() writes the low byte before the high one, and by the time both writes return the cases
// already see the first slice's steps in R15.
constexpr uint16_t kPcLow = 0x301E, kPcHigh = 0x301F;

// A coprocessor attached to a console whose RAM bank 0 holds no-operations from $0000, so R15
// counts the steps run; the program bank is RAM bank 0.
struct Scheduled {
    // Members are destroyed in reverse order of declaration, so declaring sys before m keeps the
    // console alive while the machine is torn down; swapping the two lines breaks that.
    std::unique_ptr<System> sys{new System()};  // outlives the machine, which the interrupts reach
    RzpMachine m;
    Scheduled() {
        // Points the coprocessor at this console, so the stop's interrupt lands in sys's
        // interruptFlags, irqSources, irqDelay and waitHalted, which the stop cases check.
        RZP::s_system = sys.get();
        // 0x10000 bytes fill exactly RAM bank 0, where the program runs; RAM bank 1 is left as the
        // machine made it.
        std::fill(m.ram(), m.ram() + 0x10000, uint8_t(0x01));
        // $70 selects RAM bank 0 as the program bank, as the bank case below shows.
        g_rzp.writeRegister(0x3034, 0x70);
    }
    void start(uint16_t pc = 0) {
        g_rzp.writeRegister(kPcLow, uint8_t(pc));
        g_rzp.writeRegister(kPcHigh, uint8_t(pc >> 8));
    }
    // Every byte is a one-step no-op, so R15 equals the step count: 289 steps leave it at 289.
    uint16_t stepsRun() const { return m.reg(15); }
};

struct SchedulingCase {
    std::string what;
    std::function<void(Scheduled&)> run;
};

// Each case gets a fresh Scheduled, so no case sees another's registers, console or RAM.
TEST(Rzp, SchedulingEdgeCases) {
    const std::vector<SchedulingCase> cases = {
        {"a start runs 289 steps at once; the next line only clears the flag, the one after runs",
         [](Scheduled& s) {
             // The start runs a slice at once and sets ranThisSlice; the next runSlice only clears
             // that flag, and the one after runs another 289 (289 + 289 = 578).
             s.start();
             EXPECT_EQ(s.stepsRun(), 289);
             EXPECT_EQ(g_rzp.ranThisSlice, 1);
             g_rzp.runSlice();
             EXPECT_EQ(s.stepsRun(), 289);
             EXPECT_EQ(g_rzp.ranThisSlice, 0);
             g_rzp.runSlice();
             EXPECT_EQ(s.stepsRun(), 578);
             EXPECT_EQ(g_rzp.ranThisSlice, 0);
         }},
        {"clock select bit 0 doubles the slice",
         [](Scheduled& s) {
             // 2 x 289 = 578 at the start; of the two slices, the first only clears the flag, and
             // the second adds 578 more, giving 1156.
             g_rzp.writeRegister(0x3039, 0x01);
             s.start();
             EXPECT_EQ(s.stepsRun(), 578);
             g_rzp.runSlice();
             g_rzp.runSlice();
             EXPECT_EQ(s.stepsRun(), 1156);
         }},
        {"a start after a slice in the same line runs at the next line but one",
         [](Scheduled& s) {
             // Pretends a slice already ran in this line, so the start waits: the first runSlice
             // clears the flag and the second runs 289 steps.
             g_rzp.ranThisSlice = 1;
             s.start();
             EXPECT_TRUE(s.m.running());
             EXPECT_EQ(s.stepsRun(), 0);
             g_rzp.runSlice();
             EXPECT_EQ(s.stepsRun(), 0);
             g_rzp.runSlice();
             EXPECT_EQ(s.stepsRun(), 289);
         }},
        {"a $3030 write that sets the running bit runs a slice, one that clears it stops the coprocessor",
         [](Scheduled& s) {
             // Bit 5 of $3030 is the running bit; the first runSlice only clears the flag set by
             // the write, and once the bit is cleared the second slice runs nothing.
             g_rzp.writeRegister(0x3030, 0x20);
             EXPECT_EQ(s.stepsRun(), 289);
             g_rzp.runSlice();
             g_rzp.writeRegister(0x3030, 0x00);
             g_rzp.runSlice();
             EXPECT_EQ(s.stepsRun(), 289);
         }},
        {"a program in RAM waits for the RAM grant; the ROM grant is not needed to run it",
         [](Scheduled& s) {
             // 0x00 grants nothing and 0x10 grants only the ROM, so neither runs a RAM program;
             // 0x08, the RAM grant alone, lets the pending start run one slice of 289.
             for (const uint8_t mode : {0x00, 0x10}) {
                 g_rzp.writeRegister(0x303A, mode);
                 s.start();
                 g_rzp.runSlice();
                 g_rzp.runSlice();
                 EXPECT_EQ(s.stepsRun(), 0) << int(mode);
             }
             g_rzp.writeRegister(0x303A, 0x08);
             g_rzp.runSlice();
             EXPECT_EQ(s.stepsRun(), 289);
         }},
        {"a budget of 0 or less still runs one step",
         [](Scheduled& s) {
             // Budget 0 gives 1 step. With INT32_MIN the first slice only clears the flag and the
             // second runs one step, giving 2.
             g_rzp.budget = 0;
             s.start();
             EXPECT_EQ(s.stepsRun(), 1);
             g_rzp.budget = INT32_MIN;
             g_rzp.runSlice();
             g_rzp.runSlice();
             EXPECT_EQ(s.stepsRun(), 2);
             // Clock select bit 0 doubles the budget, and INT32_MAX doubled does not fit in 32
             // bits; the stop at $0010 ends the run after R15 has counted up from 2.
             g_rzp.budget = INT32_MAX;
             g_rzp.regs[0x39] = 1;
             s.m.put(0x70, 0x0010, {0x00});  // stops, or this would run for a very long time
             g_rzp.runSlice();
             EXPECT_FALSE(s.m.running());
         }},
        {"a stop interrupts the main CPU: IRQ pending from source bit 3, taken after one instruction",
         [](Scheduled& s) {
             // A 0x00 byte is a stop. The start runs it at once, setting status bit 15, interrupt
             // flag $40, source bit 3 and a one-instruction delay.
             s.m.put(0x70, 0x0000, {0x00});
             s.start();
             EXPECT_FALSE(s.m.running());
             EXPECT_EQ(s.m.status() & 0x8000, 0x8000);
             EXPECT_EQ(s.sys->interruptFlags, 0x40);
             EXPECT_EQ(s.sys->irqSources, 0x08);
             EXPECT_EQ(s.sys->irqDelay, 1);
         }},
        {"a stop wakes a main CPU waiting in WAI",
         [](Scheduled& s) {
             s.m.put(0x70, 0x0000, {0x00});
             // With the main CPU halted at $8000, the stop clears the halt, moves its PC past the
             // WAI to $8001 and leaves no delay.
             s.sys->waitHalted = 1;
             s.sys->programCounter = 0x8000;
             s.start();
             EXPECT_EQ(s.sys->waitHalted, 0);
             EXPECT_EQ(s.sys->programCounter, 0x8001u);
             EXPECT_EQ(s.sys->irqDelay, 0);
         }},
        {"a stop with configuration bit 7 neither sets the interrupt flag nor interrupts",
         [](Scheduled& s) {
             s.m.put(0x70, 0x0000, {0x00});
             // Bit 7 of $3037 suppresses both the status bit and the main CPU's interrupt.
             g_rzp.writeRegister(0x3037, 0x80);
             s.start();
             EXPECT_FALSE(s.m.running());
             EXPECT_EQ(s.m.status() & 0x8000, 0);
             EXPECT_EQ(s.sys->interruptFlags, 0);
             EXPECT_EQ(s.sys->irqSources, 0);
         }},
        {"reading $3031 returns bit 7 as it was and acknowledges: a second read returns it clear",
         [](Scheduled& s) {
             // Bit 7 of regs[$31] is status bit 15. Sources $48 are the coprocessor's bit 3 plus
             // $40 from elsewhere: the read clears bit 3 only, and the request stays while $40
             // remains.
             g_rzp.regs[0x31] = 0x80;
             s.sys->irqSources = 0x48;
             s.sys->interruptFlags = 0x40;
             EXPECT_EQ(g_rzp.readRegister(0x3031), 0x80);
             EXPECT_EQ(s.sys->irqSources, 0x40) << "the other sources stay";
             EXPECT_EQ(s.sys->interruptFlags, 0x40) << "a timer's request stays pending";
             // The second read sees bit 7 already cleared, yet still clears source bit 3.
             EXPECT_EQ(g_rzp.readRegister(0x3031), 0x00);
             // Here only bit 7 is left after the read, and it is not an IRQ source, so
             // interruptFlags drops to 0.
             s.sys->irqSources = 0x88;  // with the frame's NMI bit, which is no IRQ source
             g_rzp.readRegister(0x3031);
             EXPECT_EQ(s.sys->irqSources, 0x80);
             EXPECT_EQ(s.sys->interruptFlags, 0) << "the request ends with its last source";
         }},
        {"program banks $70-$73 fetch from RAM banks 0, 1, 0, 1; $85 selects ROM bank $05",
         [](Scheduled& s) {
             // Only bit 0 of the bank picks the RAM bank, so $70 and $72 share bank 0.
             for (uint8_t bank = 0x70; bank <= 0x73; ++bank) {
                 g_rzp.writeRegister(0x3034, bank);
                 EXPECT_EQ(g_rzp.programBank, s.m.ram() + (bank & 1) * 0x10000) << int(bank);
             }
             g_rzp.writeRegister(0x3034, 0x85);
             // Banks from $80 add 2 MiB to the view: $85 gives 2 x 1048576 + 5 x 65536 bytes in.
             EXPECT_EQ(g_rzp.programBank, g_rzp.romView + (2u << 20) + 5 * 0x10000);
             EXPECT_EQ(g_rzp.readRegister(0x3034), 0x85) << "stored as written";
             g_rzp.writeRegister(0x3034, 0x45);
             EXPECT_EQ(g_rzp.programBank, g_rzp.romView + 5 * 0x10000) << "banks $40-$7F show the image linearly";
         }},
        {"RAM bank register values 0-3 select RAM banks 0, 1, 0, 1",
         [](Scheduled& s) {
             // Values 4-7 are also tried; bit 0 alone picks the bank.
             for (uint8_t value = 0; value < 8; ++value) {
                 g_rzp.writeRegister(0x303C, value);
                 EXPECT_EQ(g_rzp.ramBank, s.m.ram() + (value & 1) * 0x10000) << int(value);
             }
         }},
        {"a ROM bank is chosen by content: the bank register's bank first, then the first that matches",
         [](Scheduled& s) {
             // R14 = $1234 is the address compared in each bank. $3036 = $83 names bank 3, which
             // holds $77. $66 is in banks 9 and 12, so the first, 9, wins. No bank holds $55, so
             // the register's bank 3 stays.
             s.m.setReg(14, 0x1234);
             g_rzp.writeRegister(0x3036, 0x83);
             g_rzp.romBanks[3][0x1234] = 0x77;
             g_rzp.romBanks[9][0x1234] = 0x66;
             g_rzp.romBanks[12][0x1234] = 0x66;
             g_rzp.selectRomBank(0x77);
             EXPECT_EQ(g_rzp.romReadBank, 3);
             g_rzp.selectRomBank(0x66);
             EXPECT_EQ(g_rzp.romReadBank, 9);
             g_rzp.selectRomBank(0x55);
             EXPECT_EQ(g_rzp.romReadBank, 3) << "no bank holds it";
             (void)s;
         }},
        {"a reset clears the register file and the banks, keeps the budget",
         [](Scheduled& s) {
             // After a start and RAM bank 1, the reset leaves status 0, pipeline 1, RAM bank 0,
             // ROM bank 0 as program bank and no span, while the budget stays 289.
             s.start();
             g_rzp.writeRegister(0x303C, 1);
             g_rzp.reset();
             EXPECT_EQ(s.m.status(), 0);
             EXPECT_EQ(g_rzp.pipeline, 1u);
             EXPECT_EQ(g_rzp.ramBank, s.m.ram());
             EXPECT_EQ(g_rzp.programBank, g_rzp.romBanks[0]);
             EXPECT_EQ(g_rzp.spanEnd, RZP::kNoSpan);
             EXPECT_EQ(g_rzp.budget, 289);
         }},
    };
    for (const SchedulingCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scheduled s;
        c.run(s);
    }
}

// ---------------------------------------------------------------- saved state

// The QuickSave block of a machine with the given fields.
std::vector<uint8_t> blockOf(const std::function<void()>& set) {
    // The machine is made before set() runs, so the fields land on its state, and the block is
    // written before it goes out of scope.
    RzpMachine m;
    set();
    std::vector<uint8_t> block(RZP::kStateBlockBytes);
    g_rzp.writeStateBlock(block.data());
    return block;
}

TEST(Rzp, RestoreChecksItsInput) {
    const uint8_t fitted = System::s_load.graphicsCoprocessorFitted;
    // The restore is only exercised with the coprocessor fitted; the old value comes back at the
    // end.
    System::s_load.graphicsCoprocessorFitted = 1;
    struct Case {
        std::string what;
        std::function<void()> set;                   // fields written
        std::function<void(std::vector<uint8_t>&)> corrupt;
        std::function<void(RzpMachine&)> check;      // after reading the block into a fresh machine
    };
    const auto keep = [](std::vector<uint8_t>&) {};
    const std::vector<Case> cases = {
        {"fields come back in place, banks from $3034 and $303C",
         [] {
             g_rzp.regs[0x00] = 0x11;
             // $F1 and $07 both have bit 0 set, so the restored program and RAM banks must be RAM
             // bank 1 (0x10000 in).
             g_rzp.regs[0x34] = 0xF1;
             g_rzp.regs[0x3C] = 0x07;
             g_rzp.pipeline = 0x3D;
             g_rzp.savedSelect = 0x52;
             g_rzp.ramAddress = 0x1235;
             g_rzp.plotFlags = 0x00230001;
             g_rzp.romReadBank = 0x21;
             g_rzp.spanStart = 0x00100004;
             g_rzp.spanEnd = 0x00100009;
         },
         keep,
         [](RzpMachine& m) {
             EXPECT_EQ(g_rzp.regs[0x00], 0x11);
             EXPECT_EQ(g_rzp.pipeline, 0x3Du);
             EXPECT_EQ(g_rzp.savedSelect, 0x52u);
             EXPECT_EQ(g_rzp.ramAddress, 0x1235u);
             EXPECT_EQ(g_rzp.plotFlags, 0x00230001u);
             EXPECT_EQ(g_rzp.romReadBank, 0x21);
             EXPECT_EQ(g_rzp.spanStart, 0x00100004);
             EXPECT_EQ(g_rzp.spanEnd, 0x00100009);
             EXPECT_EQ(g_rzp.programBank, m.ram() + 0x10000);
             EXPECT_EQ(g_rzp.ramBank, m.ram() + 0x10000);
         }},
        {"out-of-range fields are masked and a span off the screen is dropped",
         [] {
             // Each field is masked on restore: $1234 to 8 bits gives $34, $1FF gives $FF, $12345
             // to 16 bits gives $2345, and $FF to 7 bits gives $7F. spanEnd $01000000 is row 256,
             // past any screen.
             g_rzp.pipeline = 0x1234;
             g_rzp.savedSelect = 0x1FF;
             g_rzp.ramAddress = 0x12345;
             g_rzp.romReadBank = 0xFF;
             g_rzp.spanStart = 0;
             g_rzp.spanEnd = 0x01000000;
         },
         keep,
         [](RzpMachine&) {
             EXPECT_EQ(g_rzp.pipeline, 0x34u);
             EXPECT_EQ(g_rzp.savedSelect, 0xFFu);
             EXPECT_EQ(g_rzp.ramAddress, 0x2345u);
             EXPECT_EQ(g_rzp.romReadBank, 0x7F);
             EXPECT_EQ(g_rzp.spanEnd, RZP::kNoSpan);
         }},
        {"a span start off the screen drops the span",
         [] {
             // A negative start lies off the screen, so the span is dropped even though its end is
             // on screen.
             g_rzp.spanStart = -5;
             g_rzp.spanEnd = 0x00050005;
         },
         keep, [](RzpMachine&) { EXPECT_EQ(g_rzp.spanEnd, RZP::kNoSpan); }},
        {"a block of another version changes nothing",
         [] { g_rzp.regs[0x00] = 0x11; }, [](std::vector<uint8_t>& block) { block[3] = 3; },
         [](RzpMachine& m) {
             EXPECT_EQ(g_rzp.regs[0x00], 0x99);
             EXPECT_EQ(g_rzp.regs[0x34], 0x70);
             EXPECT_EQ(g_rzp.programBank, m.ram());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The block comes from one machine and is read into a fresh one. $99 and bank $70 are set
        // first, so a rejected block leaves exactly those values.
        std::vector<uint8_t> block = blockOf(c.set);
        c.corrupt(block);
        RzpMachine m;
        g_rzp.regs[0x00] = 0x99;
        g_rzp.writeRegister(0x3034, 0x70);
        g_rzp.readStateBlock(block.data());
        c.check(m);
    }

    // A coprocessor that is not fitted writes zeros and reads nothing.
    const std::vector<uint8_t> block = blockOf([] { g_rzp.regs[0x00] = 0x11; });
    System::s_load.graphicsCoprocessorFitted = 0;
    EXPECT_EQ(blockOf([] {}), std::vector<uint8_t>(RZP::kStateBlockBytes, 0));
    {
        RzpMachine m;
        g_rzp.regs[0x00] = 0x99;
        g_rzp.readStateBlock(block.data());
        EXPECT_EQ(g_rzp.regs[0x00], 0x99);
    }
    System::s_load.graphicsCoprocessorFitted = fitted;
}

}  // namespace
}  // namespace KMRD::test
