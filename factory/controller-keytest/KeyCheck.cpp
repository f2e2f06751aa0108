/*
 * Runs one pad test as three phases, plug, key and unplug, over m_checks_. That array holds one
 * flag per entry for each slot, at slot * CTRL_TEST_NUM + entry; pad events set and clear the
 * flags. Each event goes through afterEvent, which cancels the host's single timer and
 * re-evaluates the current phase; each expiry goes through timerExpired. Both return a StepEnd, so
 * the caller learns whether the step is still open, passed or failed. The host shows the prompts
 * and arms the timers. Within a key step, the counters in step_ track retries, the hold and the
 * weight of wrong keys.
 */
#include "factory/controller-keytest/KeyCheck.h"

#include <algorithm>
#include <cstdio>

namespace zund::factory {
namespace {

// The order in which a button press looks for a held diagonal.
constexpr Diagonal kDiagonals[] = {
    {kLeftUp, kLeft, kUp}, {kLeftDown, kLeft, kDown}, {kRightUp, kRight, kUp}, {kRightDown, kRight, kDown}};

// kKeyTable gives the SDL button of each key; this reads that bit of the heldButtons mask.
bool buttonHeld(uint32_t heldButtons, int key) { return (heldButtons >> kKeyTable[key].button) & 1; }

} // namespace

// The value the host arms for each timer; none gives 0.
int timerMilliseconds(KeyTimer timer) {
    switch (timer) {
    case KeyTimer::stepTimeout:
        return kStepTimeoutMilliseconds;
    case KeyTimer::hold:
        return kHoldMilliseconds;
    case KeyTimer::retry:
        return kRetryMilliseconds;
    case KeyTimer::none:
        break;
    }
    return 0;
}

// Starts with every flag 0 and every NG entry free.
KeyCheck::KeyCheck(KeyCheckHost& host) : host_(host) { reset(); }

void KeyCheck::reset() {
    clearChecks();
    clearNgList();
}

void KeyCheck::clearChecks() { m_checks_.fill(0); }
// -1 marks a free NG entry; ngCount counts the others.
void KeyCheck::clearNgList() { ngList_.fill(-1); }

int KeyCheck::ngCount() const {
    return int(std::count_if(ngList_.begin(), ngList_.end(), [](int entry) { return entry != -1; }));
}

void KeyCheck::addNg(int entry) {
    const auto free = std::find(ngList_.begin(), ngList_.end(), -1);
    // Entries are not checked for duplicates, and an entry is dropped once all entries are used.
    if (free != ngList_.end()) *free = entry;
}

void KeyCheck::printChecks() const {
    for (int i = 0; i < kCheckCount; ++i) std::printf("m_checks[%d]==%d\n", i, m_checks_[std::size_t(i)]);
    std::printf("\n");
}

void KeyCheck::controllerAdded(int slot) {
    // The pad under test starts afresh whenever it (re)appears.
    if (slot == 0) clearChecks();
    // Slot 1's entries follow slot 0's block of CTRL_TEST_NUM.
    m_checks_[std::size_t(slot * CTRL_TEST_NUM + kPlug)] = 1;
}

void KeyCheck::controllerRemoved(int slot) { m_checks_[std::size_t(slot * CTRL_TEST_NUM + kUnplug)] = 1; }

void KeyCheck::buttonDown(int slot, int button, uint32_t heldButtons) {
    if (phase_ == Phase::plug) std::printf("PLUG down ....\n");
    if (phase_ == Phase::unplug) std::printf("UNPLUG down ....\n");
    const int base = slot * CTRL_TEST_NUM;
    // Only the first diagonal in kDiagonals order whose two directions are both held is set. For
    // example, left, up and down held together set LeftUp only.
    for (const Diagonal& diagonal : kDiagonals) {
        if (buttonHeld(heldButtons, diagonal.first) && buttonHeld(heldButtons, diagonal.second)) {
            m_checks_[std::size_t(base + diagonal.key)] = 1;
            break;
        }
    }
    // Buttons that map to no key give a negative value and set nothing.
    if (const int key = keyOfButton(button); key >= 0) m_checks_[std::size_t(base + key)] = 1;
    printChecks();
}

void KeyCheck::buttonUp(int slot, int button, uint32_t heldButtons) {
    if (phase_ == Phase::plug) std::printf("PLUG up ....\n");
    if (phase_ == Phase::unplug) std::printf("UNPLUG up ....\n");
    const int base = slot * CTRL_TEST_NUM;
    const int key = keyOfButton(button);
    if (key >= 0) m_checks_[std::size_t(base + key)] = 0;
    // Releasing a shoulder key resets the hold count that countWrongKeys keeps for it.
    if (key == kL) step_.l_check = 0;
    if (key == kR) step_.r_check = 0;
    // A diagonal is cleared only once both its directions are up; releasing just one keeps it set.
    for (const Diagonal& diagonal : kDiagonals) {
        if (!buttonHeld(heldButtons, diagonal.first) && !buttonHeld(heldButtons, diagonal.second)) {
            m_checks_[std::size_t(base + diagonal.key)] = 0;
        }
    }
    printChecks();
}

void KeyCheck::startPlugStep(int firstKey) {
    phase_ = Phase::plug;
    firstKey_ = firstKey;
    // false shows the prompt as not yet met; evaluateConnection shows it again with true once the
    // entry is seen.
    host_.showPrompt(Prompt::plug, kPlug, false);
    host_.armTimer(KeyTimer::stepTimeout);
}

void KeyCheck::startUnplugStep() {
    phase_ = Phase::unplug;
    host_.showPrompt(Prompt::unplug, kUnplug, false);
    host_.armTimer(KeyTimer::stepTimeout);
}

// The plug and unplug steps wait for the first pad's entry of their event.
StepEnd KeyCheck::evaluateConnection(int entry, Prompt prompt) {
    // Any other event restarts the full timeout, because afterEvent cancelled the timer before
    // this evaluation.
    if (!isHeld(entry)) {
        host_.armTimer(KeyTimer::stepTimeout);
        return StepEnd::open;
    }
    host_.showPrompt(prompt, entry, true);
    // The plug and unplug flags would otherwise count as held entries in the key step's
    // evaluation.
    clearChecks();
    if (prompt == Prompt::plug) host_.showPrompt(Prompt::press, firstKey_, false);
    return StepEnd::passed;
}

StepEnd KeyCheck::startKeyStep(int key) {
    phase_ = Phase::key;
    key_ = key;
    step_ = {};
    std::printf("...........%d...........%d...\n", 0, key);
    return evaluateKey();
}

StepEnd KeyCheck::evaluate() {
    switch (phase_) {
    case Phase::plug:
        return evaluateConnection(kPlug, Prompt::plug);
    case Phase::key:
        return evaluateKey();
    case Phase::unplug:
        return evaluateConnection(kUnplug, Prompt::unplug);
    }
    return StepEnd::open;
}

StepEnd KeyCheck::afterEvent() {
    // The evaluation arms whichever timer the new state needs, so no timer armed for an earlier
    // state can fire.
    host_.cancelTimer();
    return evaluate();
}

StepEnd KeyCheck::timerExpired(KeyTimer timer) {
    switch (timer) {
    case KeyTimer::stepTimeout: {
        std::printf("SIGALRM111...\n");
        // A timeout first re-evaluates, so a step whose entry has already arrived still passes; a
        // step that is still open fails.
        const StepEnd end = evaluate();
        if (end != StepEnd::open) return end;
        if (phase_ == Phase::key) std::printf("end wait event...timeout\n");
        return StepEnd::failed;
    }
    case KeyTimer::hold:
        std::printf("SIGALRM222...\n");
        // The key stayed held for the whole hold time with nothing wrong beside it, so keyok
        // becomes 1. evaluateKey then waits for every entry to be released.
        host_.showPrompt(Prompt::release, key_, true);
        ++step_.keyok;
        std::printf("end button test\n");
        return evaluateKey();
    case KeyTimer::retry:
        std::printf("SIGALRM333...\n");
        // Re-evaluates after the pause that follows a conflicting press.
        return evaluateKey();
    case KeyTimer::none:
        break;
    }
    return StepEnd::open;
}

// While the key is held: every wrong key goes to the NG list and clears check2; a held diagonal that
// guards a direction clears check1. True when something was found wrong.
bool KeyCheck::findConflicts() {
    // Each key has its own rule, which lists the entries that are wrong beside it.
    const ConflictRule& rule = conflictRule(key_);
    for (int i = 0; i < rule.alwaysCount; ++i) {
        if (isHeld(rule.alwaysWrong[i])) {
            addNg(rule.alwaysWrong[i]);
            step_.check2 = 0;
        }
    }
    for (int i = 0; i < rule.guardedCount; ++i) {
        // A held diagonal explains its direction being held, so it only stops the hold from
        // starting and is not reported as wrong.
        if (isHeld(rule.guarded[i].diagonal)) {
            step_.check1 = 0;
        } else if (isHeld(rule.guarded[i].direction)) {
            addNg(rule.guarded[i].direction);
            step_.check2 = 0;
        }
    }
    // Every held entry from rangeFirst on, except the key itself, is wrong.
    for (int entry = rule.rangeFirst; entry < kCheckCount; ++entry) {
        if (entry != key_ && isHeld(entry)) {
            addNg(entry);
            step_.check2 = 0;
        }
    }
    return step_.check2 == 0;
}

// The first held entry at or after `first` other than the key under test; -1 when there is none.
int KeyCheck::firstHeldFrom(int first) const {
    for (int entry = first; entry < kCheckCount; ++entry) {
        if (entry != key_ && isHeld(entry)) return entry;
    }
    return -1;
}

// Only other keys held, too often: the first column that names a held key fails the step.
bool KeyCheck::applyFailRules() {
    const ConflictRule& rule = conflictRule(key_);
    bool found = false;
    // Every held always-wrong entry goes to the NG list before the note is printed once.
    for (int i = 0; i < rule.alwaysCount; ++i) {
        if (isHeld(rule.alwaysWrong[i])) {
            addNg(rule.alwaysWrong[i]);
            found = true;
        }
    }
    if (found) {
        if (rule.alwaysNote != nullptr) std::printf("%s", rule.alwaysNote);
        return true;
    }
    // Only the first guarded direction held without its diagonal is reported.
    for (int i = 0; i < rule.guardedCount; ++i) {
        if (isHeld(rule.guarded[i].direction) && !isHeld(rule.guarded[i].diagonal)) {
            addNg(rule.guarded[i].direction);
            return true;
        }
    }
    const int entry = firstHeldFrom(rule.rangeFirst);
    if (entry < 0) return false;
    // rangeNote is a printf format that takes the entry's number.
    if (rule.rangeNote != nullptr) std::printf(rule.rangeNote, entry);
    addNg(entry);
    return true;
}

// Wrong keys pressed alone weigh less when they are a diagonal pressed whole, or a shoulder key held on
// (each evaluation with L or R held adds to its own count, which then wears the weight down).
void KeyCheck::countWrongKeys() {
    // Each evaluation with only other keys held adds 1. Each whole diagonal takes 2 away, so a
    // whole diagonal lowers the count by 1 in net.
    ++step_.ngkey_time;
    for (const Diagonal& diagonal : kDiagonals) {
        if (isHeld(diagonal.key) && isHeld(diagonal.first) && isHeld(diagonal.second)) step_.ngkey_time -= 2;
    }
    struct Shoulder {
        int key;
        int KeyStepState::*count;
        const char* line;
    };
    constexpr Shoulder kShoulders[] = {{kL, &KeyStepState::l_check, "l_check==%d\n"},
                                       {kR, &KeyStepState::r_check, "r_check==%d\n"}};
    for (const Shoulder& shoulder : kShoulders) {
        if (!isHeld(shoulder.key)) continue;
        int& count = step_.*shoulder.count;
        ++count;
        std::printf(shoulder.line, count);
        // For example, with ngkey_time 8 and a shoulder count of 3, the count drops to 7 and the
        // shoulder count to 1.
        if (count == 6 && step_.ngkey_time <= 7) step_.ngkey_time -= 4;
        if (count > 2 && step_.ngkey_time > 7) {
            step_.ngkey_time -= count - 2;
            count -= 2;
        }
    }
    std::printf("ngkey_time==%d\n", step_.ngkey_time);
}

StepEnd KeyCheck::evaluateKey() {
    // Counts the entries of both slots that are not 1; nothingHeld means no flag is set anywhere.
    const int notHeld = int(std::count_if(m_checks_.begin(), m_checks_.end(), [](uint8_t v) { return v != 1; }));
    const bool nothingHeld = notHeld == kCheckCount;
    if (step_.retry_time != 0) std::printf(".....retrytime!=0.........\n");
    // Nothing has been accepted and nothing is held: the step is waiting for its press. It starts
    // clean and re-arms the timeout.
    if (step_.keyok == 0 && nothingHeld) {
        step_.retry_time = 0;
        reset();
        std::printf("alarm20\n");
        host_.armTimer(KeyTimer::stepTimeout);
        host_.showPrompt(Prompt::press, key_, false);
        return StepEnd::open;
    }
    // The key was accepted and everything is released: the step passes.
    if (step_.keyok == 1 && nothingHeld) {
        std::printf("clean timer 20s....\n");
        host_.cancelTimer();
        std::printf("end event...next\n");
        return StepEnd::passed;
    }
    if (step_.keyok == 1) {
        std::printf("keyok==1&&n!=36...settimer20s\n");
        host_.armTimer(KeyTimer::stepTimeout);
        return StepEnd::open;
    }
    // Beyond seven conflicting presses, the next evaluation with the key held fails the step.
    if (isHeld(key_)) {
        if (step_.retry_time > 7) return StepEnd::failed;
        // The NG list reflects only this evaluation's held entries.
        clearNgList();
        findConflicts();
        std::printf("check1==%d,check2==%d\n", step_.check1, step_.check2);
        // A clean press starts the hold timer, whose expiry accepts the key.
        if (step_.check1 == 1 && step_.check2 == 1) {
            std::printf("bbbbbbbbbbbbb\nstart the time\n");
            host_.armTimer(KeyTimer::hold);
        } else if (step_.check2 == 1) {
            std::printf("aaaaaaaaaaaaa\n");
            step_.check1 = 1;
            host_.armTimer(KeyTimer::stepTimeout);
        } else {
            std::printf("acccccccccccccccca\n");
            step_.check1 = 1;
            step_.check2 = 1;
            ++step_.retry_time;
            std::printf("retry_time++777----%d\n", step_.retry_time);
            std::printf("clean the time\n");
            host_.armTimer(KeyTimer::retry);
        }
        return StepEnd::open;
    }
    // The key is not held but others are. The step fails only once the weight reaches 8 and a rule
    // names a held entry.
    countWrongKeys();
    if (step_.ngkey_time < 8) return StepEnd::open;
    return applyFailRules() ? StepEnd::failed : StepEnd::open;
}

} // namespace zund::factory
