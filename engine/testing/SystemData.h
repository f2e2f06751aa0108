#pragma once

#include <string>

namespace dwen::testing {

// The build's system data folder (build/engine/sysdata, beside the test program), holding "shaders/".
std::string BuildSystemDataDirectory();

// Copies the build's system data under <userData>/usr/share/dwen-libs/sysdata/, where a run with
// --userdata=<userData> finds its shaders (data root 0). False when the copy fails.
bool InstallSystemData(const std::string& userData);

} // namespace dwen::testing
