#pragma once
// The small main-thread stack of tamsel-mcp: the soft stack limit is lowered before anything else and
// the program re-executes itself so that the new limit shapes its own stack and its threads' stacks.
#include <cstdint>
#include <sys/resource.h>

namespace zund::tamsel {

inline constexpr rlim_t kMcpStackLimit = 262'144;     // bytes, tamsel-mcp itself
inline constexpr rlim_t kChildStackLimit = 2'097'152; // bytes, every child

// When the soft limit is above kMcpStackLimit (unlimited included), lowers it and re-executes argv.
// Returns false when the limit cannot be applied (exit status 1); returns true when the limit already
// fits or when the re-execution failed and start-up goes on in this process.
bool applyStackLimit(char** argv);

} // namespace zund::tamsel
