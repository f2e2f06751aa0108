// Entry points of the three title groups' accelerator loops. Until their accelerator hooks are
// built they run as the plain accelerator loop.

#include "emulator/cpu/System.h"

namespace KMRD {

void System::runLoopTitles4252() { runLoopKX1(); }

void System::runLoopTitles4255() { runLoopKX1(); }

void System::runLoopTitles4258() { runLoopKX1(); }

}  // namespace KMRD
