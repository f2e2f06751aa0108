// Fuzz target inputlog: the bytes loaded as an input text, with and without the "# Sha1 " check,
// then played frame by frame to the end.
#include "emulator/shell/fuzz/FuzzTarget.h"
#include "emulator/shell/input/InputLog.h"

namespace {

void playToTheEnd(InputLog& log) {
    // Every call consumes at least one character or ends playback.
    for (uint64_t frame = 0; log.mode == InputLog::kPlay && frame <= uint64_t(log.writeEnd) + 1; ++frame) log.PlayFrame();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64u << 20)) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    for (bool check : {true, false}) {
        InputLog log;
        if (log.Load(text, uint32_t(size), check)) playToTheEnd(log);
    }
    (void)parseSha1Header(text, int32_t(size));
    return 0;
}
