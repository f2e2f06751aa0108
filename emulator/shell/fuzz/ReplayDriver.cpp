// The fuzz replay: runs a target over every file of its corpus directories, then over a fixed list
// of mutations of each file (byte flips, boundary values in the 32-bit fields, truncation at every
// field boundary, appended bytes). Deterministic: the same build always runs the same inputs.
//
// fuzz_<name>_replay [--limit N] [--per-file N] [--verbose] CORPUS...
// --per-file N keeps N of each file's mutations, spread evenly over the list (CTest's short run).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "emulator/shell/fuzz/FuzzTarget.h"

extern "C" __attribute__((weak)) size_t FuzzFieldOffsets(const uint8_t*, size_t, size_t*, size_t);

namespace {

using Bytes = std::vector<uint8_t>;

void putLittleEndian32(Bytes& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4 && offset + i < bytes.size(); ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

std::vector<size_t> fieldOffsets(const Bytes& input) {
    std::vector<size_t> offsets(64);
    size_t count = 0;
    if (FuzzFieldOffsets != nullptr) {
        count = FuzzFieldOffsets(input.data(), input.size(), offsets.data(), offsets.size());
    } else {
        for (size_t offset = 0; offset < 64 && offset < input.size(); offset += 4) offsets[count++] = offset;
    }
    offsets.resize(std::min(count, offsets.size()));
    return offsets;
}

// The mutations of one input, in a fixed order; the generator is seeded from the input's position.
std::vector<Bytes> mutations(const Bytes& input, uint32_t seed) {
    std::vector<Bytes> out;
    std::mt19937 random(seed);
    const std::vector<size_t> fields = fieldOffsets(input);
    const uint32_t length = uint32_t(input.size());
    for (size_t offset : fields) {
        for (uint32_t value : {0u, 1u, length, length - 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            Bytes m = input;
            putLittleEndian32(m, offset, value);
            out.push_back(std::move(m));
        }
        // Truncated at the field and just after it.
        for (size_t cut : {offset, offset + 4})
            if (cut < input.size()) out.emplace_back(input.begin(), input.begin() + std::ptrdiff_t(cut));
    }
    if (!input.empty()) {
        for (int flip = 0; flip < 8; ++flip) {
            Bytes m = input;
            // Flips favour the first 256 bytes, where the container and header live.
            const size_t span = std::min<size_t>(m.size(), (flip & 1) != 0 ? m.size() : 256);
            m[random() % span] ^= uint8_t(1u << (random() % 8));
            out.push_back(std::move(m));
        }
    }
    Bytes appended = input;
    for (int i = 0; i < 64; ++i) appended.push_back(uint8_t(random()));
    out.push_back(std::move(appended));
    return out;
}

std::vector<std::filesystem::path> corpusFiles(const std::vector<std::string>& roots) {
    std::vector<std::filesystem::path> files;
    for (const std::string& root : roots) {
        if (std::filesystem::is_regular_file(root)) {
            files.emplace_back(root);
            continue;
        }
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(root, error))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
        if (error) std::fprintf(stderr, "fuzz replay: cannot list %s: %s\n", root.c_str(), error.message().c_str());
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    size_t limit = 100000;
    size_t perFile = 0;
    bool verbose = false;
    std::vector<std::string> roots;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc)
            limit = std::strtoul(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--per-file") == 0 && i + 1 < argc)
            perFile = std::strtoul(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else
            roots.emplace_back(argv[i]);
    }
    const std::vector<std::filesystem::path> files = corpusFiles(roots);
    if (files.empty()) {
        std::fprintf(stderr, "fuzz replay: no corpus files\n");
        return 2;
    }
    // The target's own messages would drown the summary; they go to /dev/null unless asked for.
    std::fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    if (!verbose && std::freopen("/dev/null", "w", stdout) == nullptr) return 2;

    size_t runs = 0;
    for (size_t index = 0; index < files.size() && runs < limit; ++index) {
        std::ifstream stream(files[index], std::ios::binary);
        const Bytes input{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;
        const std::vector<Bytes> list = mutations(input, uint32_t(index) * 2654435761u + 1);
        const size_t stride = perFile == 0 || list.size() <= perFile ? 1 : (list.size() + perFile - 1) / perFile;
        for (size_t m = 0; m < list.size() && runs < limit; m += stride) {
            LLVMFuzzerTestOneInput(list[m].data(), list[m].size());
            ++runs;
        }
    }
    std::fflush(stdout);
    if (savedStdout >= 0) dup2(savedStdout, STDOUT_FILENO);
    std::printf("fuzz replay: %zu corpus files, %zu inputs\n", files.size(), runs);
    return 0;
}
