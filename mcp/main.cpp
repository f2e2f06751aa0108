// tamsel-mcp: the master control process, parent of every other user program of the console.
#include <utility>

#include "mcp/Mcp.h"
#include "mcp/Settings.h"
#include "mcp/StackLimit.h"

int main(int argc, char** argv) {
    if (!zund::tamsel::applyStackLimit(argv)) return 1;
    zund::tamsel::Mcp::run(zund::tamsel::readSettings(argc, argv));
    return 0;
}
