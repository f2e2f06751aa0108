/*
 * Parses an event script, one step per line, into timed ScriptSteps. Each line is a time (@
 * absolute or + relative, in milliseconds), an action word and its arguments; blank lines and
 * lines starting with # are skipped. A fresh LineReader reads each line, but all share the pad
 * plug state and the previous step's time, so plugging, button use and time order stay consistent
 * across lines. On the first bad line the script keeps no steps and its error names the line
 * number, the reason and the line.
 */
#include "platform/events/EventScript.h"

#include <array>
#include <cctype>

#include "base/PadNames.h"

namespace zund::platform {
namespace {

// The argument shapes an action word takes after the time.
enum class Arguments : uint8_t { none, pad, padAndName, padAndButton, edgeAndKey, file };

struct ActionWord {
    std::string_view word;
    ScriptAction action;
    Arguments arguments;
};

// "key" reads its edge (down or up) into the action.
constexpr ActionWord kActionWords[] = {
    {"plug", ScriptAction::plug, Arguments::padAndName},
    {"unplug", ScriptAction::unplug, Arguments::pad},
    {"press", ScriptAction::press, Arguments::padAndButton},
    {"release", ScriptAction::release, Arguments::padAndButton},
    {"key", ScriptAction::keyDown, Arguments::edgeAndKey},
    {"quit", ScriptAction::quit, Arguments::none},
    {"capture", ScriptAction::capture, Arguments::file},
    {"await", ScriptAction::await, Arguments::file},
};

constexpr int64_t kMaxMilliseconds = kScriptMaxMilliseconds;

// Counting '\r' as blank lets CRLF text parse like LF text.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Words of one line, read left to right; the rest of the line is available as one text.
class LineWords {
public:
    explicit LineWords(std::string_view line) : rest_(line) { skipBlanks(); }
    // Returns an empty view once no words remain.
    std::string_view next() {
        std::size_t end = 0;
        while (end < rest_.size() && !isBlank(rest_[end])) ++end;
        const std::string_view word = rest_.substr(0, end);
        rest_.remove_prefix(end);
        skipBlanks();
        return word;
    }
    std::string_view rest() const {
        std::string_view text = rest_;
        while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
        return text;
    }
    bool empty() const { return rest().empty(); }

private:
    void skipBlanks() {
        while (!rest_.empty() && isBlank(rest_.front())) rest_.remove_prefix(1);
    }
    std::string_view rest_;
};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Decimal digits only, up to `limit`; false for anything else.
bool readNumber(std::string_view word, int64_t limit, int64_t& value) {
    if (word.empty()) return false;
    value = 0;
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
        if (value > limit) return false;
    }
    return true;
}

// Reads one line into `step`; the reason when the line is refused.
class LineReader {
public:
    LineReader(std::string_view line, std::array<bool, kPadPorts>& plugged, int64_t previousTime)
        : words_(line), plugged_(plugged), previousTime_(previousTime) {}

    // Order: time, action word, arguments, then nothing may remain on the line.
    std::string read(ScriptStep& step) {
        if (std::string error = readTime(step); !error.empty()) return error;
        const std::string_view word = words_.next();
        const ActionWord* action = nullptr;
        for (const ActionWord& candidate : kActionWords) {
            if (candidate.word == word) action = &candidate;
        }
        // Tells a line holding only a time apart from one with a misspelt action.
        if (action == nullptr) return word.empty() ? "missing action" : "unknown action " + quoted(word);
        step.action = action->action;
        std::string error = readArguments(action->arguments, step);
        if (error.empty() && !words_.empty()) error = "unexpected " + quoted(words_.rest());
        return error;
    }

private:
    std::string readTime(ScriptStep& step) {
        const std::string_view word = words_.next();
        int64_t milliseconds = 0;
        // '@' gives an absolute time, '+' one relative to the previous step.
        if (word.empty() || (word[0] != '@' && word[0] != '+')) return "expected a time (@ms or +ms)";
        if (!readNumber(word.substr(1), kMaxMilliseconds, milliseconds)) return "bad number " + quoted(word);
        // Both terms are at most the limit: the sum cannot overflow, and is bounded again.
        const int64_t time = (word[0] == '+' ? previousTime_ : 0) + milliseconds * 1000;
        if (time > kMaxMilliseconds * 1000)
            return "time past the limit of " + std::to_string(kMaxMilliseconds) + " ms";
        // Equal times are allowed, so several steps may share one instant.
        if (time < previousTime_) {
            return "time goes back from " + std::to_string(previousTime_ / 1000) + " ms to " +
                   std::to_string(time / 1000) + " ms";
        }
        step.timeMicroseconds = time;
        return {};
    }

