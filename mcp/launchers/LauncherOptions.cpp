/*
 * Translates one launcher's command line into another program's arguments, then replaces the
 * process with that program. mapPairs is the shared walker. Words not listed as taking a value are
 * copied through untouched. Each listed option takes the next word as its value and hands the pair
 * to a per-program handler, which appends translated words or fills a refusal message.
 * emulatorArguments and menuRuntimeArguments supply the option lists and handlers. runLauncher
 * applies one of them to argv, reports a refusal on standard error, and otherwise execs the named
 * program from the launcher's own directory.
 */
#include "mcp/launchers/LauncherOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits.h>
#include <string_view>
#include <unistd.h>

namespace zund::tamsel::launcher {
namespace {

// Walks option/value pairs; handle returns false for a word that is not one of its options.
template <typename Handle>
MappedArguments mapPairs(const std::vector<std::string>& arguments, const std::vector<std::string_view>& withValue,
                         Handle handle) {
    // Collects output words in input order; a returned refusal replaces the whole list, since the
    // variant holds one or the other.
    std::vector<std::string> mapped;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        bool takesValue = false;
        // Only an exact whole-word match counts, so "--region=JPN" is not "--region" and passes
        // through as a plain word.
        for (std::string_view option : withValue) takesValue = takesValue || word == option;
        if (!takesValue) {
            mapped.push_back(word);
            continue;
        }
        // An option as the last word has no value to take; {"--region"} gives "missing value after
        // --region".
        if (i + 1 >= arguments.size()) return "missing value after " + word;
        // The value is whatever word follows, even one starting with dashes; ++i skips it so it is
        // never examined as an option.
        const std::string& value = arguments[++i];
        std::string refused;
        handle(mapped, word, value, refused);
        // Stops at the first refusal, and any words already produced are dropped with mapped.
        if (!refused.empty()) return refused;
    }
    return mapped;
}

} // namespace

MappedArguments emulatorArguments(const std::vector<std::string>& arguments) {
    static const std::vector<std::string_view> kWithValue = {
        "--save-data-backing-file", "--title-code",      "--video-mode",          "--decorative-frame-path",
        "--load-state-file",        "--replay-inputs",   "--rollback-mode",       "--rollback-output-dir",
        "--rollback-input-dir",     "--load-time-path",  "--save-time-path",      "--save-screenshot-on-quit",
        "--save-on-quit",           "--wait-transition-fd", "--start-transition-fd", "--finish-transition-fd"};
    return mapPairs(arguments, kWithValue,
                    [](std::vector<std::string>& out, const std::string& option, const std::string& value,
                       std::string& refused) {
                        auto put = [&](std::initializer_list<std::string> words) {
                            out.insert(out.end(), words);
                        };
                        if (option == "--save-data-backing-file") {
                            put({"--sram-file", value});
                        } else if (option == "--title-code") {
                            // The emulator reads the title from the image named in the title's Exec.
                        } else if (option == "--video-mode") {
                            // keep-aspect-ratio adds nothing, while any other unlisted mode
                            // refuses the whole command line.
                            if (value == "pixel-perfect")
                                put({"--pixel-perfect"});
                            else if (value == "crt-filter")
                                put({"-filter", "3"});
                            else if (value != "keep-aspect-ratio")
                                refused = "unknown video mode " + value;
                        } else if (option == "--decorative-frame-path") {
                            put({"--use-decorative-frame", value});
                        } else if (option == "--load-state-file") {
                            put({"-resume", value});
                        } else if (option == "--replay-inputs") {
                            put({"-replay", value});
                        } else if (option == "--rollback-mode") {
                            if (value == "record")
                                put({"-rollback-mode", "1"});
                            else if (value == "replay")
                                put({"-rollback-mode", "2"});
                            else
                                refused = "unknown rollback mode " + value;
                        } else if (option == "--rollback-output-dir") {
                            put({"-rollback-output-dir", value});
                        } else if (option == "--rollback-input-dir") {
                            put({"-rollback-input-dir", value});
                        } else {
                            // Listed options with no translation here (time paths, screenshot,
                            // save-on-quit, transition descriptors) go out as the same option and
                            // value.
                            put({option, value});
                        }
                    });
}

MappedArguments menuRuntimeArguments(const std::vector<std::string>& arguments) {
    static const std::vector<std::string_view> kWithValue = {"--ui", "--script-file", "--language", "--region"};
    return mapPairs(arguments, kWithValue,
                    [](std::vector<std::string>& out, const std::string& option, const std::string& value,
                       std::string&) {
                        // --ui's value is consumed and discarded, so neither word reaches the
                        // runtime.
                        if (option == "--ui") return;
                        // An empty language or region is left out, but an empty --script-file
                        // still goes out as "--script-file=".
                        if (value.empty() && option != "--script-file") return;
                        // tamsel-mcp's region is a territory ("US", "FR"): the runtime takes that as its
                        // country; its own --region wants a platform region code.
                        out.push_back((option == "--region" ? std::string("--country") : option) + "=" + value);
                    });
}

int runLauncher(const char* program, int argc, char** argv, MappedArguments (*map)(const std::vector<std::string>&)) {
    const char* self = argc > 0 ? argv[0] : "launcher";
    // argv[0] is skipped; with argc 0 the list is empty.
    const MappedArguments mapped = map(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (const auto* refused = std::get_if<std::string>(&mapped)) {
        std::fprintf(stderr, "%s: %s\n", self, refused->c_str());
        // 2 marks a refused command line, distinct from the 127 used when the program cannot be
        // located or started.
        return 2;
    }
    char location[PATH_MAX];
    // One byte is held back because readlink writes no terminator; length, not a terminator,
    // bounds the string below.
    const ssize_t length = readlink("/proc/self/exe", location, sizeof location - 1);
    if (length <= 0) {
        std::fprintf(stderr, "%s: cannot find its own location: %s\n", self, std::strerror(errno));
        return 127;
    }
    std::string path(location, size_t(length));
    // Keeps everything up to and including the last '/': "/opt/x/ravik-launch" with program
    // "ravik-kmrd" gives "/opt/x/ravik-kmrd".
    path = path.substr(0, path.rfind('/') + 1) + program;

    // The refusal case returned above, so mapped holds the word list here.
    const auto& words = std::get<std::vector<std::string>>(mapped);
    std::vector<char*> vector;
    vector.push_back(path.data());
    // execv wants non-const char pointers; the strings in words and path live until execv replaces
    // the process.
    for (const std::string& word : words) vector.push_back(const_cast<char*>(word.c_str()));
    vector.push_back(nullptr);
    // execv returns only on failure, leaving errno for the message below.
    execv(path.c_str(), vector.data());
    std::fprintf(stderr, "%s: cannot start %s: %s\n", self, path.c_str(), std::strerror(errno));
    return 127;
}

} // namespace zund::tamsel::launcher
