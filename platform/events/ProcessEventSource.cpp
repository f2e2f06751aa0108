/*
 * Keeps the process's single EventSource behind a mutex and makes it at the first eventSource
 * call: a scripted source when TAMSEL_EVENT_SCRIPTS names a folder outside console builds, the
 * device source otherwise. useEventSource replaces it and destroys the previous one, so a
 * reference taken from eventSource earlier must not be used afterwards.
 */
#include <cstdio>
#include <cstdlib>
#include <errno.h>
#include <mutex>
#include <unistd.h>

#include "platform/events/EventSource.h"
#include "platform/events/ScriptFolder.h"

namespace zund::platform {
namespace {

std::unique_ptr<EventSource> makeProcessEventSource() {
#if !TAMSEL_CONSOLE_DEVICES
    const char* folder = std::getenv("TAMSEL_EVENT_SCRIPTS");
    if (folder != nullptr && folder[0] != '\0') {
        std::string error;
        // Named as the program was started (argv[0]), so a program started through a link claims its own.
        std::unique_ptr<EventSource> scripted =
            openEventScripts(folder, program_invocation_short_name, ScriptEnd::exitProcess, error);
        if (scripted == nullptr) {
            std::fprintf(stderr, "error: event script: %s\n", error.c_str());
            // _exit skips stdio flushing, so every stream is flushed first.
            std::fflush(nullptr);
            _exit(kScriptEndedStatus);
        }
        return scripted;
    }
#endif
    return std::make_unique<DeviceEventSource>();
}

std::mutex s_processSourceMutex;
std::unique_ptr<EventSource> s_processSource;

} // namespace

EventSource& eventSource() {
    std::lock_guard lock(s_processSourceMutex);
    if (s_processSource == nullptr) s_processSource = makeProcessEventSource();
    return *s_processSource;
}

void useEventSource(std::unique_ptr<EventSource> source) {
    std::lock_guard lock(s_processSourceMutex);
    s_processSource = std::move(source);
}

} // namespace zund::platform
