#pragma once
// The judging half of the factory key test, without SDL: the key state of both pads (m_checks), the NG
// list, and the steps of a run (plug, one step per key, unplug). The program feeds it the pads' events
// with their present buttons and the expiry of the one timer; it answers through a KeyCheckHost (arm or
// cancel the timer, show a prompt) and tells when a step ends. The evaluation's lines go to standard
// output as the factory's tools expect them.
#include <array>
#include <cstdint>

#include "factory/controller-keytest/KeyTable.h"

namespace zund::factory {

enum class KeyTimer : uint8_t { none, stepTimeout, hold, retry };
inline constexpr int kStepTimeoutMilliseconds = 20'000;
inline constexpr int kHoldMilliseconds = 200;
inline constexpr int kRetryMilliseconds = 400;
int timerMilliseconds(KeyTimer timer);

enum class Prompt : uint8_t { plug, press, release, unplug };
enum class StepEnd : uint8_t { open, passed, failed };

class KeyCheckHost {
public:
    virtual ~KeyCheckHost() = default;
    // Replaces the running timer, if any.
    virtual void armTimer(KeyTimer timer) = 0;
    virtual void cancelTimer() = 0;
    // `seen`: the prompt's key name in green (plug seen, key held long enough, unplug seen).
    virtual void showPrompt(Prompt prompt, int key, bool seen) = 0;
};

// The state of one key step, reset when the step starts.
struct KeyStepState {
    int keyok = 0;        // how often the hold timer confirmed the key
    int retry_time = 0;   // evaluations that found a wrong key while the key was held
    int ngkey_time = 0;   // weighted evaluations with only other keys held
    int l_check = 0;      // evaluations with L held
    int r_check = 0;      // the same for R
    int check1 = 1;       // no diagonal holds the press back
    int check2 = 1;       // no wrong key
};

class KeyCheck {
public:
    explicit KeyCheck(KeyCheckHost& host);

    // m_checks all 0 and the NG list empty (a run's start).
    void reset();
    void clearChecks();
    void clearNgList();
    void clearCheck(int entry) { m_checks_[std::size_t(entry)] = 0; }

    // The pads' events; `slot` is 0 or 1, `heldButtons` the pad's present buttons (bit per SDL
    // game-controller button), as SDL reports them after the event.
    void controllerAdded(int slot);
    void controllerRemoved(int slot);
    void buttonDown(int slot, int button, uint32_t heldButtons);
    void buttonUp(int slot, int button, uint32_t heldButtons);

    // The steps of a run. The plug step shows its prompt and arms the step timeout; it passes once the
    // first pad's plug entry is set. A key step is evaluated at once (the press prompt and the step
    // timeout). The unplug step passes once the first pad's unplug entry is set. The step timeout's
    // expiry fails a step that its evaluation does not end.
    void startPlugStep(int firstKey);
    StepEnd startKeyStep(int key);
    void startUnplugStep();
    // After each of the pad's events: the running timer is cancelled and the step evaluated.
    StepEnd afterEvent();
    // The host's timer expired: the step's evaluation runs again.
    StepEnd timerExpired(KeyTimer timer);

    const std::array<uint8_t, kCheckCount>& checks() const { return m_checks_; }
    // The keys found wrong, in the order found (the NG list without its empty entries).
    std::array<int, kCheckCount> ngList() const { return ngList_; }
    int ngCount() const;
    const KeyStepState& step() const { return step_; }
    int key() const { return key_; }

private:
    enum class Phase : uint8_t { plug, key, unplug };

    StepEnd evaluate();
    StepEnd evaluateConnection(int entry, Prompt prompt);
    StepEnd evaluateKey();
    bool isHeld(int entry) const { return m_checks_[std::size_t(entry)] == 1; }
    void addNg(int entry);
    void printChecks() const;
    bool findConflicts();
    int firstHeldFrom(int first) const;
    bool applyFailRules();
    void countWrongKeys();

    KeyCheckHost& host_;
    std::array<uint8_t, kCheckCount> m_checks_{};
    std::array<int, kCheckCount> ngList_{};
    KeyStepState step_;
    Phase phase_ = Phase::plug;
    int key_ = 0;
    int firstKey_ = 0;
};

} // namespace zund::factory
