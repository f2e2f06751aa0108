// The per-title hook state's QuickSave fields: the backdrop hold of titles 4252-4254 (0x3F0-0x3F3),
// the families' carried fields (0x412-0x465, but for the audio unit's 0x451-0x453) and the interrupt
// hold-off (0x713). Rows 0x42C, 0x42D, 0x438, 0x439, 0x442 and 0x443 hold nothing of any family.
#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSaveFields.h"
#include "emulator/titles/TitleHookAccess.h"

namespace quicksave {

namespace {

template <typename T>
uint8_t* titleHookBytesOf(T& value) {
    return reinterpret_cast<uint8_t*>(&value);
}

// One value, or an array of `n` values, of the hook record; one value elsewhere in the console.
#define HOOKS(t, member, n)                                                                                    \
    QuickSaveField{.tag = t, .hostSize = sizeof(KMRD::TitleHookState::member) / (n), .count = n,             \
                   .stride = sizeof(KMRD::TitleHookState::member) / (n),                                      \
                   .locate = [](KMRD::System& s) { return titleHookBytesOf(s.titleHooks.member); }}
#define HOOK(t, member) HOOKS(t, member, 1)
#define CONSOLE(t, expression)                                                                   \
    QuickSaveField{.tag = t, .hostSize = sizeof(expression), .count = 1, .stride = sizeof(expression), \
                   .locate = [](KMRD::System& s) { return titleHookBytesOf(expression); }}

// Never defined: it only names the console inside sizeof above.
extern KMRD::System& s;

const QuickSaveField kTitleHookFields[] = {
    HOOK(0x3F0, t4252_holdActive),
    HOOK(0x3F1, fadeCount),
    HOOK(0x3F2, t4252_restoreStep),
    HOOKS(0x3F3, savedPalette, 128),
    HOOK(0x412, t4271_flashScene),
    HOOK(0x413, t4271_filterOn),
    HOOK(0x414, t4271_flashHold),
    CONSOLE(0x415, s.titleHooks.t4271_spareA[0]),
    CONSOLE(0x416, s.titleHooks.t4271_spareA[1]),
    HOOK(0x417, t4271_dataIndex),
    CONSOLE(0x418, s.titleHooks.t4271_spareB[0]),
    CONSOLE(0x419, s.titleHooks.t4271_spareB[1]),
    HOOK(0x42E, t4278_branchCount),
    HOOK(0x42F, t4278_skipCount),
    HOOK(0x431, t4242_brightnessPercent),
    HOOK(0x432, t4206_flashCode),
    HOOK(0x433, t4206_holdFlag),
    HOOK(0x434, t4335_colourPercent),
    HOOK(0x435, t4335_strength),
    HOOK(0x436, t4335_flashFlags),
    HOOK(0x437, t4242_patternIndex),
    HOOK(0x43A, t4243_flashCountdown),
    HOOK(0x43B, t4243_flashMode),
    HOOK(0x43C, t4243_active),
    HOOK(0x43D, t4243_blinkMode),
    HOOK(0x43E, t4243_storeValue),
    HOOK(0x43F, t4319_fadeLevel),
    HOOK(0x440, t4342_flashTimer),
    HOOK(0x444, t4248_flashCountdown),
    HOOK(0x445, t4248_halveFixedColour),
    HOOK(0x446, t4248_sceneTimer),
    HOOK(0x447, t4316_flashHold),
    HOOK(0x448, t4316_fadeStep),
    HOOK(0x449, t4316_flashState),
    HOOK(0x44A, t4316_saved5C),
    HOOK(0x44B, t4316_armed),
    HOOK(0x44C, t4316_longHold),
    HOOK(0x44D, t4363_scene),
    HOOK(0x44E, t4363_fadeWeight),
    HOOK(0x44F, t4363_countdown),
    HOOK(0x450, t4363_passCount),
    HOOK(0x454, t4397_sceneTimer),
    HOOK(0x455, t4397_scene),
    HOOK(0x456, t4397_flashCount),
    HOOK(0x457, t4397_flashLevel),
    CONSOLE(0x458, KMRD::t4397_cgramOverride(s)),
    CONSOLE(0x459, KMRD::t4397_cgramColour(s)),
    HOOK(0x45A, t4397_mark),
    HOOK(0x45B, t4396_jslMark),
    HOOK(0x45C, t4396_flashFrames),
    HOOK(0x45D, t4396_flashLevel),
    HOOK(0x45E, t4353_flashCountdown),
    HOOK(0x45F, t4353_flashLevel),
    HOOK(0x460, t4353_scene),
    HOOK(0x461, t4367_blendArmed),
    HOOK(0x462, t4367_targetColour),
    HOOK(0x463, t4368_scene),
    HOOK(0x464, t4368_cyclePhase),
    HOOK(0x465, t4363_paletteKey),
    CONSOLE(0x713, s.interruptHoldOff),
};

#undef HOOKS
#undef HOOK
#undef CONSOLE

} // namespace

std::span<const QuickSaveField> titleHookSaveFields() {
    return kTitleHookFields;
}

} // namespace quicksave
