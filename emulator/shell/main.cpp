// ravik-kmrd: the emulator program.
#include "emulator/shell/ProgramMain.h"

int main(int argc, char** argv) {
    return runEmulatorProgram(argc, argv);
}
