// Linked into every test program: it starts in its own folder, where CTest runs it, so the relative paths
// of the build's files (cmake/BuildPaths.cmake) and of the sources (TEST_SOURCE_ROOT) hold wherever it is
// started from. It runs before the tests' own static initialisers, some of which resolve those paths.
#include <unistd.h>

#include <string>

#include "base/tests/ProgramFolder.h"

namespace {

__attribute__((constructor(101))) void startInProgramFolder() {
    const std::string folder = zund::programFolder().string();
    if (chdir(folder.c_str()) != 0) {
        // Stays where it was started: the paths then hold only when that is the program's folder.
    }
}

} // namespace
