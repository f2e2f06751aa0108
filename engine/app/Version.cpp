#include "engine/app/Version.h"

#ifndef DWEN_SOURCE_REVISION
#define DWEN_SOURCE_REVISION "0000000000000000000000000000000000000000"
#endif

namespace dwenplayer {

const char* BuildDateTime() {
    return __DATE__ "-" __TIME__;
}

const char* BuildRevision() {
    return DWEN_SOURCE_REVISION;
}

} // namespace dwenplayer
