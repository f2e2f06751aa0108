// Game text of family 4271: the text replacement tables of titles 4271 and 4273. The expected
// text-source pointers and length changes are the titles' own; the strings are our own placeholder
// text. Search strings are upper-case words that no replacement contains, so no entry undoes or
// feeds another; byte 1 in a replacement keeps the byte that is there.
#include "emulator/titles/families/Family4271.h"

namespace KMRD::titles {

namespace family4271 {

// Each array holds its string plus the zero byte that the literal adds. The _a strings are the
// upper-case search strings and the _b strings their replacements, paired by the number that names
// the row of the table below.
constexpr uint8_t TKPA_ReplaceString_01_0_a[] = "STONE GATE";
constexpr uint8_t TKPA_ReplaceString_01_0_b[] = "stone door";
constexpr uint8_t TKPA_ReplaceString_02_0_a[] = "OLD KEYS";
constexpr uint8_t TKPA_ReplaceString_02_0_b[] = "old key";
constexpr uint8_t TKPA_ReplaceString_03_0_a[] = "FIRE RUNE";
constexpr uint8_t TKPA_ReplaceString_03_0_b[] = "flame rune";
// At 28 bytes this is the longest search string here; its 11-byte replacement gives the row's -17.
constexpr uint8_t TKPA_ReplaceString_04_0_a[] = "THE LANTERN OF THE OLD NORTH";
constexpr uint8_t TKPA_ReplaceString_04_0_b[] = "old lantern";
constexpr uint8_t TKPA_ReplaceString_05_0_a[] = "SILVER SWORD";
// The six 1 bytes keep the first six matched bytes, so only the text after them is rewritten. 12
// bytes become 10, which is the row's -2.
constexpr uint8_t TKPA_ReplaceString_05_0_b[] = "\x01\x01\x01\x01\x01\x01 axe";
constexpr uint8_t TKPA_ReplaceString_06_0_a[] = "MAP";
constexpr uint8_t TKPA_ReplaceString_06_0_b[] = "chart";
constexpr uint8_t TKPA_ReplaceString_07_0_a[] = "HEALER";
constexpr uint8_t TKPA_ReplaceString_07_0_b[] = "cleric";
constexpr uint8_t TKPA_ReplaceString_08_0_a[] = "INN";
constexpr uint8_t TKPA_ReplaceString_08_0_b[] = "waystation";
constexpr uint8_t TKPA_ReplaceString_09_0_a[] = "MERCHANTS";
constexpr uint8_t TKPA_ReplaceString_09_0_b[] = "trader";
// 25 bytes become 10, which is the row's -15.
constexpr uint8_t TKPA_ReplaceString_10_0_a[] = "YOU CANNOT CARRY ANY MORE";
constexpr uint8_t TKPA_ReplaceString_10_0_b[] = "pack full!";

// This row and the five hall rows after it each lose 3 bytes, so each of their rows carries -3.
constexpr uint8_t TKPB_ReplaceString_01_0_a[] = "NORTH TOWER";
constexpr uint8_t TKPB_ReplaceString_01_0_b[] = "n. tower";
constexpr uint8_t TKPB_ReplaceString_02_0_a[] = "EASTERN HALL";
constexpr uint8_t TKPB_ReplaceString_02_0_b[] = "east hall";
constexpr uint8_t TKPB_ReplaceString_03_0_a[] = "WESTERN HALL";
constexpr uint8_t TKPB_ReplaceString_03_0_b[] = "west hall";
constexpr uint8_t TKPB_ReplaceString_04_0_a[] = "SOUTHERN HALL";
constexpr uint8_t TKPB_ReplaceString_04_0_b[] = "south hall";
constexpr uint8_t TKPB_ReplaceString_05_0_a[] = "NORTHERN HALL";
constexpr uint8_t TKPB_ReplaceString_05_0_b[] = "north hall";
constexpr uint8_t TKPB_ReplaceString_06_0_a[] = "CENTRAL HALL";
constexpr uint8_t TKPB_ReplaceString_06_0_b[] = "main hall";
// From here through row 13, each replacement is as long as its search string, so those rows carry
// 0.
constexpr uint8_t TKPB_ReplaceString_07_0_a[] = "POTION";
constexpr uint8_t TKPB_ReplaceString_07_0_b[] = "elixir";
constexpr uint8_t TKPB_ReplaceString_08_0_a[] = "ETHER";
constexpr uint8_t TKPB_ReplaceString_08_0_b[] = "tonic";
constexpr uint8_t TKPB_ReplaceString_09_0_a[] = "HERB";
constexpr uint8_t TKPB_ReplaceString_09_0_b[] = "leaf";
constexpr uint8_t TKPB_ReplaceString_10_0_a[] = "GOLD";
constexpr uint8_t TKPB_ReplaceString_10_0_b[] = "coin";
constexpr uint8_t TKPB_ReplaceString_11_0_a[] = "ARMOR";
constexpr uint8_t TKPB_ReplaceString_11_0_b[] = "plate";
constexpr uint8_t TKPB_ReplaceString_12_0_a[] = "SHIELD";
constexpr uint8_t TKPB_ReplaceString_12_0_b[] = "target";
constexpr uint8_t TKPB_ReplaceString_13_0_a[] = "HELMET";
// The string is split into two literals because "\x01et" would be read as a single escape \x01e
// followed by t, since a hex escape takes every hex digit after it. The four 1 bytes keep the
// first four matched bytes, so 6 bytes stay 6.
constexpr uint8_t TKPB_ReplaceString_13_0_b[] = "\x01\x01\x01\x01" "et";
// 3 bytes become 7, which is the row's 4.
constexpr uint8_t TKPB_ReplaceString_14_0_a[] = "ELF";
constexpr uint8_t TKPB_ReplaceString_14_0_b[] = "sylphid";

}  // namespace family4271

using namespace family4271;

// In every row, the last argument is the replacement's length minus the search string's length;
// for row 02, 7 minus 8 gives -1. The bound is one more than the filled rows, since the last row
// is all null and zero. The compiler rejects an initializer beyond the bound, so adding an entry
// means raising the bound as well.
const ReplaceStringEntry TKPA_ReplaceString_Tbl[11] = {
    replaceStringEntry(TKPA_ReplaceString_01_0_a, 0xCA3B83, TKPA_ReplaceString_01_0_b, 0),
    replaceStringEntry(TKPA_ReplaceString_02_0_a, 0xCA3B98, TKPA_ReplaceString_02_0_b, -1),
    replaceStringEntry(TKPA_ReplaceString_03_0_a, 0xC93ED9, TKPA_ReplaceString_03_0_b, 1),
    replaceStringEntry(TKPA_ReplaceString_04_0_a, 0xC93EEC, TKPA_ReplaceString_04_0_b, -17),
    replaceStringEntry(TKPA_ReplaceString_05_0_a, 0xC94EFB, TKPA_ReplaceString_05_0_b, -2),
    replaceStringEntry(TKPA_ReplaceString_06_0_a, 0xC94F0C, TKPA_ReplaceString_06_0_b, 2),
    replaceStringEntry(TKPA_ReplaceString_07_0_a, 0xC94F15, TKPA_ReplaceString_07_0_b, 0),
    replaceStringEntry(TKPA_ReplaceString_08_0_a, 0xC946FC, TKPA_ReplaceString_08_0_b, 7),
    replaceStringEntry(TKPA_ReplaceString_09_0_a, 0xC94709, TKPA_ReplaceString_09_0_b, -3),
    replaceStringEntry(TKPA_ReplaceString_10_0_a, 0xC94715, TKPA_ReplaceString_10_0_b, -15),
    {nullptr, 0, nullptr, 0},
};

// This table has the same layout as the one above: 14 rows, then the all-null row, hence the bound
// of 15. The rule on the last argument holds here too; for row 01, 8 minus 11 gives -3.
const ReplaceStringEntry TKPB_ReplaceString_Tbl[15] = {
    replaceStringEntry(TKPB_ReplaceString_01_0_a, 0xC9BAFF, TKPB_ReplaceString_01_0_b, -3),
    replaceStringEntry(TKPB_ReplaceString_02_0_a, 0xCA1CE4, TKPB_ReplaceString_02_0_b, -3),
    replaceStringEntry(TKPB_ReplaceString_03_0_a, 0xCA1D4A, TKPB_ReplaceString_03_0_b, -3),
    replaceStringEntry(TKPB_ReplaceString_04_0_a, 0xCA1D7B, TKPB_ReplaceString_04_0_b, -3),
    replaceStringEntry(TKPB_ReplaceString_05_0_a, 0xCA1DB4, TKPB_ReplaceString_05_0_b, -3),
    replaceStringEntry(TKPB_ReplaceString_06_0_a, 0xCA1E45, TKPB_ReplaceString_06_0_b, -3),
    replaceStringEntry(TKPB_ReplaceString_07_0_a, 0xCA6339, TKPB_ReplaceString_07_0_b, 0),
    replaceStringEntry(TKPB_ReplaceString_08_0_a, 0xCA635F, TKPB_ReplaceString_08_0_b, 0),
    replaceStringEntry(TKPB_ReplaceString_09_0_a, 0xCA63AB, TKPB_ReplaceString_09_0_b, 0),
    replaceStringEntry(TKPB_ReplaceString_10_0_a, 0xCA1662, TKPB_ReplaceString_10_0_b, 0),
    replaceStringEntry(TKPB_ReplaceString_11_0_a, 0xCA168F, TKPB_ReplaceString_11_0_b, 0),
    replaceStringEntry(TKPB_ReplaceString_12_0_a, 0xCA1797, TKPB_ReplaceString_12_0_b, 0),
    replaceStringEntry(TKPB_ReplaceString_13_0_a, 0xCA17FC, TKPB_ReplaceString_13_0_b, 0),
    replaceStringEntry(TKPB_ReplaceString_14_0_a, 0, TKPB_ReplaceString_14_0_b, 4),
    {nullptr, 0, nullptr, 0},
};

}  // namespace KMRD::titles
