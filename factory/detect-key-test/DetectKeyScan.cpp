/*
 * Turns each pad's held-button mask into key presses: a key counts when all its buttons become
 * held, diagonals are entered into the history at once and cancel the timer, single directions
 * wait 100 ms on the host's timer until timerExpired confirms them, and buttons are entered at
 * once. A diagonal also sets a latch shared by both pads; while it is set, letting go of one of
 * its two directions arms the timer for the one still held. Names go into a 20-entry history per
 * pad that scrolls when full, and the host is told before the count grows.
 */
#include "factory/detect-key-test/DetectKeyScan.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zund::factory {
namespace {

// One mask bit per SDL button value; the held masks passed to scan must use the same layout.
constexpr uint32_t bit(SDL_GameControllerButton button) { return 1u << button; }
constexpr uint32_t kUp = bit(SDL_CONTROLLER_BUTTON_DPAD_UP);
constexpr uint32_t kDown = bit(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
constexpr uint32_t kLeft = bit(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
constexpr uint32_t kRight = bit(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
constexpr int kFirstDirection = 4;
constexpr int kFirstButton = 8;

// The single-direction keys a diagonal is made of, and the history of each pad by its debug name.
constexpr int kDiagonalDirections[4][2] = {{4, 6}, {4, 7}, {5, 6}, {5, 7}};
constexpr const char* kHistoryNames[kDetectPads] = {"Ctl1", "Ctl2"};

} // namespace

// Diagonals come before single directions so that, within one scan, a held diagonal matches first
// and blocks its directions. Only keys below kFirstButton print their marker, so the buttons' null
// markers are never printed.
const DetectKey kDetectKeys[kDetectKeyCount] = {
    {"up+left", kUp | kLeft, "UL ", "\n0000000000000"},
    {"up+right", kUp | kRight, "UR ", "\n1111111111111111"},
    {"down+left", kDown | kLeft, "DL ", "\n22222222222222222"},
    {"down+right", kDown | kRight, "DR ", "\n333333333333333"},
    {"up", kUp, "U  ", "\n4444444444444"},
    {"down", kDown, "D  ", "\n55555555555555"},
    {"left", kLeft, "L  ", "\n46666666666666666"},
    {"right", kRight, "R  ", "\n777777777777777777"},
    {"a", bit(SDL_CONTROLLER_BUTTON_A), "a  ", nullptr},
    {"b", bit(SDL_CONTROLLER_BUTTON_B), "b  ", nullptr},
    {"x", bit(SDL_CONTROLLER_BUTTON_X), "x  ", nullptr},
    {"y", bit(SDL_CONTROLLER_BUTTON_Y), "y  ", nullptr},
    {"l", bit(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), "l  ", nullptr},
    {"r", bit(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), "r  ", nullptr},
    {"select", bit(SDL_CONTROLLER_BUTTON_BACK), "SE ", nullptr},
    {"start", bit(SDL_CONTROLLER_BUTTON_START), "ST ", nullptr},
};

DetectKeyScan::DetectKeyScan(DetectKeyHost& host) : host_(host) {}

bool DetectKeyScan::directionReported(int pad, int key) const {
    // 1 while the key's whole mask was held at that pad's last scan.
    return reported_[std::size_t(pad * kDetectKeyCount + key)] == 1;
}

void DetectKeyScan::scan(int pad, uint32_t heldButtons) {
    std::printf("\n999999999999999");
    // One d-pad key per scan: a diagonal held whole hides its two directions.
    bool dpadRecognised = false;
    for (int key = 0; key < kDetectKeyCount; ++key) {
        const DetectKey& entry = kDetectKeys[key];
        const std::size_t index = std::size_t(pad * kDetectKeyCount + key);
        const bool held = (heldButtons & entry.buttons) == entry.buttons;
        // A key counts on the scan where its whole mask becomes held, and a single direction is
        // skipped once a diagonal matched earlier in the same scan. Example, up then up+left: key
        // 0 counts, key 4 is already reported, key 6 is blocked.
        if (held && reported_[index] != 1 && !(key < kFirstButton && dpadRecognised)) {
            ++m_seen_[index];
            std::printf("\nm_seen[%d]==%d\n", int(index), m_seen_[index]);
            if (key < kFirstDirection) {
                dpadRecognised = true;
                std::printf("%s", entry.marker);
                flag_[key] = 1;
                host_.cancelTimer();
                // Cancelling drops the wait armed by a direction pressed just before, so up
                // followed by up+left enters only "UL ".
                enterName(pad, entry.historyName);
            } else if (key < kFirstButton) {
                dpadRecognised = true;
                std::printf("%s", entry.marker);
                // pending_ is pad * 16 + key; pad 1's up, for example, is 20.
                pending_ = int(index);
                host_.armTimer();
            } else {
                enterName(pad, entry.historyName);
            }
        }
        // Blocked keys are marked too, so a direction hidden by a diagonal does not count on a
        // later scan while it is still held.
        reported_[index] = held ? 1 : 0;
        std::printf("\nreported[%d]==%d\n", int(index), reported_[index]);
    }
    // A latch lasts while either pad still holds one of its directions.
    for (int diagonal = 0; diagonal < 4; ++diagonal) {
        const auto [first, second] = kDiagonalDirections[diagonal];
        bool anyHeld = false;
        // flag_ has one entry per diagonal for both pads, so one pad's latch survives while the
        // other pad still holds one of its directions.
        for (int p = 0; p < kDetectPads; ++p) anyHeld |= directionReported(p, first) || directionReported(p, second);
        if (!anyHeld) flag_[diagonal] = 0;
    }
    std::printf("\nflag[0]==%d,flag[1]==%d,flag[2]==%d,flag[3]==%d\n", flag_[0], flag_[1], flag_[2], flag_[3]);
    // A direction left held after its diagonal's other one was released counts once its wait ends.
    bool latchSet = false;
    for (int diagonal = 0; diagonal < 4; ++diagonal) {
        if (flag_[diagonal] == 0) continue;
        latchSet = true;
        const auto [first, second] = kDiagonalDirections[diagonal];
        const bool firstHeld = (heldButtons & kDetectKeys[first].buttons) != 0;
        const bool secondHeld = (heldButtons & kDetectKeys[second].buttons) != 0;
        // Both held means the diagonal is still whole, neither means this pad is not using it.
        // With one held, say up+left with left released, pending_ becomes up and the wait
        // restarts; with several latches the last one armed wins.
        if (firstHeld == secondHeld) continue;
        pending_ = pad * kDetectKeyCount + (firstHeld ? first : second);
        host_.armTimer();
    }
    // The timer keeps running while a latch is set or this pad holds any direction.
    if (!latchSet && (heldButtons & (kUp | kDown | kLeft | kRight)) == 0) host_.cancelTimer();
}

void DetectKeyScan::timerExpired() {
    std::printf("\nsigalrm----------");
    // A pending direction stays set after it counts; it counts again only once the timer is armed
    // again.
    if (pending_ < 0) return;
    const int pad = pending_ / kDetectKeyCount;
    const int key = pending_ % kDetectKeyCount;
    // Keys 4-7 map onto Direction in the same up, down, left, right order; pending_ 20, for
    // example, gives pad 1, key 4, and confirmed_[1][kDirectionUp].
    ++confirmed_[pad][key - kFirstDirection];
    enterName(pad, kDetectKeys[key].historyName);
}

// Example: with no names yet, 1 entry is shown while the first one is entered; from a count of 19
// on, 20 are shown.
int DetectKeyScan::shownEntries(int pad) const { return std::min(historyCount_[pad] + 1, kHistoryLength); }

void DetectKeyScan::enterName(int pad, const char* name) {
    std::printf("KeyName = %s\n", name);
    Name* history = history_[pad];
    const int count = historyCount_[pad];
    Name entry{};
    // At most 3 characters are copied into the zeroed 4-char Name, so its last char stays a
    // terminator.
    std::strncpy(entry.data(), name, entry.size() - 1);
    if (count < kHistoryLength) {
        history[count] = entry;
        std::printf("%sKeyData[%sNum=%d] = %s\n", kHistoryNames[pad], kHistoryNames[pad], count, entry.data());
    } else {
        // When full, entries 1-19 move to 0-18 and the new name goes to 19, dropping the oldest.
        for (int j = 1; j < kHistoryLength; ++j) {
            history[j - 1] = history[j];
            std::printf("%sKeyData[j=%d] = %s\n", kHistoryNames[pad], j, history[j - 1].data());
        }
        history[kHistoryLength - 1] = entry;
    }
    // This is called before the count grows, which shownEntries depends on.
    host_.nameEntered(pad);
    // Only the count grows past the history's length.
    if (historyCount_[pad] < INT32_MAX) ++historyCount_[pad];
}

} // namespace zund::factory
