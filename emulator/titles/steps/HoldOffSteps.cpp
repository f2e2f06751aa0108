// Titles whose interrupt hold-off runs out by instructions: the step counts it down before each one.
// Title 4343 also sets it to 2 after any instruction that leaves S in $0BF7-$0BFD.

#include "emulator/titles/steps/StepFunctions.h"

namespace KMRD::titles::steps {
namespace {

template <unsigned Title>
KMRD_VARIANT_BODY holdOffStep(CPU& cpu) {
    if (cpu.halted) return;
    countHoldOff(cpu.system());
    fetchAndDispatch(cpu);
}

constexpr uint16_t kStackWindowFirst = 0x0BF7;
constexpr uint16_t kStackWindowLast = 0x0BFD;
constexpr int32_t kStackWindowHoldOff = 2;

template <unsigned Title>
KMRD_VARIANT_BODY stackWindowStep(CPU& cpu) {
    if (cpu.halted) return;
    System& sys = cpu.system();
    countHoldOff(sys);
    fetchAndDispatch(cpu);
    if (uint16_t(cpu.s - kStackWindowFirst) <= kStackWindowLast - kStackWindowFirst)
        sys.interruptHoldOff = kStackWindowHoldOff;
}

}  // namespace
}  // namespace KMRD::titles::steps

KMRD_TITLE_STEP(4242, KMRD::titles::steps::holdOffStep)
KMRD_TITLE_STEP(4245, KMRD::titles::steps::holdOffStep)
KMRD_TITLE_STEP(4246, KMRD::titles::steps::holdOffStep)
KMRD_TITLE_STEP(4247, KMRD::titles::steps::holdOffStep)
KMRD_TITLE_STEP(4265, KMRD::titles::steps::holdOffStep)
KMRD_TITLE_STEP(4266, KMRD::titles::steps::holdOffStep)
KMRD_TITLE_STEP(4267, KMRD::titles::steps::holdOffStep)
KMRD_TITLE_STEP(4338, KMRD::titles::steps::holdOffStep)
KMRD_TITLE_STEP(4339, KMRD::titles::steps::holdOffStep)
KMRD_TITLE_STEP(4343, KMRD::titles::steps::stackWindowStep)

namespace KMRD::titles {

namespace {
constexpr TitleStepRow kHoldOffStepRows[] = {
    KMRD_STEP_ROW(4242), KMRD_STEP_ROW(4245), KMRD_STEP_ROW(4246), KMRD_STEP_ROW(4247), KMRD_STEP_ROW(4265),
    KMRD_STEP_ROW(4266), KMRD_STEP_ROW(4267), KMRD_STEP_ROW(4338), KMRD_STEP_ROW(4339), KMRD_STEP_ROW(4343),
};
}  // namespace

std::span<const TitleStepRow> holdOffStepRows() { return kHoldOffStepRows; }

}  // namespace KMRD::titles
