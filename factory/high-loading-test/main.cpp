/*
 * Builds the load-test launcher on the platform's event source and returns its exit status.
 */
#include "factory/high-loading-test/LoadLauncher.h"
#include "platform/events/EventSource.h"

int main() {
    zund::factory::LoadLauncher launcher(zund::platform::eventSource());
    return launcher.main();
}
