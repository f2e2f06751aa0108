/*
 * Writes the detect-key screen as text: the title line, one counter line per pad, and, when asked,
 * each pad's history. Each history entry is also echoed to standard output as a Ctl<pad>KeyData
 * line, which the program test reads back.
 */
#include "factory/detect-key-test/DetectKeyScreen.h"

#include <cstdio>

namespace zund::factory {
namespace {

constexpr const char* kTitle = "HALLVEX - Detect Controller key test";
constexpr const char* kVersion = "V 0.0.3.0  20161101";
// The keys whose counts follow the four directions on a counter line, in its order.
enum : int8_t { kUpLeft = 0, kUpRight, kDownLeft, kDownRight, kA = 8, kB, kX, kY, kL, kR, kSelect, kStart };

void printCounters(diag::TextWriter& text, const DetectKeyScan& scan, int pad) {
    const auto seen = [&](int key) { return scan.seen(pad, key); };
    // Single directions show their timer-confirmed counts; diagonals and buttons show their seen
    // counts, and the enum gives each one's kDetectKeys index.
    text.print("   %dController U=%d  D=%d  L=%d R=%d  DL=%d  DR=%d  UL=%d  UR=%d  SE=%d  ST=%d  a=%d  b=%d  x=%d  y=%d  "
               "l=%d  r=%d\n",
               pad + 1, scan.confirmed(pad, kDirectionUp), scan.confirmed(pad, kDirectionDown),
               scan.confirmed(pad, kDirectionLeft), scan.confirmed(pad, kDirectionRight), seen(kDownLeft),
               seen(kDownRight), seen(kUpLeft), seen(kUpRight), seen(kSelect), seen(kStart), seen(kA), seen(kB),
               seen(kX), seen(kY), seen(kL), seen(kR));
}

void printHistory(diag::TextWriter& text, const DetectKeyScan& scan, int pad) {
    text.print("\n\n    %dController : ", pad + 1);
    // Entries are joined with no separator; each name carries its own trailing spaces.
    for (int k = 0; k < scan.shownEntries(pad); ++k) {
        std::printf("\n  k = %d\n  ", k);
        std::printf("Ctl%dKeyData[k=%d] = %s\n", pad + 1, k, scan.historyEntry(pad, k));
        text.print("%s", scan.historyEntry(pad, k));
    }
}

} // namespace

void drawDetectKeyScreen(diag::TextWriter& text, const DetectKeyScan& scan, HistoryLines history) {
    text.print("\n\n");
    // %26s of an empty string puts 26 spaces between the title and the version.
    text.print("   %s%26s%s\n\n", kTitle, "", kVersion);
    for (int pad = 0; pad < kDetectPads; ++pad) printCounters(text, scan, pad);
    if (history == HistoryLines::hidden) return;
    for (int pad = 0; pad < kDetectPads; ++pad) printHistory(text, scan, pad);
}

} // namespace zund::factory
