// Family 4353: the scene chosen at the jump and ended at its sites, and the colour and value changes
// each scene makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4353_tests {

using test::kFlagC;
using test::kFlagI;
using test::kFlagN;
using test::kFlagZ;

// Prepare hook that sets only the scene field before the single instruction runs. As a template it
// converts to a plain `void (*)(System&)`, which `site` needs because a capturing lambda would
// not.
template <int32_t Scene>
void inScene(System& sys) {
    sys.titleHooks.t4353_scene = Scene;
}

// Prepare hook that sets the scene and the saved A value together. The RTL blend rows use saved A
// 15 where a blend is expected and 14 where none is.
template <int32_t Scene, int32_t SavedA>
void inSceneSaved(System& sys) {
    sys.titleHooks.t4353_scene = Scene;
    sys.titleHooks.t4353_savedA = SavedA;
}

// Puts the title in scene 4407 with a flash already running: countdown 50, level 5. The SEI rows
// can then tell whether all three fields are cleared or all three are kept.
void armedIn4407(System& sys) {
    sys.titleHooks.t4353_scene = 4407;
    sys.titleHooks.t4353_flashCountdown = 50;
    sys.titleHooks.t4353_flashLevel = 5;
}

// Each of these builds the expected value of one hook field after the case runs. For example,
// `scene(0)` checks that the scene has ended.
HookValue scene(int64_t value) { return KMRD_HOOK_FIELD(t4353_scene, value); }
HookValue countdown(int64_t value) { return KMRD_HOOK_FIELD(t4353_flashCountdown, value); }
HookValue level(int64_t value) { return KMRD_HOOK_FIELD(t4353_flashLevel, value); }

// Splits a 16-bit value into two little-endian bytes, low byte first, as the CPU stores it in
// memory: 0xE100 gives {0x00, 0xE1}.
std::vector<uint8_t> word(uint16_t w) { return {uint8_t(w), uint8_t(w >> 8)}; }

// One instruction of title 4353 (mapping 21) at `at`.
TitleCase site(const std::string& name, uint32_t at, std::vector<uint8_t> code, test::CpuRegisters before,
               void (*prepare)(System&), RegistersAfter expect, std::vector<HookValue> hooks,
               std::vector<WorkRamBytes> workRam = {}, std::vector<BusBytes> memory = {}) {
    // PC is forced to `at` so that the one instruction placed there is the one executed. The
    // expected PC in each row is therefore `at` plus that instruction's length, or a jump or
    // return target.
    before.pc = at;
    return {.name = rowName(name),
            .title = 4353,
            .map = TitleMap::Mapping21,
            .code = {{at, std::move(code)}},
            .before = before,
            .workRam = std::move(workRam),
            .prepare = prepare,
            .expect = expect,
            .memory = std::move(memory),
            .hooks = std::move(hooks)};
}

// ---- The jump at $C2:6CF9: every scene with its allowed A values.
struct SceneList {
    int32_t scene;
    std::vector<uint16_t> allowed;  // the first one starts the scene
};
// The allowed A values for each scene. While a listed scene is current, an A value outside its
// list ends the scene (0). An A value that is the first entry of a list switches to that list's
// scene. 13692 appears in both 2166's and 4407's lists, but it is the first entry only of 2166's.
const SceneList kLists[] = {
    {2164, {29830, 29961, 29965, 29998, 30001, 30004, 30013, 30028, 30041, 30056, 30081, 30085, 30092, 30109,
            30250, 30266}},
    {2166, {13692, 14500, 14631, 14755}},
    {2181, {3167, 3288, 3463, 3593, 3609, 3613, 3617}},
    {2184, {10769, 10957, 10983}},
    {4402, {11121, 11124, 11139, 11432}},
    {4407, {14133, 13692, 14139, 14148, 14154, 14163, 14169, 14178, 14184}},
    {67720, {9533, 10356, 10359, 10435, 10723}},
};
// Scenes without a list, with 0 among them. The jump leaves these unchanged unless A starts a
// listed scene.
const int32_t kUnlisted[] = {0, 2176, 4215, 4231};

// The scene that A starts at the jump, or 0. 13692 starts 2166, though 4407 lists it as well.
int32_t startedBy(uint16_t a) {
    // Gives 2166 before any list is searched, so the repeat of 13692 inside 4407's list never
    // decides the result.
    if (a == 13692) return 2166;
    // Only the first entry of each list counts as a start. The first entries of `kLists` are all
    // different, so at most one list matches.
    for (const SceneList& list : kLists)
        if (list.allowed.front() == a) return list.scene;
    // 0 here means "starts nothing". `sceneAfterJump` then keeps the scene it came from.
    return 0;
}

