/*
 * Runs the detect-key test on the platform's event source and exits with its status.
 */
#include "factory/detect-key-test/DetectKeyProgram.h"
#include "platform/events/EventSource.h"

int main() {
    zund::factory::DetectKeyProgram program(zund::platform::eventSource());
    return program.main();
}
