#pragma once

#include <map>

namespace zund::malvisto {

// Created beside the driver and destroyed at exit; nothing reads or writes its map or flag.
class InputCaptureUnit {
public:
    virtual ~InputCaptureUnit() = default;

    std::map<unsigned, unsigned> captures;
    bool capturing = false;
};

} // namespace zund::malvisto