// Returns a pointer into the static `kLists`, or nullptr for a scene with no list, 0 included.
const SceneList* listOf(int32_t scene) {
    for (const SceneList& list : kLists)
        if (list.scene == scene) return &list;
    return nullptr;
}

// The scene after the jump with A from `from`.
int32_t sceneAfterJump(int32_t from, uint16_t a) {
    // A starting value wins over the current scene. From 4407 with A 13692 the scene becomes 2166;
    // with any non-starting A it stays at `from`.
    const int32_t s = startedBy(a) ? startedBy(a) : from;
    const SceneList* list = listOf(s);
    // Unlisted scenes keep their value whatever A holds: from 2176 with A 1 the result is still
    // 2176.
    if (!list) return s;
    // A listed scene survives only if A is in its list. From 2164 with A 30000 nothing starts,
    // 30000 is not in 2164's list, and the result is 0. From 2181 with A 3288 the scene stays
    // 2181.
    return std::find(list->allowed.begin(), list->allowed.end(), a) != list->allowed.end() ? s : 0;
}

// The jump with A from `from`: the scene is put at work RAM $1F00-$1F02 for the row's prepare.
TitleCase jump(int32_t from, uint16_t a, int32_t expected) {
    // The instruction at $C2:6CF9 is JMP $9000, so PC must end at $C2:9000 whatever the scene
    // does. `prepare` cannot capture `from`, so the scene travels through three work-RAM bytes and
    // the lambda rebuilds it.
    return {.name = rowName("scene " + std::to_string(from) + ", A " + std::to_string(a) + " -> " +
                            std::to_string(expected)),
            .title = 4353,
            .map = TitleMap::Mapping21,
            .code = {{0xC26CF9, {0x4C, 0x00, 0x90}}},
            .before = {.a = a, .pc = 0xC26CF9},
            .workRam = {{0x1F00, {uint8_t(from), uint8_t(from >> 8), uint8_t(from >> 16)}}},
            .prepare = [](System& sys) {
                // Rebuilds the 24-bit scene from its little-endian bytes. 67720 is $010888, stored
                // as $88, $08, $01. Three bytes hold every scene used here.
                sys.titleHooks.t4353_scene = sys.workRam[0x1F00] | sys.workRam[0x1F01] << 8 | sys.workRam[0x1F02] << 16;
            },
            .expect = {.pc = 0xC29000},
            .hooks = {scene(expected)}};
}

// Crosses every scene, listed or not, with every allowed A value, plus one value past each list's
// last entry. Each pair expects what `sceneAfterJump` predicts, so the hand-worked rows below
// check that model first.
TEST(Family4353, SceneLists) {
    std::vector<int32_t> scenes(std::begin(kUnlisted), std::end(kUnlisted));
    for (const SceneList& list : kLists) scenes.push_back(list.scene);
    std::vector<uint16_t> values;
    for (const SceneList& list : kLists) {
        values.insert(values.end(), list.allowed.begin(), list.allowed.end());
        // The one-past-the-end value lets each listed scene show the path where the scene ends.
        values.push_back(uint16_t(list.allowed.back() + 1));  // outside every list
    }
    std::vector<TitleCase> cases;
    for (const int32_t from : scenes)
        for (const uint16_t a : values) cases.push_back(jump(from, a, sceneAfterJump(from, a)));
    // Worked by hand.
    const struct {
        int32_t from;
        uint16_t a;
        int32_t after;
    } named[] = {{4407, 13692, 2166}, {2166, 13692, 2166}, {2164, 30000, 0}, {2164, 29961, 2164},
                 {0, 30000, 0},       {2176, 1, 2176},     {4215, 29961, 4215}, {4231, 14500, 4231},
                 {2181, 3288, 2181},  {2181, 3289, 0},     {0, 3288, 0}};
    // The model is checked before any case runs, so an error in the model fails here rather than
    // as many emulator rows. Example: 2181 with 3289 (3288 + 1) is outside its list and gives 0.
    // Unlisted 4215 with 29961 keeps 4215.
    for (const auto& n : named) {
        ASSERT_EQ(sceneAfterJump(n.from, n.a), n.after) << n.from << " " << n.a;
    }
    // Each case is run through the emulator and its registers, hook fields and memory are compared
    // with what the row expects.
    runTitleCases(cases);
}

