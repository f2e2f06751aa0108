// The registrar of the titles' step functions: one entry of the family list for all 19 steps, since
// they are registered apart from the families' opcode variants.

#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/steps/StepFunctions.h"

namespace KMRD::titles {

namespace {

void registerStepFunctions() {
    registerSteps(holdOffStepRows());
    registerSteps(soundWaitStepRows());
    registerSteps(modeFlagStepRows());
    registerSteps(flashStepRows());
}

constexpr TitleAddressRow kStepLoadRows[] = {{4196, 4196, rearmColourWordNotice}};

}  // namespace

extern const TitleFamily kTitleFamilyStepFunctions = {registerStepFunctions, kStepLoadRows};

}  // namespace KMRD::titles
