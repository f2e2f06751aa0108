// Title 4276: the forced timer store and the flag raised on the second pass that finds the timer run
// out.

#include <gtest/gtest.h>

#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4276_tests {

template <int16_t Last>
void lastTimer(System& sys) {
    sys.titleHooks.t4276_lastTimer = Last;
}

// STA $1000 at `at` with 16-bit A $1234.
TitleCase timerStore(const char* name, uint32_t at, uint16_t stored, int64_t lastAfter) {
    return {.name = name,
            .title = 4276,
            .code = {{at, {0x8D, 0x00, 0x10}}},
            .before = {.a = 0x1234, .pc = at},
            .prepare = lastTimer<5>,
            .expect = {.a = stored, .pc = at + 3},
            .memory = {{0x001000, {uint8_t(stored), uint8_t(stored >> 8)}}},
            .hooks = {KMRD_HOOK_FIELD(t4276_lastTimer, lastAfter)}};
}

// DEC $1000 at `at` (8-bit A, the byte 3 before) with the timer word at $04F0 and $0900-$0901 at $77.
TitleCase timerCount(const char* name, uint32_t at, void (*prepare)(System&), uint16_t timer, uint8_t flag,
                     int64_t lastAfter) {
    return {.name = name,
            .title = 4276,
            .code = {{at, {0xCE, 0x00, 0x10}}},
            .before = {.pc = at, .p = test::kM8},
            .workRam = {{0x04F0, {uint8_t(timer), uint8_t(timer >> 8)}}, {0x0900, {0x77, 0x77}}, {0x1000, {3}}},
            .prepare = prepare,
            .expect = {.pc = at + 3, .p = test::kM8},
            .memory = {{0x000900, {flag, uint8_t(flag == 1 ? 0 : 0x77)}}, {0x001000, {2}}},
            .hooks = {KMRD_HOOK_FIELD(t4276_lastTimer, lastAfter)}};
}

class Family4276 : public ::testing::Test {
protected:
    void TearDown() override { titles::useTitleFamilies(titles::builtInTitleFamilies()); }
};

TEST_F(Family4276, Cases) {
    runTitleCases({
        timerStore("STA at $00:F5B6 stores $0050", 0x00F5B6, 0x0050, 0x7FFF),
        timerStore("in the mirror bank $80 (23-bit form)", 0x80F5B6, 0x0050, 0x7FFF),
        timerStore("elsewhere: A as given", 0x00F5B9, 0x1234, 5),
        // After the forced store the timer reads $7FFF: the first zero pass only records it.
        timerCount("the first zero pass: no flag", 0x00F5CA, lastTimer<0x7FFF>, 0, 0x77, 0),
        timerCount("the second zero pass: $0900 = 1, $0901 = 0", 0x00F5CA, lastTimer<0>, 0, 1, 0),
        timerCount("a running timer: no flag", 0x00F5CA, lastTimer<0>, 0x0003, 0x77, 3),
        timerCount("a zero pass after a running timer: no flag", 0x00F5CA, lastTimer<3>, 0, 0x77, 0),
        timerCount("a timer word of $8000 is kept signed", 0x00F5CA, lastTimer<0>, 0x8000, 0x77, -32768),
        timerCount("in the mirror bank $80: the flag", 0x80F5CA, lastTimer<0>, 0, 1, 0),
        timerCount("DEC elsewhere: nothing", 0x00F5CD, lastTimer<0>, 0, 0x77, 0),
    });
}

TEST_F(Family4276, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4276}); }

}  // namespace family4276_tests
}  // namespace KMRD::testing
