#pragma once
// The host call-out that a title's ROM patches install (KMRDEmu::SetWriteCallback), as the titles' BRK
// variants make it.

#include "emulator/cpu/System.h"

namespace KMRD::titles {

// callback(context, 0) when a callback is set; nothing otherwise (the patch set that installs it was
// not applied).
inline void callHostCallOut(System& sys) {
    if (sys.hostCallback != nullptr) sys.hostCallback(sys.hostCallbackContext, 0);
}

}  // namespace KMRD::titles
