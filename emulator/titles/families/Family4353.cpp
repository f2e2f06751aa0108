// Family 4353 (title 4353): the effect sequence the game plays (its scene), chosen from A at one jump
// and ended at a few fixed sites; while a known scene runs, colours in work RAM are darkened or tinted,
// a brightness triple lowered and the flash compensation's per-line filter armed. File-local names
// live in the family's namespace: the sources of kmrd_titles share compile batches.
#include <algorithm>
#include <array>
#include <cassert>
#include <span>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles::family4353 {

// The instructions, all in the 24-bit form.
constexpr uint32_t kSceneJump = 0xC26CF9;      // JMP a
// With X 114, this load starts scene 2176.
constexpr uint32_t kLongLoad = 0xC15B03;       // LDA al,x
// Starts scene 4231 only when X is $E182, DBR is $E3 and Y is $EDB8.
constexpr uint32_t kTableLoad = 0xC20142;      // LDA a,y
// Its Y selects flash arming from kTsbArming; Y 30828 also starts scene 4215.
constexpr uint32_t kArmBits = 0xC27347;        // TSB a
// Ends any scene that has an allowed list.
constexpr uint32_t kSceneEndCarry = 0xC2619E;  // SEC
// Ends whatever scene is running, with no condition.
constexpr uint32_t kSceneEndZero = 0xC104A7;   // STZ d
// Ends scene 4231 only.
constexpr uint32_t kFadeEndZero = 0xC055C8;    // STZ d
// Ends scene 4215 only when A is $E100 and Y is $04F6.
constexpr uint32_t kFadeEndStore = 0xC26090;   // STA d
// Masks three bytes in scene 2181, then ends any scene.
constexpr uint32_t kMaskStep = 0xC265A8;       // INY
constexpr uint32_t kResetSei = 0xC0FF90;       // SEI
constexpr uint32_t kColourBranch = 0xE05361;   // BEQ
constexpr uint32_t kDarkenReturn = 0xC15C04;   // RTS
constexpr uint32_t kTintPull = 0xC20152;       // PLY
constexpr uint32_t kArmLoad = 0xC26C74;        // LDA [d],y
constexpr uint32_t kTripleLoad = 0xC00252;     // LDA d
constexpr uint32_t kSavePush = 0xE0568C;       // PHY
constexpr uint32_t kBlendReturn = 0xE05700;    // RTL

// ---- The scenes: those a jump A starts, and the A values each allows at the jump.
struct SceneStart {
    uint16_t a;
    int32_t scene;
};
// At the jump, the row whose a equals A sets the scene. An A matching no row leaves the current
// scene for the allowed-list check.
constexpr SceneStart kSceneStarts[] = {{3167, 2181},  {9533, 67720}, {10769, 2184}, {11121, 4402},
                                       {13692, 2166}, {14133, 4407}, {29830, 2164}};

// Each list holds its own scene's start value, so a jump that starts a scene never ends it on the
// same instruction.
constexpr uint16_t kAllowed2164[] = {29830, 29961, 29965, 29998, 30001, 30004, 30013, 30028,
                                     30041, 30056, 30081, 30085, 30092, 30109, 30250, 30266};
constexpr uint16_t kAllowed2166[] = {13692, 14500, 14631, 14755};
constexpr uint16_t kAllowed2181[] = {3167, 3288, 3463, 3593, 3609, 3613, 3617};
constexpr uint16_t kAllowed2184[] = {10769, 10957, 10983};
constexpr uint16_t kAllowed4402[] = {11121, 11124, 11139, 11432};
constexpr uint16_t kAllowed4407[] = {13692, 14133, 14139, 14148, 14154, 14163, 14169, 14178, 14184};
constexpr uint16_t kAllowed67720[] = {9533, 10356, 10359, 10435, 10723};

