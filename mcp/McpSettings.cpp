// The parts of the context that follow the settings files while the system runs.
#include <chrono>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "mcp/DesktopFile.h"
#include "mcp/Mcp.h"

namespace zund::tamsel {
namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

// A missing or unreadable file gives an empty string; getline drops the newline, but a carriage
// return stays in the text handed to Locale::parse.
std::string readFirstLine(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    if (file) std::getline(file, line);
    return line;
}

// Codeset and modifier may be empty; without both language and territory a locale is never chosen.
bool isUsable(const Locale& locale) {
    return !locale.language.empty() && !locale.territory.empty();
}

// One integer as formatted input reads it: white space skipped, signed decimal, clamped to 32 bits;
// text that is not a number gives 0 and whatever follows the number is ignored.
int32_t readDelay(std::ifstream& file) {
    char c = 0;
    // The skipped set is space plus tab through carriage return, the same bytes formatted input
    // treats as white space in the C locale.
    while (file.get(c) && (c == ' ' || (c >= '\t' && c <= '\r'))) {
    }
    if (!file) return 0;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        if (!file.get(c)) return 0;
    }
    if (c < '0' || c > '9') return 0;
    // Clamping at 2^31 keeps the magnitude from overflowing on long digit runs and still lets
    // -2147483648 through: 99999999999 stops at 2147483648, then the positive branch turns it into
    // 2147483647.
    constexpr int64_t kClamp = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    do {
        magnitude = std::min(magnitude * 10 + (c - '0'), kClamp);
    } while (file.get(c) && c >= '0' && c <= '9');
    if (negative) return int32_t(-magnitude);
    return int32_t(std::min<int64_t>(magnitude, std::numeric_limits<int32_t>::max()));
}

// A readable user file wins even when it holds no number, which reads as 0. An unchanged value
// returns false and leaves the running deadline alone; for example a missing file with the delay
// already at the default of 300 changes nothing.
bool reloadDelay(const std::string& userFile, uint32_t defaultDelay, int64_t& delay, int64_t& deadline) {
    std::ifstream file(userFile, std::ios::binary);
    if (file) {
        const int64_t value = readDelay(file);
        if (value == delay) return false;
        delay = value;
        // Seconds become nanoseconds from now: a delay of 600 puts the deadline 600'000'000'000 ns
        // ahead of the current system clock.
        deadline = systemClockNanoseconds() + delay * kNanosecondsPerSecond;
        return true;
    }
    if (delay != int64_t(defaultDelay)) {
        delay = defaultDelay;
        deadline = systemClockNanoseconds() + delay * kNanosecondsPerSecond;
    }
    return false;
}

} // namespace

int64_t systemClockNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// The order sets precedence: the default file must be usable, a usable user file then overrides
// it, and a usable --language option overrides both; unusable choices fall back without an error.
Result<void> Mcp::checkSettings() {
    Locale chosen = Locale::parse(readFirstLine(settings.defaultLangFile));
    if (!isUsable(chosen)) return LanguageFileUnusable;

    if (Locale user = Locale::parse(readFirstLine(settings.userLangFile)); isUsable(user)) {
        chosen = std::move(user);
    } else {
        unlink(settings.userLangFile.c_str()); // unusable or missing: a failure here changes nothing
    }

    if (!settings.language.empty()) {
        if (Locale option = Locale::parse(settings.language); isUsable(option)) chosen = std::move(option);
    }

    // The delays are reloaded before the locale changes; the config below is loaded only after the
    // assignment, because its localized images depend on the new locale.
    reloadAutoShutdownDelay();
    reloadDimmingDelay();
    locale = std::move(chosen);

    const DesktopFile config = DesktopFile::load(settings.configPath, locale);
    settings.splashShutdown = config.get(std::string(kSettingsGroup) + "SplashShutdown");
    settings.errorUnknown = config.get(std::string(kErrorsGroup) + "Unknown");
    settings.errorStartupFailed = config.get(std::string(kErrorsGroup) + "StartupFailed");
    // The error screen starts as the unknown error; startMenu later switches it to the start-up
    // failure image.
    errorImage = settings.errorUnknown;
    return {};
}

bool Mcp::reloadAutoShutdownDelay() {
    return reloadDelay(settings.userAutoShutdownDelayFile, settings.defaultAutoShutdownDelay,
                       autoShutdownDelay, autoShutdownDeadline);
}

bool Mcp::reloadDimmingDelay() {
    return reloadDelay(settings.userDimmingDelayFile, settings.defaultDimmingDelay, dimmingDelay,
                       dimmingDeadline);
}

} // namespace zund::tamsel
