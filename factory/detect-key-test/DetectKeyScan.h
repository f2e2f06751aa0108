#pragma once
// The judging half of the detect-key test, without SDL: which of 16 keys each of the two pads pressed and
// how often, the last 20 keys per pad, and the 100 ms wait that tells a d-pad diagonal from a single
// direction. The program feeds it each pad's present buttons after every button event and the expiry of
// the timer; it answers through a DetectKeyHost. The lines the factory's tools read go to standard output.
#include <array>
#include <cstdint>

namespace zund::factory {

inline constexpr int kDetectKeyCount = 16;
inline constexpr int kDetectPads = 2;
inline constexpr int kHistoryLength = 20;
inline constexpr int kDirectionWaitMilliseconds = 100;

// Keys 0-3 are the diagonals, 4-7 the single directions, then the buttons.
struct DetectKey {
    const char* name;
    uint32_t buttons;         // every one of them held (bit per SDL game-controller button)
    const char* historyName;  // entered into the pad's history
    const char* marker;       // printed when a d-pad key is recognised
};
extern const DetectKey kDetectKeys[kDetectKeyCount];

// The confirmed single directions, counted when their wait ends.
enum Direction : uint8_t { kDirectionUp, kDirectionDown, kDirectionLeft, kDirectionRight, kDirectionCount };

class DetectKeyHost {
public:
    virtual ~DetectKeyHost() = default;
    // The one 100 ms timer (arming replaces a running one).
    virtual void armTimer() = 0;
    virtual void cancelTimer() = 0;
    // A name was entered into `pad`'s history; its count still excludes it (the screen is drawn now).
    virtual void nameEntered(int pad) = 0;
};

class DetectKeyScan {
public:
    explicit DetectKeyScan(DetectKeyHost& host);

    // After a button event of `pad` (0 or 1): the pad's buttons held now.
    void scan(int pad, uint32_t heldButtons);
    // The timer ran out: the pending direction counts (nothing when none is pending).
    void timerExpired();

    // How many history entries of `pad` the screen shows, oldest first: entries 0 to the count, at most
    // 20. The screen is drawn while a name is entered, before the count includes it.
    int shownEntries(int pad) const;
    const char* historyEntry(int pad, int entry) const { return history_[pad][entry].data(); }
    int historyCount(int pad) const { return historyCount_[pad]; }
    int seen(int pad, int key) const { return m_seen_[std::size_t(pad * kDetectKeyCount + key)]; }
    int confirmed(int pad, Direction direction) const { return confirmed_[pad][direction]; }
    bool latched(int diagonal) const { return flag_[diagonal] != 0; }
    int pending() const { return pending_; }

private:
    using Name = std::array<char, 4>;

    void enterName(int pad, const char* name);
    bool directionReported(int pad, int key) const;

    DetectKeyHost& host_;
    std::array<uint8_t, kDetectPads * kDetectKeyCount> reported_{};
    std::array<int, kDetectPads * kDetectKeyCount> m_seen_{};
    int confirmed_[kDetectPads][kDirectionCount] = {};
    int flag_[4] = {};
    int pending_ = -1;  // pad * 16 + key of the single direction waiting for its timer
    Name history_[kDetectPads][kHistoryLength] = {};
    int historyCount_[kDetectPads] = {};
};

} // namespace zund::factory
