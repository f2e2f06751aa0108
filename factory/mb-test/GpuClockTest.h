#pragma once
// The GPU at a chosen clock: the clock register is set, the graphics program started as a load, and its
// log watched for GL faults for the given time. The program is left running.
#include <string_view>

namespace zund::factory {

class SerialPort;

// Empties the program's log first. 1 passed; 0 a GL fault, a clock outside the table or a time that is not
// 01-99 seconds; -1 when the register files, the graphics program or its log are missing.
int runGpuClockTest(SerialPort& port, std::string_view clock, std::string_view seconds);

} // namespace zund::factory
