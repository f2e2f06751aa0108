/*
 * Lays out the test and result screens as text through the window's TextWriter: version, title and
 * counters padded to fixed columns, then either the step's prompt or the result message. Both
 * screens take the counters and build as arguments.
 */
#include "factory/controller-keytest/KeyTestScreens.h"

#include "base/PadNames.h"
#include "factory/common/FactoryWindow.h"

namespace zund::factory {
namespace {

struct PromptText {
    const char* lead;
    const char* tail;
};
// Rows are indexed by Prompt's value, so their order must match plug, press, release, unplug; the
// key name in brackets goes between lead and tail.
constexpr PromptText kPromptTexts[] = {
    {"     PLEASE  ", " button"},            // plug
    {"     PLEASE press the ", " button"},    // press
    {"     PLEASE release the ", " button"},  // release
    {"     PLEASE ", " CONTROLLER"},          // unplug
};

void printResultCounters(diag::TextWriter& text, const Counters& counters) {
    text.print("%61sTOTAL : %d\n", "", counters.total);
    text.print("%61sOK : %d\n", "", counters.ok);
    text.print("%61sNG : %d\n", "", counters.ng);
}

} // namespace

void drawTestScreen(diag::TextWriter& text, const KeyTestBuild& build, const Counters& counters, Prompt prompt,
                    int key, bool seen) {
    text.print("\n\n\n%78sTest Version : %s\n", "", build.version);
    text.print("     %s\n\n", build.title);
    text.print("     %s%47sTOTAL : %d\n", kPadNames[0], "", counters.total);
    text.print("%84sOK : %d\n", "", counters.ok);
    text.print("%84sNG : %d\n", "", counters.ng);
    const PromptText& words = kPromptTexts[int(prompt)];
    text.print("%s", words.lead);
    // The key name turns green once seen; for example, press on key 11 reads PLEASE press the [b]
    // button. White is restored before the tail.
    setTextColour(text, seen ? kGreen : kWhite);
    text.print("[%s]", kKeyTable[key].name);
    setTextColour(text, kWhite);
    text.print("%s", words.tail);
}

void drawResultText(diag::TextWriter& text, const KeyTestBuild& build, const Counters& counters, int code,
                    const std::array<int, kCheckCount>& ngList) {
    if (code == kPassCode) {
        setTextColour(text, kGreen);
        text.print("\n\n\n%60sTest Version : %s\n\n", "", build.version);
        printResultCounters(text, counters);
        return;
    }
    setTextColour(text, kRed);
    text.print("\n\n\n%60sTest Version : %s\n", "", build.version);
    text.print("  %s\n", "NG Message:");
    printResultCounters(text, counters);
    text.print("%9s%s", "", resultMessage(code));
    // Entries of -1 are skipped; each other entry follows the message as, for example, " (11)".
    for (const int entry : ngList) {
        if (entry != -1) text.print(" (%d)", entry);
    }
    text.print("\n");
}

} // namespace zund::factory
