// Starts the emulator for a title with tamsel-mcp's game options turned into the emulator's own.
#include "mcp/launchers/LauncherOptions.h"

int main(int argc, char** argv) {
    return zund::tamsel::launcher::runLauncher("ravik-kmrd", argc, argv, zund::tamsel::launcher::emulatorArguments);
}
