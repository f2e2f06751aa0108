#pragma once
// Programs a factory program starts: straight from their file with their arguments (no shell reads
// them), optionally in a process group of their own or with their output appended to a file, and
// stopped by their group.
#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zund::factory {

enum class ProgramLookup : uint8_t { path, searchPath };
enum class ProcessGroup : uint8_t { inherited, own };
enum class ErrorOutput : uint8_t { inherited, withOutput };

struct ChildRequest {
    std::string program;
    std::vector<std::string> arguments; // after the program's name
    ProgramLookup lookup = ProgramLookup::path;
    ProcessGroup group = ProcessGroup::inherited;
    std::string appendOutputTo;                       // standard output appended to this file when not empty
    ErrorOutput errorOutput = ErrorOutput::inherited; // withOutput: standard error into that file too
};

// The child's process id, or -1 with errno set when it could not be started.
pid_t startChild(const ChildRequest& request);

// Waits for the child; its status as a shell gives it: the exit code, or 128 + the signal.
int waitChild(pid_t child);

// Runs the request and waits; 127 when it cannot be started (as a shell reports a missing command).
int runChild(const ChildRequest& request);

// SIGKILL to the process group, then its leader (our child) reaped within `limit`. False when the
// leader was still not gone then.
bool killProcessGroup(pid_t group, std::chrono::milliseconds limit);

} // namespace zund::factory
