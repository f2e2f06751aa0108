// One source, two builds: KEYTEST_BUILD names the build's constants (KeyTable.h).
#include "factory/controller-keytest/KeyTestProgram.h"
#include "platform/events/EventSource.h"

int main() {
    zund::factory::KeyTestProgram program(zund::factory::KEYTEST_BUILD, zund::platform::eventSource());
    return program.main();
}
