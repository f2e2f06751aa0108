/*
 * Build date, time and source revision strings, fixed at compile time.
 */
#include "engine/app/Version.h"

#include "DwenRevision.h"

namespace dwenplayer {

const char* BuildDateTime() {
    return __DATE__ "-" __TIME__;
}

const char* BuildRevision() {
    return DWEN_SOURCE_REVISION;
}

} // namespace dwenplayer
