/*
 * Finds the build's system data folder beside the test program and copies it recursively into a
 * user data folder, overwriting files already there; InstallSystemData returns false when creating
 * the target or copying fails.
 */
#include "engine/testing/SystemData.h"

#include "base/tests/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace dwen::testing {

std::string BuildSystemDataDirectory() {
    return zund::besideProgram("sysdata");
}

bool InstallSystemData(const std::string& userData) {
    const std::filesystem::path target = std::filesystem::path(userData) / "usr/share/dwen-libs/sysdata";
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (error) {
        return false;
    }
    std::filesystem::copy(
        BuildSystemDataDirectory(), target,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

} // namespace dwen::testing
