/*
 * Builds the replay controls as atlas sprites once per present, and loads and releases the atlas
 * and sounds they use. drawRollbackUi holds the state's guard for the whole pass. It reads the
 * ring of entry lengths through GetTotalFrames and GetPlaybackFrame, and it advances the three
 * timers that the recorder resets. Pusher turns each sprite name and position into a SpriteDraw
 * through makeAtlasSprite. Until loadRollbackUi has filled the atlas, no name finds a frame, so
 * each sprite is a plain tinted rectangle.
 */
#include "emulator/video/overlay/RollbackOverlay.h"

#include <string>

#include "emulator/video/Rounding.h"

namespace {

// One present at 60 a second: each draw advances every timer by this much.
constexpr float kPresentSeconds = 0.0166667f;
// Eight presents: an arrow stays lit this long after the recorder sets its repeat timer to 0.
constexpr float kArrowLitSeconds = 0.1333335f;
// Bar length in pixels: with pieces 3 wide, a full bar is a scale of 38.
constexpr float kSeekBarLength = 114.0f;
constexpr float kSeekBarPieceWidth = 3.0f;   // the "seekbar_played" and "count_bar" frames
constexpr uint32_t kSeekBarLeft = 1094;
constexpr float kWhite[4] = {1, 1, 1, 1};
constexpr float kBlack[4] = {0, 0, 0, 1};

enum Placement : bool { Corner = false, Centre = true };
enum Blend : bool { Opaque = false, Blended = true };

// Binds the list and the atlas, so each call gives only a name, a position and the options that
// differ. The defaults draw centred, unscaled, white and opaque.
struct Pusher {
    SpriteList& sprites;
    const SpriteAtlas& atlas;

    void operator()(const char* name, int32_t x, int32_t y, Placement placement = Centre, float scaleX = 1.0f,
                    const float* tint = kWhite, Blend blend = Opaque) const {
        SpriteDraw sprite;
        makeAtlasSprite(sprite, atlas, name, {x, y}, tint, {scaleX, 1.0f}, placement, blend);
        sprites.Push(sprite);
    }
    // The empty name matches no frame, so makeAtlasSprite gives a solid black rectangle w by h
    // pixels, centred on x, y.
    void bar(int32_t x, int32_t y, float w, float h) const {
        SpriteDraw sprite;
        makeAtlasSprite(sprite, atlas, "", {x, y}, kBlack, {w, h}, true, false);
        sprites.Push(sprite);
    }
};

const char* digitName(uint64_t digit) {
    static const char* const kNames[] = {"num_0", "num_1", "num_2", "num_3", "num_4",
                                         "num_5", "num_6", "num_7", "num_8", "num_9"};
    // The remainder keeps the index inside the ten names for any value.
    return kNames[digit % 10];
}

} // namespace

// Sums only the first entryCount lengths, and never more than the ring holds.
uint32_t RollbackOverlayState::GetTotalFrames() const {
    uint32_t total = 0;
    for (uint32_t i = 0; i < entryCount && i < kRingSize; ++i) total += entryLengths[i];
    return total;
}

// Adds the lengths of the entries before current to the frames already played in it. Lengths 300
// and 200, with current 1 and playedInCurrent 50, give 350.
uint32_t RollbackOverlayState::GetPlaybackFrame() const {
    uint32_t played = playedInCurrent;
    for (uint32_t i = 0; i < current && i < entryCount && i < kRingSize; ++i) played += entryLengths[i];
    return played;
}

RollbackOverlayState::~RollbackOverlayState() {
    releaseRollbackUiSounds(*this);
    // Zeroing the texture first keeps releaseSpriteAtlas from calling glDeleteTextures, so only
    // the pixels and the frames are freed here.
    uiAtlas.texture = 0;
    releaseSpriteAtlas(uiAtlas);
}

