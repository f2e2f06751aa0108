/*
 * Implements setThreadAffinity by passing the mask unchanged to PinCallingThread.
 */
#include "emulator/apu/ThreadAffinity.h"

#include "base/concurrency/GivenCpus.h"

namespace KMRD {

void setThreadAffinity(uint32_t mask) {
    zund::concurrency::PinCallingThread(mask);
}

}  // namespace KMRD
