// Per-title settings of the picture unit and DMA: process-wide words, 1 for the titles named and
// 0 otherwise, written once by the title load before power-on and only read afterwards.
// The code in brackets is the title load's switch that fills the setting.
#pragma once

#include <cstdint>

namespace KMRD {

extern int32_t nTitleNumber;               // the title number of the loaded image

extern uint32_t bAcceleratorFitted;        // [accelerator chip switch] chip kinds 6-11; titles 4252-4260, 4382
extern uint32_t bPseudoHiresTitle;         // [P11] 4258-4260, 4342
extern uint32_t bInterlaceTitle;           // [P12] 4294, 4368
extern uint32_t bHiresBlendTitle;          // [P2]  4118, 4119
extern uint32_t bModeZeroBg3Reset;         // [P6]
extern uint32_t bMode7OverFix;             // [P9]
extern uint32_t bMosaicStartLine;          // [P4]  4310-4312, 4371
extern uint32_t bGeneralRendererA;         // [P14]
extern uint32_t bGeneralRendererB;         // [P16] 4200-4202, 4427
extern uint32_t bLinePostProcess;          // [P3]  4150-4153
extern uint32_t bWideSpanEndOdd;           // [P8]  4272, 4274, 4353, 4371
extern uint32_t bWideScrollWrap512;        // [P17] 4294
extern uint32_t bMode7ExtFlips;            // [P15]
extern uint32_t bMosaicFastPaths;          // [P13] 4248, 4252-4254, 4316-4318, 4382
extern uint32_t bOptFullRow;               // [P7]
extern uint32_t bOptColumnFromX;           // [P5]
extern uint32_t bOptColumnLead7;           // [P10] 4353, 4371

extern uint32_t bGraphicsCoprocessorFitted; // [graphics coprocessor chip switch] chip kind 12
extern uint32_t bStreamChipFitted;          // [DMA data chip switch] chip kind 3
extern uint32_t bDmaKeepCount;              // [C7]  4294
extern uint32_t bDmaEndOn0x80;              // [C6]  4248
extern uint32_t bDmaNullSourceFallback;     // [P18] 4268-4270
extern const uint8_t* pStreamDataBlock;     // [DMA data block pointer] 4319, 4320, 4405, 4671; else null
extern uint32_t nStreamDataBlockSize;       // bytes from pStreamDataBlock to the end of the image: the DMA bound
extern uint32_t nHiddenTopLines;            // [topCropLines] 4 for 4115, else 0
extern uint32_t nNmiHoldOff;                // [C5]  6 for 4242, 17 for 4363-4365, else 0
extern uint32_t g_pictureRegisterStateSwitch; // [P1] register-state switch, 1 for most titles; no reader yet

} // namespace KMRD
