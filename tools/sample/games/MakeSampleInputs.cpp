// make-sample-inputs <output>: writes the sample's replay log for demo-mode1 (SampleInputs.h) with the
// emulator's own input-log writer, the way a recording run would.
#include <cstdio>
#include <string>

#include "base/io/AtomicFile.h"
#include "emulator/shell/input/InputLog.h"
#include "tools/sample/games/SampleInputs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample-inputs <output>\n");
        return 2;
    }
    InputLog log;
    log.Begin();
    if (log.mode != InputLog::kRecord) {
        std::fprintf(stderr, "make-sample-inputs: cannot start the log\n");
        return 1;
    }
    for (int frame = 0; frame < sample_inputs::kFrames; ++frame) {
        log.WriteChannel(log.FindChannel("TrellA"), 1.0f);
        log.WriteChannel(log.FindChannel("V"), float(sample_inputs::padWord(frame)));
        log.EndFrame();
    }
    if (!zund::io::WriteFileAtomically(argv[1], std::string(log.Text()))) {
        std::fprintf(stderr, "make-sample-inputs: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
