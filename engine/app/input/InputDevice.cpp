/*
 * Gives the input devices the engine's allocator, falling back to the default one.
 */
#include "engine/app/input/InputDevice.h"

namespace zund::malvisto {

Allocator* GetGlobalAllocator() {
    return GlobalOrDefaultAllocator();
}

} // namespace zund::malvisto
