/*
 * Defines the per-title setting words declared in TitleSettings.h. Each starts at 0 and the stream
 * data pointer at null, so every setting reads as off until the title load writes it.
 */
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

int32_t nTitleNumber = 0;

uint32_t bAcceleratorFitted = 0;
uint32_t bPseudoHiresTitle = 0;
uint32_t bInterlaceTitle = 0;
uint32_t bHiresBlendTitle = 0;
uint32_t bModeZeroBg3Reset = 0;
uint32_t bMode7OverFix = 0;
uint32_t bMosaicStartLine = 0;
uint32_t bGeneralRendererA = 0;
uint32_t bGeneralRendererB = 0;
uint32_t bLinePostProcess = 0;
uint32_t bWideSpanEndOdd = 0;
uint32_t bWideScrollWrap512 = 0;
uint32_t bMode7ExtFlips = 0;
uint32_t bMosaicFastPaths = 0;
uint32_t bOptFullRow = 0;
uint32_t bOptColumnFromX = 0;
uint32_t bOptColumnLead7 = 0;

uint32_t bGraphicsCoprocessorFitted = 0;
uint32_t bStreamChipFitted = 0;
uint32_t bDmaKeepCount = 0;
uint32_t bDmaEndOn0x80 = 0;
uint32_t bDmaNullSourceFallback = 0;
const uint8_t* pStreamDataBlock = nullptr;
// nHiddenTopLines and nNmiHoldOff are counts rather than flags, where 0 means no lines hidden and
// no hold-off.
uint32_t nHiddenTopLines = 0;
uint32_t nNmiHoldOff = 0;

} // namespace KMRD