// Scenes 2176, 4215 and 4231 have no list. Neither the SEC site nor a jump with an unlisted A can
// end them.
struct SceneList {
    int32_t scene;
    std::span<const uint16_t> allowed;
};
constexpr SceneList kSceneLists[] = {{2164, kAllowed2164}, {2166, kAllowed2166}, {2181, kAllowed2181},
                                     {2184, kAllowed2184}, {4402, kAllowed4402}, {4407, kAllowed4407},
                                     {67720, kAllowed67720}};

// ---- The flash arming of the TSB by Y: (countdown, level); one entry only in scene 4215.
struct Arming {
    uint16_t y;
    int32_t countdown, level;
    int32_t onlyInScene;  // 0: any scene
};
// All the y values differ, so at most one row arms per TSB. The 31001 row needs scene 4215 already
// running.
constexpr Arming kTsbArming[] = {{4877, 140, 6, 0},   {26885, 120, 5, 0}, {28515, 60, 2, 0},    {29330, 80, 6, 0},
                                 {57937, 180, 3, 0},  {63174, 140, 7, 0}, {31001, 50, 5, 4215}};
// This value sets scene 4215 before the table is searched; it has no arming row of its own.
constexpr uint16_t kTsbSceneY = 30828;

// ---- The brightness triple at D + $4D-$4F in scene 4407: by a (index), with b and c both 0.
struct Triple {
    uint8_t a, b, c;
};
// Indexed by a. For example, a 5 gives (3, 1, 1). Row 0 is never chosen, because a must be at
// least 1, and a of 17 or more keeps its bytes.
constexpr Triple kTriples[] = {
    {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 1}, {2, 1, 1}, {3, 1, 1}, {3, 1, 1}, {3, 2, 2}, {4, 2, 2},
    {5, 2, 2}, {6, 2, 2}, {6, 2, 2}, {7, 2, 2}, {7, 3, 3}, {8, 3, 3}, {8, 3, 3}, {9, 3, 3},
};
constexpr uint16_t kTripleOffset = 0x4D;

// ---- The 70 % blend at the RTL: the five bytes it needs at D + offset, and the targets by (l, h, m).
constexpr uint16_t kBlendCheckOffsets[] = {0x20, 0x21, 0x22, 0x24, 0x25};
// Compared pairwise with kBlendCheckOffsets; all five bytes must match.
constexpr uint8_t kBlendCheckBytes[] = {0x6C, 0x62, 0x7E, 0x82, 0xE1};
struct BlendTarget {
    // Compared with the signed words at D + $26, $28 and $2A.
    int16_t l, h, m;
    uint16_t colour;
};
const BlendTarget kBlendTargets[] = {{24, 0, 0, colour::make(30, 10, 10)},
                                     {-2, -16, -20, colour::make(14, 14, 14)},
                                     {28, 4, -4, colour::make(24, 15, 5)},
                                     {20, 8, 16, colour::make(26, 11, 26)}};
constexpr int32_t kBlendScenes[] = {2184, 67720, 4402};
// The blend reads its source colours at $626A and writes the results at $E180. The source is
// therefore never changed, and repeated RTLs give the same result.
constexpr uint32_t kBlendFrom = 0x626A, kBlendTo = 0xE180;
constexpr int kBlendColours = 48;
// The A recorded at the PHY site must equal this value for the blend to run.
constexpr int32_t kBlendSavedA = 15;

const uint16_t kBlack = 0, kGreen = colour::make(0, 31, 0);

// ---- Work RAM read and written directly. Every offset is a 16-bit register plus a base below $E200,
// so it stays inside the array.
uint8_t& ramByte(System& sys, uint32_t offset) {
    // Only debug builds check the bound.
    assert(offset < sizeof(sys.workRam));
    return sys.workRam[offset];
}

uint16_t ramWord(System& sys, uint32_t offset) {
    // Little-endian: the low byte is at offset.
    return uint16_t(ramByte(sys, offset) | ramByte(sys, offset + 1) << 8);
}

void setRamWord(System& sys, uint32_t offset, uint16_t colour) {
    ramByte(sys, offset) = uint8_t(colour);
    ramByte(sys, offset + 1) = uint8_t(colour >> 8);
}