void drawRollbackUi(SpriteList& sprites, RollbackOverlayState& state) {
    const std::lock_guard<std::mutex> lock(state.guard);
    const Pusher push{sprites, state.uiAtlas};
    // Centred on their positions, the four bars leave open only x 201 to 1078 and y 24 to 695. The
    // left bar, for example, spans x -1 to 200.
    push.bar(100, 360, 202, 720);
    push.bar(1180, 360, 202, 720);
    push.bar(640, 708, 878, 24);
    push.bar(640, 12, 878, 24);

    if (state.countdownActive) {
        push("count_gauge", 129, 625);
        // The fraction of the countdown gone: 30 of 60 frames left give 0.5, a scale of 19 and a
        // bar 57 pixels long. The return below hides every other control while the countdown runs.
        const float elapsed = 1.0f - float(state.countdownFramesLeft) / float(RollbackOverlayState::kCountdownFrames);
        push("count_bar", 72, 619, Corner, elapsed * kSeekBarLength / kSeekBarPieceWidth);
        return;
    }

    const uint32_t total = state.GetTotalFrames();
    const uint32_t played = state.GetPlaybackFrame();
    // Hundredths of a second at 60 frames a second.
    const uint64_t t = uint64_t(roundHalfAwayFromZero(double(total - played) * 1.6666666666666667));
    // Remaining time as mm:ss.hh. With 150 frames left, t is 250, so seconds is 2 and minutes 0,
    // and the digits read 00:02.50.
    const uint64_t seconds = t / 100;
    const uint64_t minutes = seconds / 60;
    const struct {
        uint64_t digit;
        int32_t x;
    } digits[] = {{t % 10, 1202},          {(t / 10) % 10, 1184},       {(seconds % 60) % 10, 1160},
                  {(seconds % 60) / 10, 1142}, {minutes % 10, 1118}, {(minutes / 10) % 10, 1100}};
    for (const auto& d : digits) push(digitName(d.digit), d.x, 637);
    push("num_colon", 1130, 637);
    push("num_dot", 1172, 637);

    // An empty ring has no position: the bar stays empty rather than dividing by zero.
    const float ratio = total == 0 ? 0.0f : float(played) / float(total);
    push("seekbar", 1151, 609);
    push("seekbar_played", kSeekBarLeft, 603, Corner, ratio * kSeekBarLength / kSeekBarPieceWidth);

    uint32_t before = 0;
    // Draws a mark at the start of each entry except the last. With lengths 200, 200 and 200
    // (total 600), the offsets are -2 and 36, so the marks fall at x 1092 and 1130.
    for (uint32_t i = 0; total != 0 && i + 1 < state.entryCount && i < RollbackOverlayState::kRingSize; ++i) {
        const int32_t offset = int32_t(float(before) * kSeekBarLength / float(total) - 2.0f);
        push("seekbar_chapter", offset + int32_t(kSeekBarLeft), 603, Corner, 1.0f, kWhite, Blended);
        before += state.entryLengths[i];
    }

    float alpha = 1.0f;
    state.seekTime += kPresentSeconds;
    // While the main loop is paused, the arrow blinks on a one-second cycle, shown for the first
    // half. Otherwise the timer is held at 0 and the arrow stays visible.
    if (!state.mainLoopPaused || state.seekTime >= 1.0f) state.seekTime = 0.0f;
    else alpha = state.seekTime < 0.5f ? 1.0f : 0.0f;
    const float arrowTint[4] = {1, 1, 1, alpha};
    // The arrow sits at the played end of the bar: half played gives 1094 + 57 + 1 = 1152.
    push("seekbar_arrow", int32_t(roundHalfAwayFromZero(float(kSeekBarLeft) + ratio * kSeekBarLength + 1.0f)), 596,
         Centre, 1.0f, arrowTint, Blended);

    push("icon_L", 130, 310);
    push("icon_R", 1150, 310);
    // Both repeat timers grow on each present. An arrow shows its lit sprite until 0.1333 s after
    // the recorder last set its timer to 0.
    state.backRepeatTime += kPresentSeconds;
    state.forwardRepeatTime += kPresentSeconds;
    push(state.backRepeatTime < kArrowLitSeconds ? "arrow_L_on" : "arrow_L_off", 130, 400);
    push(state.forwardRepeatTime < kArrowLitSeconds ? "arrow_R_on" : "arrow_R_off", 1150, 400);

    push("icon_start ", 112, 141);
    push("icon_colon", 157, 141);
    push("icon_gameStart", 175, 141);
    push("icon_Y", 133, 99);
    push("icon_colon", 157, 99);
    // The legend offers play while either pause flag is set, and stop otherwise.
    push(state.paused || state.mainLoopPaused ? "icon_play" : "icon_stop", 175, 99);
    push("icon_B", 133, 57);
    push("icon_colon", 157, 57);
    push("icon_back", 175, 57);
}

void loadRollbackUi(RollbackOverlayState& state, const char* folder, AtlasTexture kind) {
    const std::string base(folder);
    // Each path is the folder, a slash and the file name. If loading fails, loadSpriteTexture
    // leaves the atlas empty.
    loadSpriteTexture(state.uiAtlas, (base + "/ui.json").c_str(), (base + "/ui.png").c_str(), kind);
    const struct {
        SoundEffect& sound;
        const char* file;
    } sounds[] = {{state.cancelSound, "/SE_SYS_Cancel.wav"},
                  {state.clickSound, "/SE_SYS_Click.wav"},
                  {state.clickReplaySound, "/SE_SYS_Click_Replay.wav"},
                  {state.countSound, "/SE_SYS_Count.wav"},
                  {state.cursorSound, "/SE_SYS_Cursor.wav"}};
    for (const auto& s : sounds) loadSoundEffect(s.sound, (base + s.file).c_str());
}

void releaseRollbackUiAtlas(RollbackOverlayState& state) { releaseSpriteAtlas(state.uiAtlas); }

// A sound that did not load has null data and is skipped.
void playRollbackUiSound(SoundEffect& sound) {
    if (sound.data != nullptr) playSoundEffect(sound);
}

void releaseRollbackUiSounds(RollbackOverlayState& state) {
    for (SoundEffect* sound : {&state.cancelSound, &state.clickSound, &state.clickReplaySound, &state.countSound,
                               &state.cursorSound})
        unloadSoundEffect(*sound);
}
