#pragma once
// The GL error check of the test programs: called after each GL call, it logs a pending error with the
// call's source line and the source name of its file, and never stops the program. The factory tools
// count these lines as GPU faults.

namespace zund::diag {

// The source names the programs log with.
inline constexpr const char* kTestGlSource = "test-gl";  // the GL program support and the GL font blitter

// "error: gl operation failed (glerr:0x%08x line:%d file:%s)" when glGetError reports an error.
void checkGl(int line, const char* file);

} // namespace zund::diag