// `count` colours from `offset` on, each moved toward `target` by `weight`.
void blendRamColours(System& sys, uint32_t offset, int count, uint16_t target, double weight) {
    for (int i = 0; i < count; ++i) {
        const uint32_t at = offset + 2u * uint32_t(i);
        setRamWord(sys, at, blendColour(ramWord(sys, at), target, weight));
    }
}

// The scene number that all bodies share; every end site sets it to 0.
int32_t& scene(CPU& cpu) { return cpu.system().titleHooks.t4353_scene; }

void armFlash(CPU& cpu, int32_t countdown, int32_t level) {
    TitleHookState& hooks = cpu.system().titleHooks;
    hookStore(hooks.t4353_flashCountdown, countdown);
    hookStore(hooks.t4353_flashLevel, level);
}

// Returns null for any scene without a list, including 0.
const SceneList* listOf(int32_t current) {
    const auto found = std::find_if(std::begin(kSceneLists), std::end(kSceneLists),
                                    [current](const SceneList& list) { return list.scene == current; });
    return found == std::end(kSceneLists) ? nullptr : found;
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpAbsolute(CPU& cpu) {
    if (at24(cpu, kSceneJump)) {
        for (const SceneStart& start : kSceneStarts)
            if (cpu.a == start.a) scene(cpu) = start.scene;
        // For example, with scene 2184 running, A 10957 keeps it (listed), A 500 ends it, and A
        // 9533 first switches to 67720, whose list holds 9533. Scene 2176 survives any A that
        // matches no start row.
        if (const SceneList* list = listOf(scene(cpu));
            list && std::find(list->allowed.begin(), list->allowed.end(), cpu.a) == list->allowed.end())
            scene(cpu) = 0;
    }
    defaultBody<0x4C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadLongIndexed(CPU& cpu) {
    if (at24(cpu, kLongLoad) && cpu.x == 114) scene(cpu) = 2176;
    defaultBody<0xBF>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadAbsoluteY(CPU& cpu) {
    if (at24(cpu, kTableLoad) && cpu.x == 0xE182 && cpu.dbr == 0xE3 && cpu.y == 0xEDB8) scene(cpu) = 4231;
    defaultBody<0xB9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY testAndSetBits(CPU& cpu) {
    if (at24(cpu, kArmBits)) {
        // The scene is set before the loop, so this same TSB can arm the 4215-only row if that
        // row's y equals this Y.
        if (cpu.y == kTsbSceneY) scene(cpu) = 4215;
        for (const Arming& arming : kTsbArming)
            if (cpu.y == arming.y && (arming.onlyInScene == 0 || arming.onlyInScene == scene(cpu)))
                armFlash(cpu, arming.countdown, arming.level);
    }
    defaultBody<0x0C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setCarry(CPU& cpu) {
    if (at24(cpu, kSceneEndCarry) && listOf(scene(cpu))) scene(cpu) = 0;
    defaultBody<0x38>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeZeroDirect(CPU& cpu) {
    if (at24(cpu, kSceneEndZero) || (at24(cpu, kFadeEndZero) && scene(cpu) == 4231)) scene(cpu) = 0;
    defaultBody<0x64>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeDirect(CPU& cpu) {
    if (at24(cpu, kFadeEndStore) && scene(cpu) == 4215 && cpu.a == 0xE100 && cpu.y == 0x04F6) scene(cpu) = 0;
    defaultBody<0x85>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY incrementY(CPU& cpu) {
    if (at24(cpu, kMaskStep)) {
        // Clears the low five bits of the byte at each base plus X. For example, $7F becomes $60.
        if (scene(cpu) == 2181)
            for (const uint32_t base : {0x5019u, 0x501Cu, 0x501Fu}) ramByte(cpu.system(), base + cpu.x) &= 0xE0;
        // Runs for every scene, so this INY ends any scene, not only 2181.
        scene(cpu) = 0;
    }
    defaultBody<0xC8>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    if (at24(cpu, kResetSei)) {
        // The reset both ends the scene and disarms the flash with countdown 0 and level 0.
        scene(cpu) = 0;
        armFlash(cpu, 0, 0);
    }
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY branchIfEqual(CPU& cpu) {
    // A is moved 40 % toward black before the branch. The weight is the single-precision 0.4
    // widened.
    if (at24(cpu, kColourBranch) && scene(cpu) == 2184) cpu.a = blendColour(cpu.a, kBlack, 0.4000000059604645);
    defaultBody<0xF0>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnFromSubroutine(CPU& cpu) {
    // Runs only in scene 2176, and only with D $1B1A or $1B0D.
    if (at24(cpu, kDarkenReturn) && scene(cpu) == 2176 && (cpu.d == 0x1B1A || cpu.d == 0x1B0D)) {
        blendRamColours(cpu.system(), 0xE03A, 3, kBlack, 0.59);
        blendRamColours(cpu.system(), 0xE0A4, 14, kBlack, 0.59);
    }
    defaultBody<0x60>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY pullY(CPU& cpu) {
    // Moves 15 colours from $E182 10 % toward green.
    if (at24(cpu, kTintPull) && scene(cpu) == 4231 && cpu.y == 0xE1A0)
        blendRamColours(cpu.system(), 0xE182, 15, kGreen, 0.10000000149011612);
    defaultBody<0x7A>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadIndirectLongY(CPU& cpu) {
    if (at24(cpu, kArmLoad)) {
        // Each check reads the current scene, so at most one of the two arms per load.
        if (scene(cpu) == 2166 && cpu.y == 0x3925) armFlash(cpu, 80, 2);
        if (scene(cpu) == 2164 && cpu.y == 0x7507) armFlash(cpu, 13, 6);
    }
    defaultBody<0xB7>(cpu);
}

// The three bytes are written back whatever a is.
template <unsigned Title>
KMRD_VARIANT_BODY loadDirect(CPU& cpu) {
    if (at24(cpu, kTripleLoad) && scene(cpu) == 4407) {
        System& sys = cpu.system();
        const uint32_t at = uint32_t(cpu.d) + kTripleOffset;
        // For example, (5, 0, 0) becomes (3, 1, 1), while (5, 1, 0) and (0, 0, 0) stay as they
        // are.
        Triple t{ramByte(sys, at), ramByte(sys, at + 1), ramByte(sys, at + 2)};
        if (t.b == 0 && t.c == 0 && t.a >= 1 && t.a < std::size(kTriples)) t = kTriples[t.a];
        ramByte(sys, at) = t.a;
        ramByte(sys, at + 1) = t.b;
        ramByte(sys, at + 2) = t.c;
    }
    defaultBody<0xA5>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY pushY(CPU& cpu) {
    // Records A, not Y. returnLong compares the recorded value with kBlendSavedA.
    if (at24(cpu, kSavePush)) cpu.system().titleHooks.t4353_savedA = cpu.a;
    defaultBody<0x5A>(cpu);
}

// Returns null if any check byte differs or no row matches all of l, h and m.
const BlendTarget* blendTarget(CPU& cpu) {
    System& sys = cpu.system();
    const uint32_t d = cpu.d;
    for (size_t i = 0; i < std::size(kBlendCheckOffsets); ++i)
        if (ramByte(sys, d + kBlendCheckOffsets[i]) != kBlendCheckBytes[i]) return nullptr;
    const auto word = [&](uint32_t offset) { return int16_t(ramWord(sys, d + offset)); };
    const int16_t l = word(0x26), h = word(0x28), m = word(0x2A);
    for (const BlendTarget& target : kBlendTargets)
        if (target.l == l && target.h == h && target.m == m) return &target;
    return nullptr;
}

template <unsigned Title>
KMRD_VARIANT_BODY returnLong(CPU& cpu) {
    // The blend needs all three conditions: the recorded A is 15, the scene is 2184, 67720 or
    // 4402, and a target is found.
    if (at24(cpu, kBlendReturn) && cpu.system().titleHooks.t4353_savedA == kBlendSavedA &&
        std::find(std::begin(kBlendScenes), std::end(kBlendScenes), scene(cpu)) != std::end(kBlendScenes)) {
        if (const BlendTarget* target = blendTarget(cpu)) {
            System& sys = cpu.system();
            for (int i = 0; i < kBlendColours; ++i) {
                if (i % 16 == 0) continue;  // colours 0, 16 and 32 stay
                // Colour i is read at kBlendFrom and written at kBlendTo. For example, i 1 reads
                // $626C and writes $E182, moved 70 % toward the target.
                setRamWord(sys, kBlendTo + 2u * i, blendColour(ramWord(sys, kBlendFrom + 2u * i), target->colour, 0.7));
            }
        }
    }
    defaultBody<0x6B>(cpu);
}

}  // namespace KMRD::titles::family4353

// Sixteen bodies, each bound to its own opcode for title 4353. kVariants lists the same sixteen
// pairs.
KMRD_TITLE_VARIANT(0C, 4353, KMRD::titles::family4353::testAndSetBits)
KMRD_TITLE_VARIANT(38, 4353, KMRD::titles::family4353::setCarry)
KMRD_TITLE_VARIANT(4C, 4353, KMRD::titles::family4353::jumpAbsolute)
KMRD_TITLE_VARIANT(5A, 4353, KMRD::titles::family4353::pushY)
KMRD_TITLE_VARIANT(60, 4353, KMRD::titles::family4353::returnFromSubroutine)
KMRD_TITLE_VARIANT(64, 4353, KMRD::titles::family4353::storeZeroDirect)
KMRD_TITLE_VARIANT(6B, 4353, KMRD::titles::family4353::returnLong)
KMRD_TITLE_VARIANT(78, 4353, KMRD::titles::family4353::setInterruptDisable)
KMRD_TITLE_VARIANT(7A, 4353, KMRD::titles::family4353::pullY)
KMRD_TITLE_VARIANT(85, 4353, KMRD::titles::family4353::storeDirect)
KMRD_TITLE_VARIANT(A5, 4353, KMRD::titles::family4353::loadDirect)
KMRD_TITLE_VARIANT(B7, 4353, KMRD::titles::family4353::loadIndirectLongY)
KMRD_TITLE_VARIANT(B9, 4353, KMRD::titles::family4353::loadAbsoluteY)
KMRD_TITLE_VARIANT(BF, 4353, KMRD::titles::family4353::loadLongIndexed)
KMRD_TITLE_VARIANT(C8, 4353, KMRD::titles::family4353::incrementY)
KMRD_TITLE_VARIANT(F0, 4353, KMRD::titles::family4353::branchIfEqual)

namespace KMRD::titles {

namespace family4353 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(0C, 4353), KMRD_VARIANT_ROW(38, 4353), KMRD_VARIANT_ROW(4C, 4353), KMRD_VARIANT_ROW(5A, 4353),
    KMRD_VARIANT_ROW(60, 4353), KMRD_VARIANT_ROW(64, 4353), KMRD_VARIANT_ROW(6B, 4353), KMRD_VARIANT_ROW(78, 4353),
    KMRD_VARIANT_ROW(7A, 4353), KMRD_VARIANT_ROW(85, 4353), KMRD_VARIANT_ROW(A5, 4353), KMRD_VARIANT_ROW(B7, 4353),
    KMRD_VARIANT_ROW(B9, 4353), KMRD_VARIANT_ROW(BF, 4353), KMRD_VARIANT_ROW(C8, 4353), KMRD_VARIANT_ROW(F0, 4353),
};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4353

// No address rows: every site here is a fixed 24-bit constant.
extern const TitleFamily kTitleFamily4353 = {family4353::registerFamily, {}};

}  // namespace KMRD::titles
