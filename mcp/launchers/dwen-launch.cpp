// Starts the menu runtime with tamsel-mcp's menu options turned into the runtime's own.
#include "mcp/launchers/LauncherOptions.h"

int main(int argc, char** argv) {
    return zund::tamsel::launcher::runLauncher("DwenPlayer", argc, argv,
                                               zund::tamsel::launcher::menuRuntimeArguments);
}
