// Family 4343 (one title): one immediate load held until the raster is in lines 10-20. The title's step
// function (the stack window) is in steps/. File-local names live in the family's namespace: the
// sources of kmrd_titles share compile batches.
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles::family4343 {

constexpr uint32_t kHeldLoad = 0xEFDA45;
constexpr int16_t kFirstLine = 10, kLastLine = 20;

// Off lines 10-20 PC goes back onto the opcode: the step runs the same load again until the line comes.
template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    const int16_t line = cpu.system().currentLine;
    if (at24(cpu, kHeldLoad) && (line < kFirstLine || line > kLastLine)) {
        cpu.programCounter = (cpu.programCounter & 0xFFFF0000u) | uint16_t(cpu.programCounter - 1);
        return;
    }
    defaultBody<0xA9>(cpu);
}

}  // namespace KMRD::titles::family4343

KMRD_TITLE_VARIANT(A9, 4343, KMRD::titles::family4343::loadImmediate)

namespace KMRD::titles {

namespace family4343 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(A9, 4343)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4343

extern const TitleFamily kTitleFamily4343 = {family4343::registerFamily, {}};

}  // namespace KMRD::titles
