#pragma once
// Per-title hook state: the fields that the per-title variants, hooks and step functions keep in the
// console record, one group per title family (the family's first title), and the frame runner's
// fields of titles 4252-4254. A field is used by its family only.
//
// Every field starts at 0 with the record; power-on and reset set only the 4278 pair (to 255). A
// field whose comment gives a tag is carried by the save states (the QuickSave row of that tag, and
// StateSaver block 4 or 9 unless the comment says "QuickSave only"); every other field keeps its value
// over a state load. A restored value can be anything: each user bounds it before it indexes or counts.
//
// "shared": read (and for most, counted down) by the flash compensation on the thread that presents
// frames. Both threads reach these fields through hookLoad and hookStore only.
//
// Statics that live outside the record stay where their hooks keep them: the two bytes of titles
// 4252-4254 below, and the local statics of family 4329's and family 4354's hooks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace KMRD {

struct TitleHookState {
    // ---- titles 4252-4254: the frame runner's backdrop hold and palette restore
    uint8_t t4252_holdActive;     // 0x3F0: the hold of colour 5 and its fade run
    uint16_t fadeCount;           // 0x3F1: frames since the hold began
    uint16_t t4252_restoreStep;   // 0x3F2: 1-4 count to the restore of savedPalette, 0 = none
    uint16_t savedPalette[128];   // 0x3F3: colours 128-255 when the hold began

    // ---- family 4271 (titles 4271-4275): eight bytes that step<4271> clears together
    uint8_t t4271_flashScene;     // 0x412, shared
    uint8_t t4271_filterOn;       // 0x413
    uint8_t t4271_flashHold;      // 0x414, shared
    uint8_t t4271_spareA[2];      // 0x415, 0x416
    uint8_t t4271_dataIndex;      // 0x417: index into the fixed-colour data, 0-25
    uint8_t t4271_spareB[2];      // 0x418, 0x419
    uint32_t t4271_filterPort;    // the register the filter wrote last
    int32_t t4271_dimLevel;       // shared: the flash compensation's own dim byte, 0-76, not saved
    int32_t t4271_dimLatch;       // shared: and its latch, not saved
    // ---- title 4276
    int16_t t4276_lastTimer;

    // ---- title 4196 (its variants and step function)
    int32_t t4196_flashLevel;     // shared
    int32_t t4196_flashOn;        // shared
    int32_t t4196_shortHold;      // shared
    int32_t t4196_longHold;       // shared
    int32_t t4196_fadeStep;       // shared
    int32_t t4196_watchEd;
    int32_t t4196_restoreColour;
    int32_t t4196_toggle;
    int32_t t4196_armLongHold;
    int32_t t4196_colourTimer;

    // ---- family 4206
    int32_t t4206_flashCode;      // 0x432, shared
    int32_t t4206_flashTimer;     // shared
    int32_t t4206_holdFlag;       // 0x433, shared
    // ---- family 4209
    int32_t t4209_flashTimer;     // shared

    // ---- family 4242
    int32_t t4242_brightnessPercent;  // 0x431: titles 4245-4247, 0 = no scaling
    int32_t t4242_patternIndex;       // 0x437: title 4242, 0-42
    int32_t t4242_shakePhase;
    int32_t t4242_fadeArmed;
    uint16_t t4242_fadeBase5;
    uint16_t t4242_fadeBaseOther;
    uint8_t t4242_savedA;

    // ---- family 4243
    int32_t t4243_key;
    int32_t t4243_flashCountdown;  // 0x43A, shared
    int32_t t4243_flashMode;       // 0x43B, shared
    int32_t t4243_active;          // 0x43C
    int32_t t4243_blinkMode;       // 0x43D
    int32_t t4243_storeValue;      // 0x43E
    // ---- family 4248
    int32_t t4248_filterLevel;       // shared
    int32_t t4248_flashCountdown;    // 0x444: frames left, 0-900
    int32_t t4248_halveFixedColour;  // 0x445: 1 while fixed-colour writes are halved
    int16_t t4248_sceneTimer;        // 0x446

    // ---- family 4277: scratch colours (256 little-endian words each)
    uint8_t t4277_savedPalette[512];
    uint8_t t4277_uploadBuffer[512];

    // ---- family 4278
    uint32_t t4278_branchCount;  // 0x42E
    uint32_t t4278_skipCount;    // 0x42F
    // ---- family 4285
    int32_t t4285_flashSeen;     // shared

    // ---- families 4307 and 4310
    int32_t t4307_hdmaArmed;
    int32_t t4307_fadeBase;
    int32_t t4307_fadeFrame;
    int32_t t4310_flashTimer;    // shared
    int32_t t4310_flashLevel;    // shared

