#pragma once

namespace platform::audio {

// What a kit call that can fail reports; 0 is success.
enum KitError : int {
    kKitOk = 0,
    kKitInvalidParameter = 1,
    kKitFileNotFound = 2,
    kKitFileLoadFailed = 3,
    kKitBackendFailed = 4,
    kKitOutOfMemory = 5,
    kKitNotInitialised = 6,
};

} // namespace platform::audio