    std::string readPad(ScriptStep& step) {
        const std::string_view word = words_.next();
        int64_t pad = 0;
        // The million limit only bounds parsing; the port range is checked next.
        if (!readNumber(word, 1'000'000, pad)) {
            return word.empty() ? "missing pad" : "bad number " + quoted(word);
        }
        if (pad < 1 || pad > kPadPorts) return "pad " + std::string(word) + " outside 1-4";
        step.pad = int(pad);
        // Plug needs an unplugged pad; unplug, press and release need a plugged one.
        const bool wantPlugged = step.action != ScriptAction::plug;
        if (plugged_[pad - 1] != wantPlugged) {
            return "pad " + std::string(word) + (wantPlugged ? " not plugged" : " already plugged");
        }
        if (step.action == ScriptAction::plug) plugged_[pad - 1] = true;
        if (step.action == ScriptAction::unplug) plugged_[pad - 1] = false;
        return {};
    }

    std::string readName(ScriptStep& step) {
        // The default name for the port, kept when no name follows.
        step.text = kPadNames[step.pad - 1];
        const std::string_view name = words_.rest();
        // The name takes the rest of the line, so nothing is left to be flagged as unexpected.
        words_ = LineWords({});
        if (name.empty()) return {};
        // The name must be wrapped in double quotes with none inside; the quotes are stripped.
        if (name.size() < 2 || name.front() != '"' || name.back() != '"' ||
            name.substr(1, name.size() - 2).find('"') != std::string_view::npos) {
            return "the name needs double quotes around it: " + std::string(name);
        }
        step.text = std::string(name.substr(1, name.size() - 2));
        return {};
    }

    std::string readButton(ScriptStep& step) {
        const std::string word(words_.next());
        if (word.empty()) return "missing button";
        // Takes SDL's game controller button names.
        const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(word.c_str());
        if (button == SDL_CONTROLLER_BUTTON_INVALID) return "unknown button " + quoted(word);
        step.code = button;
        return {};
    }

    std::string readKey(ScriptStep& step) {
        const std::string_view edge = words_.next();
        // "down" keeps the keyDown action from the word table.
        if (edge == "up") {
            step.action = ScriptAction::keyUp;
        } else if (edge != "down") {
            return "expected down or up, not " + quoted(edge);
        }
        // Key names may hold spaces ("Left Shift").
        const std::string name(words_.rest());
        words_ = LineWords({});
        if (name.empty()) return "missing key";
        // SDL resolves the key name.
        const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        if (key == SDLK_UNKNOWN) return "unknown key " + quoted(name);
        step.code = key;
        return {};
    }

    std::string readArguments(Arguments arguments, ScriptStep& step) {
        switch (arguments) {
        case Arguments::none:
            return {};
        case Arguments::pad:
            return readPad(step);
        case Arguments::padAndName:
            if (std::string error = readPad(step); !error.empty()) return error;
            return readName(step);
        case Arguments::padAndButton:
            if (std::string error = readPad(step); !error.empty()) return error;
            return readButton(step);
        case Arguments::edgeAndKey:
            return readKey(step);
        case Arguments::file:
            // A file is a single word, so file names cannot contain blanks.
            step.text = std::string(words_.next());
            return step.text.empty() ? "missing file" : std::string();
        }
        return "unknown arguments";
    }

    LineWords words_;
    std::array<bool, kPadPorts>& plugged_;
    int64_t previousTime_;
};

} // namespace

EventScript parseEventScript(std::string_view text) {
    EventScript script;
    std::array<bool, kPadPorts> plugged{};
    int64_t previousTime = 0;
    int number = 0;
    while (!text.empty()) {
        // A last line without a newline is taken whole.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        // Blank and comment checks use the line with surrounding blanks trimmed.
        const std::string_view words = LineWords(line).rest();
        if (words.empty() || words.front() == '#') continue;
        ScriptStep step;
        step.line = number;
        const std::string error = LineReader(line, plugged, previousTime).read(step);
        if (!error.empty()) {
            // Steps already read are dropped, so the caller gets either the whole script or only
            // the error.
            script.steps.clear();
            script.error = "line " + std::to_string(number) + ": " + error + ": " + quoted(words);
            return script;
        }
        // The next line's relative time and ordering check start from this step.
        previousTime = step.timeMicroseconds;
        script.steps.push_back(std::move(step));
    }
    return script;
}

} // namespace zund::platform
