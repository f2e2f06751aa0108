#pragma once

#include "base/Result.h"

namespace zund::io {

// Maps an operating-system error number: 0 is success, 2-39 go through a fixed table, anything else is
// the generic failure 0x80000003. EEXIST maps to the success 0x10006.
Result ResultFromErrorNumber(int errorNumber);

// Maps the calling thread's errno.
Result ResultFromErrno();

} // namespace zund::io
