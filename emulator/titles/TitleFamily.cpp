// Registration of the title families' rows. The registry itself (and the title table that decides
// which slots exist) is the CPU core's; a refused row is reported here, once per process, since the
// families register once.

#include "emulator/titles/TitleFamily.h"

#include <cstdio>

namespace KMRD::titles {

int registerVariants(std::span<const TitleVariantRow> rows) {
    int refused = 0;
    for (const TitleVariantRow& row : rows) {
        if (registerTitleVariant(row.title, row.opcode, row.handler)) continue;
        std::fprintf(stderr, "Title %u: the title table lists no variant of opcode $%02X; it is not installed\n",
                     unsigned(row.title), unsigned(row.opcode));
        ++refused;
    }
    return refused;
}

int registerSteps(std::span<const TitleStepRow> rows) {
    int refused = 0;
    for (const TitleStepRow& row : rows) {
        if (registerTitleStep(row.title, row.step)) continue;
        std::fprintf(stderr, "Title %u: the title table lists no step function; it is not installed\n",
                     unsigned(row.title));
        ++refused;
    }
    return refused;
}

}  // namespace KMRD::titles
