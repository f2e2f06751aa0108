#pragma once
// Files the build made, found from the running program's folder. The build passes their paths relative to
// the program (cmake/BuildPaths.cmake), so no checkout's folder is compiled in and a program run from any
// folder (a benchmark, a fuzz replay) still finds them.
#include <filesystem>
#include <string>
#include <system_error>

namespace zund {

// The folder of the running program; the working folder when /proc/self/exe cannot be read.
inline std::filesystem::path programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return std::filesystem::current_path(error);
    return program.parent_path();
}

// `relative` taken from the program's folder; an absolute path stays as it is.
inline std::string besideProgram(const std::string& relative) {
    return (programFolder() / relative).lexically_normal().string();
}

} // namespace zund