// Each row runs one instruction at a title address under a chosen scene. It checks registers, hook
// fields and any work RAM that the scene's change touches, and the same instruction at a nearby
// address serves as the row where nothing happens.
TEST(Family4353, Cases) {
    // All three 5-bit components at 31. The colour rows start from this so that darkening or
    // blending shows in every component.
    const uint16_t white = 0x7FFF;
    // Stack pointer for the pull and return rows: PLY, RTS and RTL read their bytes from `stack +
    // 1` upward, and PHY writes below it.
    const uint16_t stack = 0x01F0;
    // The blank image reads $FFFF at $E2:FDB8 and $E3:FDB8.
    std::vector<TitleCase> cases = {
        // Starts.
        site("LDA al,x at $C1:5B03, X 114: scene 2176", 0xC15B03, {0xBF, 0x00, 0x10, 0x7E}, {.x = 114}, nullptr,
             {.a = 0, .pc = 0xC15B07, .p = kFlagZ}, {scene(2176)}),
        site("LDA al,x at $C1:5B03, X 115: none", 0xC15B03, {0xBF, 0x00, 0x10, 0x7E}, {.x = 115}, nullptr,
             {.a = 0, .pc = 0xC15B07, .p = kFlagZ}, {scene(0)}),
        site("LDA a,y at $C2:0142, X $E182, DBR $E3, Y $EDB8: scene 4231", 0xC20142, {0xB9, 0x00, 0x10},
             {.x = 0xE182, .y = 0xEDB8, .dbr = 0xE3}, nullptr, {.a = 0xFFFF, .pc = 0xC20145, .p = kFlagN}, {scene(4231)}),
        site("LDA a,y at $C2:0142, DBR $E2: none", 0xC20142, {0xB9, 0x00, 0x10}, {.x = 0xE182, .y = 0xEDB8, .dbr = 0xE2},
             nullptr, {.a = 0xFFFF, .pc = 0xC20145, .p = kFlagN}, {scene(0)}),
        site("TSB a at $C2:7347, Y 30828: scene 4215", 0xC27347, {0x0C, 0x00, 0x10}, {.y = 30828}, nullptr,
             {.pc = 0xC2734A, .p = kFlagZ}, {scene(4215), countdown(0)}),
        site("LDA al,x elsewhere: none", 0xC15B07, {0xBF, 0x00, 0x10, 0x7E}, {.x = 114}, nullptr,
             {.a = 0, .pc = 0xC15B0B, .p = kFlagZ}, {scene(0)}),

        // Ends.
        site("SEC at $C2:619E in 2164: ends", 0xC2619E, {0x38}, {}, inScene<2164>, {.p = kFlagC}, {scene(0)}),
        site("SEC at $C2:619E in 67720: ends", 0xC2619E, {0x38}, {}, inScene<67720>, {.p = kFlagC}, {scene(0)}),
        site("SEC at $C2:619E in 4215: kept", 0xC2619E, {0x38}, {}, inScene<4215>, {.p = kFlagC}, {scene(4215)}),
        site("STZ d at $C1:04A7 in 4215: ends", 0xC104A7, {0x64, 0x10}, {}, inScene<4215>, {}, {scene(0)}),
        site("STZ d at $C0:55C8 in 4231: ends", 0xC055C8, {0x64, 0x10}, {}, inScene<4231>, {}, {scene(0)}),
        site("STZ d at $C0:55C8 in 2164: kept", 0xC055C8, {0x64, 0x10}, {}, inScene<2164>, {}, {scene(2164)}),
        site("STA d at $C2:6090 in 4215, A $E100, Y $04F6: ends", 0xC26090, {0x85, 0x10}, {.a = 0xE100, .y = 0x04F6},
             inScene<4215>, {}, {scene(0)}, {}, {{0x7E0010, word(0xE100)}}),
        site("STA d at $C2:6090, Y $04F7: kept", 0xC26090, {0x85, 0x10}, {.a = 0xE100, .y = 0x04F7}, inScene<4215>, {},
             {scene(4215)}),
        site("STA d at $C2:6090 in 4231: kept", 0xC26090, {0x85, 0x10}, {.a = 0xE100, .y = 0x04F6}, inScene<4231>, {},
             {scene(4231)}),
        site("SEI at $C0:FF90: scene and flash cleared", 0xC0FF90, {0x78}, {}, armedIn4407, {.p = kFlagI},
             {scene(0), countdown(0), level(0)}),
        site("SEI elsewhere: kept", 0xC0FF91, {0x78}, {}, armedIn4407, {.p = kFlagI},
             {scene(4407), countdown(50), level(5)}),

        // INY at $C2:65A8: the three masked bytes in 2181 only; the scene ends either way.
        site("INY at $C2:65A8 in 2181: $E0 masks, ends", 0xC265A8, {0xC8}, {.x = 0x0100, .y = 1}, inScene<2181>,
             {.y = 2}, {scene(0)}, {{0x5119, {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF}}},
             {{0x7E5119, {0xE0, 0, 0, 0xE0, 0, 0, 0xE0, 0xFF}}}),
        site("INY at $C2:65A8 in 2164: bytes kept, ends", 0xC265A8, {0xC8}, {.x = 0x0100, .y = 1}, inScene<2164>,
             {.y = 2}, {scene(0)}, {{0x5119, {0xFF, 0, 0, 0xFF}}}, {{0x7E5119, {0xFF, 0, 0, 0xFF}}}),

        // LDA d at $C0:0252 in 4407: the triple at D + $4D.
        site("a 16, b c 0: 9 3 3", 0xC00252, {0xA5, 0x00}, {.d = 0x0100}, inScene<4407>, {.a = 0, .p = kFlagZ}, {},
             {{0x014D, {16, 0, 0}}}, {{0x7E014D, {9, 3, 3}}}),
        site("a 12: 7 2 2", 0xC00252, {0xA5, 0x00}, {.d = 0x0100}, inScene<4407>, {.a = 0, .p = kFlagZ}, {},
             {{0x014D, {12, 0, 0}}}, {{0x7E014D, {7, 2, 2}}}),
        site("a 2: 1 0 0", 0xC00252, {0xA5, 0x00}, {.d = 0x0100}, inScene<4407>, {.a = 0, .p = kFlagZ}, {},
             {{0x014D, {2, 0, 0}}}, {{0x7E014D, {1, 0, 0}}}),
        site("a 16, b 1: unchanged", 0xC00252, {0xA5, 0x00}, {.d = 0x0100}, inScene<4407>, {.a = 0, .p = kFlagZ}, {},
             {{0x014D, {16, 1, 0}}}, {{0x7E014D, {16, 1, 0}}}),
        site("a 17: unchanged", 0xC00252, {0xA5, 0x00}, {.d = 0x0100}, inScene<4407>, {.a = 0, .p = kFlagZ}, {},
             {{0x014D, {17, 0, 0}}}, {{0x7E014D, {17, 0, 0}}}),
        site("a 16 in scene 2164: unchanged", 0xC00252, {0xA5, 0x00}, {.d = 0x0100}, inScene<2164>,
             {.a = 0, .p = kFlagZ}, {}, {{0x014D, {16, 0, 0}}}, {{0x7E014D, {16, 0, 0}}}),

        // BEQ at $E0:5361 in 2184 (not taken): A at 60 %.
        site("BEQ at $E0:5361 in 2184: white -> $4E73", 0xE05361, {0xF0, 0x10}, {.a = white}, inScene<2184>,
             {.a = 0x4E73, .pc = 0xE05363}, {}),
        site("BEQ at $E0:5361 in 2181: kept", 0xE05361, {0xF0, 0x10}, {.a = white}, inScene<2181>,
             {.a = white, .pc = 0xE05363}, {}),

        // PLY at $C2:0152 in 4231 with Y $E1A0: colours $E182-$E19F toward green.
        site("PLY at $C2:0152 in 4231: green kept, red and blue 28", 0xC20152, {0x7A}, {.y = 0xE1A0, .s = stack},
             inScene<4231>, {.y = 0x1234, .s = stack + 2}, {},
             {{stack + 1u, word(0x1234)}, {0xE180, word(white)}, {0xE182, word(white)}, {0xE19E, word(white)},
              {0xE1A0, word(white)}},
             {{0x7EE180, word(white)},
              {0x7EE182, word(colour::make(28, 31, 28))},
              {0x7EE19E, word(colour::make(28, 31, 28))},
              {0x7EE1A0, word(white)}}),
        site("PLY at $C2:0152, Y $E1A2: kept", 0xC20152, {0x7A}, {.y = 0xE1A2, .s = stack}, inScene<4231>,
             {.y = 0x1234, .s = stack + 2}, {}, {{stack + 1u, word(0x1234)}, {0xE182, word(white)}},
             {{0x7EE182, word(white)}}),

        // LDA [d],y at $C2:6C74: the pointer at D + $10 is $7E:2000.
        site("LDA [d],y in 2166, Y $3925: 80 frames, level 2", 0xC26C74, {0xB7, 0x10}, {.y = 0x3925}, inScene<2166>,
             {.a = 0, .p = kFlagZ}, {countdown(80), level(2)}, {{0x10, {0x00, 0x20, 0x7E}}}),
        site("LDA [d],y in 2164, Y $7507: 13 frames, level 6", 0xC26C74, {0xB7, 0x10}, {.y = 0x7507}, inScene<2164>,
             {.a = 0, .p = kFlagZ}, {countdown(13), level(6)}, {{0x10, {0x00, 0x20, 0x7E}}}),
        site("LDA [d],y in 2164, Y $3925: none", 0xC26C74, {0xB7, 0x10}, {.y = 0x3925}, inScene<2164>,
             {.a = 0, .p = kFlagZ}, {countdown(0), level(0)}, {{0x10, {0x00, 0x20, 0x7E}}}),

        site("PHY at $E0:568C: A saved", 0xE0568C, {0x5A}, {.a = 0x8765, .y = 1, .s = stack}, nullptr,
             {.s = stack - 2}, {KMRD_HOOK_FIELD(t4353_savedA, 0x8765)}),
    };

    // The TSB table by Y.
    const struct {
        uint16_t y;
        void (*prepare)(System&);
        int32_t frames, lvl;
    } arming[] = {{4877, nullptr, 140, 6},  {26885, nullptr, 120, 5},      {28515, nullptr, 60, 2},
                  {29330, nullptr, 80, 6},  {57937, nullptr, 180, 3},      {63174, nullptr, 140, 7},
                  {31001, inScene<4215>, 50, 5}, {31001, inScene<2164>, 0, 0}, {4878, nullptr, 0, 0}};
    // One TSB row per table entry. Y 31001 arms 50 frames at level 5 only in scene 4215 and
    // nothing in 2164. Y 4878, one past 4877, arms nothing. Only the 4215 row gets the " in 4215"
    // suffix, which keeps the two 31001 rows' names apart.
    for (const auto& row : arming)
        cases.push_back(site("TSB a at $C2:7347, Y " + std::to_string(row.y) + ": " + std::to_string(row.frames) +
                                 (row.prepare == inScene<4215> ? " in 4215" : ""),
                             0xC27347, {0x0C, 0x00, 0x10}, {.y = row.y}, row.prepare, {.pc = 0xC2734A, .p = kFlagZ},
                             {countdown(row.frames), level(row.lvl)}));

    // RTS at $C1:5C04 in 2176: colours $E03A-$E03F and $E0A4-$E0BF at 41 %; white gives 13.
    const uint16_t dark = colour::make(13, 13, 13);
    // D selects whether RTS darkens: $1B1A and $1B0D do, $1B1B does not. $E040 and $E0C0 lie just
    // past each range and must stay white in every row.
    for (const uint16_t d : {0x1B1A, 0x1B0D, 0x1B1B}) {
        const bool darkens = d != 0x1B1B;
        cases.push_back(site("RTS at $C1:5C04 in 2176, D " + std::to_string(d), 0xC15C04, {0x60},
                             {.d = d, .s = stack}, inScene<2176>, {.s = stack + 2, .pc = 0xC13457}, {},
                             {{stack + 1u, word(0x3456)}, {0xE03A, word(white)}, {0xE03E, word(white)},
                              {0xE040, word(white)}, {0xE0A4, word(white)}, {0xE0BE, word(white)}, {0xE0C0, word(white)}},
                             {{0x7EE03A, word(darkens ? dark : white)},
                              {0x7EE03E, word(darkens ? dark : white)},
                              {0x7EE040, word(white)},
                              {0x7EE0A4, word(darkens ? dark : white)},
                              {0x7EE0BE, word(darkens ? dark : white)},
                              {0x7EE0C0, word(white)}}));
    }
    // The same RTS with a darkening D, but in scene 2181, leaves the colours white: the darkening
    // belongs to scene 2176 only.
    cases.push_back(site("RTS at $C1:5C04 in 2181: kept", 0xC15C04, {0x60}, {.d = 0x1B1A, .s = stack}, inScene<2181>,
                         {.s = stack + 2, .pc = 0xC13457}, {}, {{stack + 1u, word(0x3456)}, {0xE03A, word(white)}},
                         {{0x7EE03A, word(white)}}));

    // RTL at $E0:5700: colours $626A + 2i blended 70 % toward the target into $E180 + 2i. From black:
    // (30, 10, 10) gives (21, 7, 7); (14, 14, 14) gives (10, 10, 10). Colours 0, 16 and 32 stay.
    struct Blend {
        const char* name;
        void (*prepare)(System&);
        // Field comment already names the location. The six bytes here must match `good` exactly
        // for any blend to happen.
        std::vector<uint8_t> check;  // D + $20-$25
        // Three signed words written after the check bytes, at D + $26 to $2B, low byte first.
        // Each row gives its own values for its target, and changing only the last one (the "no
        // triple" row) stops the blend.
        int16_t l, h, m;
        uint16_t blended;
    };
    // The check bytes the blend requires at D + $20. The "a byte off" row changes only the last
    // one, $E1 to $E2.
    const std::vector<uint8_t> good = {0x6C, 0x62, 0x7E, 0x00, 0x82, 0xE1};
    // Preset at every destination colour. It must survive wherever no blend happens, and always at
    // colours 0, 16 and 32 ($E180, $E1A0, $E1C0).
    const uint16_t marker = 0x1234;
    const Blend blends[] = {
        {"2184, target (30, 10, 10)", inSceneSaved<2184, 15>, good, 24, 0, 0, colour::make(21, 7, 7)},
        {"67720, target (14, 14, 14)", inSceneSaved<67720, 15>, good, -2, -16, -20, colour::make(10, 10, 10)},
        {"4402, target (24, 15, 5)", inSceneSaved<4402, 15>, good, 28, 4, -4,
         colour::make(17, 10, 3)},  // 16.8, 10.5, 3.5
        {"4402, target (26, 11, 26)", inSceneSaved<4402, 15>, good, 20, 8, 16, colour::make(18, 8, 18)},
        {"saved A 14: none", inSceneSaved<2184, 14>, good, 24, 0, 0, marker},
        {"scene 2164: none", inSceneSaved<2164, 15>, good, 24, 0, 0, marker},
        {"a byte off: none", inSceneSaved<2184, 15>, {0x6C, 0x62, 0x7E, 0x00, 0x82, 0xE2}, 24, 0, 0, marker},
        {"no triple: none", inSceneSaved<2184, 15>, good, 24, 0, 1, marker},
    };
    for (const Blend& b : blends) {
        // Starts from the check bytes so that l, h and m land straight after them.
        std::vector<uint8_t> direct = b.check;
        // Each word is stored low byte then high, using two's complement for negative values: -2
        // becomes $FE, $FF.
        for (const int16_t v : {b.l, b.h, b.m}) {
            direct.push_back(uint8_t(v));
            direct.push_back(uint8_t(uint16_t(v) >> 8));
        }
        // RTL pulls three bytes, $56, $34, $C1, and adds one, so PC ends at $C1:3457 and S rises
        // by 3. Destinations $E182 (colour 1) and $E1DE (colour 47) must hold the blended value.
        // The sources at $626A + 2i are not preset, so the blend starts from black.
        cases.push_back(site(std::string("RTL at $E0:5700 in ") + b.name, 0xE05700, {0x6B}, {.d = 0x0100, .s = stack},
                             b.prepare, {.s = stack + 3, .pc = 0xC13457}, {},
                             {{stack + 1u, {0x56, 0x34, 0xC1}},
                              {0x0120, direct},
                              {0xE180, word(marker)},
                              {0xE182, word(marker)},
                              {0xE1A0, word(marker)},
                              {0xE1C0, word(marker)},
                              {0xE1DE, word(marker)}},
                             {{0x7EE180, word(marker)},
                              {0x7EE182, word(b.blended)},
                              {0x7EE1A0, word(marker)},
                              {0x7EE1C0, word(marker)},
                              {0x7EE1DE, word(b.blended)}}));
    }
    runTitleCases(cases);
}

// Every variant of title 4353 must behave exactly as the default handling everywhere except at its
// trigger sites.
TEST(Family4353, VariantsActAsTheDefaultAwayFromTheirTriggers) { expectVariantsDefaultEquivalent({4353}); }

}  // namespace family4353_tests
}  // namespace KMRD::testing
