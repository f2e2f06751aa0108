/*
 * Holds the key table, the two builds' key orders and the per-key conflict rows, and maps result
 * codes and SDL buttons back to keys. A failure code is turned back into a row of kKeyTable
 * through the inverse of failCode, so the table's rows must stay in KeyIndex order.
 */
#include "factory/controller-keytest/KeyTable.h"

namespace zund::factory {

// Rows follow KeyIndex order, since keyOfButton returns the row index as the key and resultMessage
// indexes by key; the rows with -1 are set by no button.
const KeyEntry kKeyTable[CTRL_TEST_NUM] = {
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP, "Controller1 up NG.  Error Code: 90-00-01"},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, "Controller1 down NG.  Error Code: 90-00-02"},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, "Controller1 left NG.  Error Code: 90-00-03"},
    {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "Controller1 right NG.  Error Code: 90-00-04"},
    {"leftup", -1, "Controller1 leftup NG.  Error Code: 90-00-05"},
    {"leftdown", -1, "Controller1 leftdown NG.  Error Code: 90-00-06"},
    {"rightup", -1, "Controller1 rightup NG.  Error Code: 90-00-07"},
    {"rightdown", -1, "Controller1 rightdown NG.  Error Code: 90-00-08"},
    {"select", SDL_CONTROLLER_BUTTON_BACK, "Controller1 select NG.  Error Code: 90-00-09"},
    {"start", SDL_CONTROLLER_BUTTON_START, "Controller1 start NG.  Error Code: 90-00-10"},
    {"y", SDL_CONTROLLER_BUTTON_Y, "Controller1 Y NG.  Error Code: 90-00-14"},
    {"b", SDL_CONTROLLER_BUTTON_B, "Controller1 B NG.  Error Code: 90-00-11"},
    {"a", SDL_CONTROLLER_BUTTON_A, "Controller1 A NG.  Error Code: 90-00-12"},
    {"x", SDL_CONTROLLER_BUTTON_X, "Controller1 X NG.  Error Code: 90-00-13"},
    {"l", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "Controller1 L NG.  Error Code: 90-00-15"},
    {"r", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "Controller1 R NG.  Error Code: 90-00-16"},
    {"plug", -1, "Controller1 plug NG.  Error Code: 90-00-17"},
    {"unplug", -1, "Controller1 unplug NG.  Error Code: 90-00-18"},
};

const char* resultMessage(int code) {
    if (code == kPassCode) return kPassMessage;
    // Inverts failCode: code -13 gives key 11, the b row; -1 (init failure) gives -1, and any
    // positive code gives a negative key, both falling to the init message.
    const int key = -code - 2;
    return key >= 0 && key < CTRL_TEST_NUM ? kKeyTable[key].failure : kInitFailedMessage;
}

int keyOfButton(int button) {
    for (int key = 0; key < CTRL_TEST_NUM; ++key) {
        // The button >= 0 test keeps a -1 argument from matching the diagonal, plug and unplug
        // rows; the first matching row wins.
        if (kKeyTable[key].button == button && button >= 0) return key;
    }
    return -1;
}

namespace {

// Both lists are key indexes in test order; kTrqKeys holds twelve of them, leaving out 10, 13, 14
// and 15.
constexpr int8_t kAllKeys[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// The 8-bit pad has no Y key.
constexpr int8_t kTrqKeys[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12};

// Indexed by the tested key; every key from select on shares the last row.
constexpr ConflictRule kConflictRules[] = {
    {{kDown, kLeftDown, kRightDown}, 3, {{kLeft, kLeftUp}, {kRight, kRightUp}}, 2, 8, nullptr,
     "0000000000000000====i*CTRL_TEST_NUM+m==%d\n"},
    {{kUp, kLeftUp, kRightUp}, 3, {{kLeft, kLeftDown}, {kRight, kRightDown}}, 2, 8, "button NG1...\n", nullptr},
    {{kRight, kRightUp, kRightDown}, 3, {{kUp, kLeftUp}, {kDown, kLeftDown}}, 2, 8, nullptr, nullptr},
    {{kLeft, kLeftUp, kLeftDown}, 3, {{kUp, kRightUp}, {kDown, kRightDown}}, 2, 8, nullptr, nullptr},
    {{kDown, kRight}, 2, {}, 0, 5, nullptr, nullptr},
    {{kUp, kRight, kLeftUp}, 3, {}, 0, 6, nullptr, nullptr},
    {{kDown, kLeft, kLeftUp, kLeftDown}, 4, {}, 0, 7, nullptr, nullptr},
    {{kUp, kLeft, kLeftUp, kLeftDown, kRightUp}, 5, {}, 0, 8, nullptr, nullptr},
    {{}, 0, {}, 0, 0, nullptr, nullptr},
};

} // namespace

const KeyTestBuild kOrbxKmrdBuild = {3, kAllKeys, "/var/lib/hallvex/orbx-kmrd-log",
                                     "HALLVEX - Controller-ORBX/KMRD test", "0.0.8.30"};
const KeyTestBuild kTrqBuild = {1, kTrqKeys, "/var/lib/hallvex/trq-log", "HALLVEX - Controller-TRQ test",
                                "0.0.8.10"};

const ConflictRule& conflictRule(int key) {
    // Rows 0 to 7 serve the eight directions and diagonals; keys 8 and up, and negative keys, get
    // the empty last row, so key 12 (a), for example, gets row 8.
    constexpr int kLastRow = int(sizeof kConflictRules / sizeof kConflictRules[0]) - 1;
    return kConflictRules[key < 0 || key > kLastRow ? kLastRow : key];
}

} // namespace zund::factory
