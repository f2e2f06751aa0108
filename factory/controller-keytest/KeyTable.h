#pragma once
// The keys of the factory controller key test, the two builds made from its one source, and the rules
// that judge the keys held while one key is tested.
#include <SDL.h>
#include <cstdint>
#include <span>

namespace zund::factory {

// Entries per pad in the key state (m_checks): 16 keys, then "plug" and "unplug".
inline constexpr int CTRL_TEST_NUM = 18;
inline constexpr int kCheckCount = 2 * CTRL_TEST_NUM;

enum KeyIndex : int8_t {
    kUp = 0, kDown, kLeft, kRight, kLeftUp, kLeftDown, kRightUp, kRightDown,
    kSelect, kStart, kY, kB, kA, kX, kL, kR, kPlug, kUnplug,
};

struct KeyEntry {
    const char* name;     // on screen
    int8_t button;        // the SDL game-controller button that sets it; -1 for diagonals, plug, unplug
    const char* failure;  // the message when the key fails
};
extern const KeyEntry kKeyTable[CTRL_TEST_NUM];

// A run's result code: 0 for a pass, -(k + 2) when key k failed, -1 when the window could not be made.
inline constexpr int kPassCode = 0;
inline constexpr int kInitFailedCode = -1;
inline constexpr int failCode(int key) { return -(key + 2); }
inline constexpr const char* kInitFailedMessage = "Controller init error.  Error Code: 0A-08-09";
inline constexpr const char* kPassMessage = "All Pass";
// The message of a result code: a key's failure, else the init error.
const char* resultMessage(int code);

// The key of a game-controller button, -1 for buttons that set none.
int keyOfButton(int button);

// The constants of one build.
struct KeyTestBuild {
    int machine_id;
    std::span<const int8_t> keys;  // tested in this order
    const char* counterFile;
    const char* title;
    const char* version;
};
extern const KeyTestBuild kOrbxKmrdBuild;
extern const KeyTestBuild kTrqBuild;

// A diagonal and the two directions it is made of.
struct Diagonal {
    int8_t key;
    int8_t first;
    int8_t second;
};

// What is wrong while key k is tested (indexes are m_checks entries; those below CTRL_TEST_NUM are of the
// first pad). While k is held every held key of `alwaysWrong` and every held entry from `rangeFirst` on is
// wrong, and a `guarded` direction is wrong unless its diagonal is held (then the diagonal holds the press
// back). When only other keys are held and too many evaluations saw them, the same columns, tried in
// order, name the key that fails the step (the range by its first held entry).
struct ConflictRule {
    int8_t alwaysWrong[5];
    int8_t alwaysCount;
    struct Guarded {
        int8_t direction;
        int8_t diagonal;
    } guarded[2];
    int8_t guardedCount;
    int8_t rangeFirst;
    const char* alwaysNote;  // printed when the first column fails the step
    const char* rangeNote;   // printed, with the entry, when the range fails the step
};
const ConflictRule& conflictRule(int key);

} // namespace zund::factory
