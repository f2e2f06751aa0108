#pragma once
// The load-test launcher: the console under full load (the audio and load logger, the CPU and memory
// stress program and the graphics test) until button A on a pad stops the loads; quit or Escape ends it
// and leaves them running. An event thread waits for SDL's events while the main thread starts the loads
// and waits for that thread.
#include <sys/types.h>
#include <vector>

#include "factory/common/ControllerSlots.h"
#include "factory/common/FactoryWindow.h"

namespace zund::platform {
class EventSource;
}

namespace zund::factory {

class LoadLauncher {
public:
    explicit LoadLauncher(platform::EventSource& events);

    // 0 once ended; 255 when the window or the event thread cannot be made.
    int main();

private:
    void waitForEvents();
    void startLoads();
    void stopLoads();

    platform::EventSource& events_;
    FactoryWindow window_;
    ControllerSlots slots_;  // the event thread's alone
    // Written by the event thread, read after it was joined.
    bool stop_ = false;
    bool kill_ = false;
    std::vector<pid_t> loads_;  // each the leader of its process group, in the order started
};

} // namespace zund::factory
