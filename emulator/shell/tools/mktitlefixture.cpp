// mktitlefixture ROM OUTPUT TITLE [FLIP OFFSET]: writes ROM to OUTPUT with, at every place the title's
// ROM patches compare, the bytes they expect (KMRD::prepareTitleFixture); FLIP then inverts one byte.
// An image grown past the program ends on a whole 8 KiB unit. A title without patches is copied
// unchanged.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/titles/rompatches/TitleFixture.h"
#include "emulator/titles/rompatches/TitlePatchTable.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: mktitlefixture ROM OUTPUT TITLE [FLIP OFFSET]\n");
    return 2;
}

bool parseNumber(const char* text, unsigned long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 0);
    return errno == 0 && end != text && *end == '\0' && text[0] != '-';
}

int refuse(const std::string& message) {
    std::fprintf(stderr, "mktitlefixture: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) return usage();
    unsigned long long title = 0, flip = 0;
    if (!parseNumber(argv[3], title) || title > 0xFFFF) return refuse(std::string("bad title number ") + argv[3]);
    const bool flipping = argc == 6;
    if (flipping && (std::strcmp(argv[4], "FLIP") != 0 || !parseNumber(argv[5], flip))) return usage();

    std::ifstream input(argv[1], std::ios::binary);
    if (!input) return refuse(std::string("cannot read ") + argv[1]);
    std::vector<uint8_t> rom{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};

    const size_t programSize = rom.size();
    std::string error = KMRD::prepareTitleFixture(rom, KMRD::patchStepsOf(uint32_t(title)));
    if (error.empty() && flipping) error = KMRD::flipFixtureByte(rom, flip);
    if (!error.empty()) return refuse("title " + std::to_string(title) + ": " + error);
    KMRD::padGrownFixture(rom, programSize);

    std::ofstream output(argv[2], std::ios::binary);
    output.write(reinterpret_cast<const char*>(rom.data()), std::streamsize(rom.size()));
    output.close();
    if (!output) {
        std::remove(argv[2]);
        return refuse(std::string("cannot write ") + argv[2]);
    }
    return 0;
}
