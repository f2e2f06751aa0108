#pragma once
// What the key test draws: the test screen with its prompt, and the text of the result screen.
#include <array>

#include "diagnostics/text/TextWriter.h"
#include "factory/controller-keytest/CounterFile.h"
#include "factory/controller-keytest/KeyCheck.h"

namespace zund::factory {

// Into a cleared screen with the cursor at (0, 0): version, title, the pad's name with the counters, and
// the prompt for `key` (its name green when `seen`).
void drawTestScreen(diag::TextWriter& text, const KeyTestBuild& build, const Counters& counters, Prompt prompt,
                    int key, bool seen);

// The result screen's text from the cursor at its left margin: green counters after a pass; after a
// failure, in red, the counters, the failure message and the NG list's entries.
void drawResultText(diag::TextWriter& text, const KeyTestBuild& build, const Counters& counters, int code,
                    const std::array<int, kCheckCount>& ngList);

} // namespace zund::factory
