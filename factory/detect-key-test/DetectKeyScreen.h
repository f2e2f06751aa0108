#pragma once
// The detect-key test's screen: title, the two pads' counters, and once a name was entered the two
// histories. Drawn into a cleared screen with the cursor at (0, 0).
#include "diagnostics/text/TextWriter.h"
#include "factory/detect-key-test/DetectKeyScan.h"

namespace zund::factory {

enum class HistoryLines : uint8_t { hidden, shown };

void drawDetectKeyScreen(diag::TextWriter& text, const DetectKeyScan& scan, HistoryLines history);

} // namespace zund::factory
