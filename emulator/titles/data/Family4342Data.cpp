// Game data of family 4342: placeholder references and tables of ours. Their known points, which the
// tests rely on:
// - the first reference's records 0-3 hold the words 5, 6, 7 and 320 (one past the first table), and
//   the first table's entries 5, 6 and 7 are $7FFF, $03E0 and $0000;
// - the third reference is the first translated by the first table, so a block that matches the first
//   matches the third after its translation;
// - the second reference's records 0 and 1 hold the words 192 (one past the second table) and 191,
//   and the second table's entry 191 is $2345.
#include "emulator/titles/families/Family4342.h"

namespace KMRD::titles {

namespace family4342data {

using Block = std::array<uint8_t, kRecordBlockBytes4342>;

void setRecordWord(Block& block, size_t record, uint16_t word) {
    block[record * 4 + 2] = uint8_t(word);
    block[record * 4 + 3] = uint8_t(word >> 8);
}

uint16_t recordWord(const Block& block, size_t record) {
    return uint16_t(block[record * 4 + 2] | block[record * 4 + 3] << 8);
}

}  // namespace family4342data

const std::array<uint16_t, 320> family4342FirstTable = [] {
    std::array<uint16_t, 320> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint16_t((0x1234 + i * 0x0421) & 0x7FFF);
    table[5] = 0x7FFF;
    table[6] = 0x03E0;
    table[7] = 0x0000;
    return table;
}();

const std::array<uint16_t, 192> family4342SecondTable = [] {
    std::array<uint16_t, 192> table{};
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint16_t(0x4000 + i * 37);
    table[191] = 0x2345;
    return table;
}();

const std::array<std::array<uint8_t, kRecordBlockBytes4342>, 3> family4342References = [] {
    using namespace family4342data;
    std::array<Block, 3> references{};
    Block& first = references[0];
    Block& second = references[1];
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = uint8_t(0x5A + 13 * i);
        second[i] = uint8_t(0xC3 ^ (7 * i));
    }
    const uint16_t firstWords[] = {5, 6, 7, 320};
    for (size_t record = 0; record < 64; ++record) {
        setRecordWord(first, record, record < 4 ? firstWords[record] : uint16_t((record * 3 + 11) % 320));
        setRecordWord(second, record, record == 0 ? 192 : record == 1 ? 191 : uint16_t((record * 5 + 1) % 192));
    }
    references[2] = first;
    for (size_t record = 0; record < 64; ++record) {
        const uint16_t w = recordWord(first, record);
        if (w < family4342FirstTable.size()) setRecordWord(references[2], record, family4342FirstTable[w]);
    }
    return references;
}();

}  // namespace KMRD::titles