    // ---- family 4316
    int32_t t4316_flashHold;     // 0x447, shared
    int32_t t4316_fadeStep;      // 0x448, shared
    int32_t t4316_flashState;    // 0x449
    int32_t t4316_saved5C;       // 0x44A
    int32_t t4316_armed;         // 0x44B
    int32_t t4316_longHold;      // 0x44C, shared

    // ---- families 4319, 4327 and 4335
    uint16_t t4319_fadeLevel;      // 0x43F, QuickSave only
    int32_t t4327_flashCountdown;  // shared
    int32_t t4327_flashStrength;   // shared
    int32_t t4335_colourPercent;   // 0x434: fixed-colour scaling, 0 = off
    int32_t t4335_strength;        // 0x435: the frame runner clears the percent when it counts this to 0
    int32_t t4335_flashFlags;      // 0x436: the frame runner clears it on a forced-blank frame

    // ---- families 4342-4351
    int32_t t4342_coldataArmed;
    int32_t t4342_coldataCount;
    int32_t t4342_flashTimer;      // 0x440, shared
    double t4344_colourScale;
    int32_t t4347_flashCountdown;  // shared
    int32_t t4347_flashStrength;   // shared
    int32_t t4347_timerA;
    int32_t t4347_timerB;
    uint16_t t4349_savedWord;
    uint8_t t4351_savedByte;

    // ---- families 4353 and 4354
    int32_t t4353_scene;           // 0x460
    int32_t t4353_flashCountdown;  // 0x45E, shared
    int32_t t4353_flashLevel;      // 0x45F, shared
    int32_t t4353_savedA;
    int32_t t4354_flashCountdown;  // shared
    int32_t t4354_flashStrength;   // shared

    // ---- family 4363 (its step function's guards are the audio unit's t4363_guardFF10/FF14)
    int32_t t4363_scene;           // 0x44D
    int32_t t4363_fadeWeight;      // 0x44E
    int32_t t4363_countdown;       // 0x44F
    int32_t t4363_passCount;       // 0x450
    int32_t t4363_flashCountdown;  // shared
    int32_t t4363_flashRise;       // shared
    int32_t t4363_paletteKey;      // 0x465, QuickSave only

    // ---- families 4367, 4368 and 4370
    int32_t t4367_blendArmed;      // 0x461
    int32_t t4367_targetColour;    // 0x462
    int32_t t4368_scene;           // 0x463, QuickSave only
    int32_t t4368_cyclePhase;      // 0x464, QuickSave only
    uint8_t t4370_savedPalette[512];

    // ---- families 4396 and 4397 (4397's colour-RAM override pair: TitleHookAccess.h)
    int32_t t4396_jslMark;         // 0x45B
    int32_t t4396_flashFrames;     // 0x45C, shared
    int32_t t4396_flashLevel;      // 0x45D, shared
    int32_t t4397_sceneTimer;      // 0x454
    int32_t t4397_scene;           // 0x455
    int32_t t4397_flashCount;      // 0x456, shared
    int32_t t4397_flashLevel;      // 0x457, shared
    int32_t t4397_mark;            // 0x45A
    uint16_t t4397_colourStep;

    // ---- picture samples for the flash compensation, which must not read the picture unit across
    // threads: the emulation thread publishes them after every frame (publishFlashPictureSamples);
    // not saved
    uint8_t sampleBgMode;         // shared: BG mode 0-7
    uint8_t sampleMosaicSize;     // shared: 1-16
    uint32_t sampleBg1Scroll;     // shared: BG1's masked scroll, vertical << 16 | horizontal
    int16_t sampleBg1ScrollX;     // shared: the same, horizontal
    int16_t sampleBg1ScrollY;     // shared: vertical
};

static_assert(offsetof(TitleHookState, t4271_spareB) + 2 - offsetof(TitleHookState, t4271_flashScene) == 8,
              "step<4271> clears the eight 4271 bytes as one run");

// Titles 4252-4254, process-wide: the scene check armed by their variants (the frame runner compares
// the palette at the frame's end), and the held backdrop that makes the picture unit drop 256-colour
// blocks.
inline uint8_t t4252_sceneCheck = 0;
inline uint8_t t4252_backdropHeld = 0;
// Title 4102: the blanking state (0, 1 or 2) its BG3 scroll write drives.
inline uint8_t g_title4102BlankingState = 0;

// The shared fields, from either thread. Relaxed: each value stands alone, and an aligned word is
// never torn.
template <typename T>
inline T hookLoad(const T& field) {
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <typename T>
inline void hookStore(T& field, std::type_identity_t<T> value) {
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

}  // namespace KMRD
