#pragma once
// Shared by the stand-in's files: its one lock, its records, and the parts (one per kernel interface)
// that the module loader walks at every load and unload.

#include <mutex>
#include <string>
#include <vector>

namespace platform::kernel::internal {

// Guards the state of every part. Nothing holds it while the module's code runs (init, exit, a probe, a
// poll, a work function, an interrupt handler, an attribute's show), which may call back into the parts.
std::mutex& stateLock();

void fault(const std::string& text);
void journal(const std::string& line);
void logLine(const std::string& line);

// For calls that may sleep: a fault in interrupt context.
void mightSleep(const char* call);
// A call that may sleep and that tests put in order: journalled as "<call> <details>".
void sleepingCall(const char* call, const std::string& details);
void setInterruptContext(bool inside);
// The mutexes this thread holds, in the order taken: " [a, b]", " []" for none.
std::string heldMutexes();

struct Part {
    // After the module's exit (or failed init): what it still holds, one line each.
    void (*leaks)(std::vector<std::string>& report);
    // After the leak report: drops every reference into the module, whose object is unmapped next.
    void (*endLoad)();
    // Before a load: forgets the records of the last one.
    void (*beginLoad)();
    // Forgets what the test set.
    void (*resetSettings)();
};

extern const Part i2cPart;
extern const Part gpioPart;
extern const Part irqPart;
extern const Part inputPart;
extern const Part workPart;
extern const Part mutexPart;
extern const Part devicePart;
extern const Part scriptPart;
extern const Part recordsPart;

// The GPIO whose interrupt `irq` is, or -1.
int gpioOfIrq(unsigned irq);

// The work queue's thread runs between a load and its unload.
void startWorkQueue();
void stopWorkQueue();

} // namespace platform::kernel::internal
