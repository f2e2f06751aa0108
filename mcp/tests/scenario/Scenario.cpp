/*
 * A test harness that runs the real state machine on its own thread against a throwaway directory
 * holding a generated configuration, two title folders and the desktop files of the fake or real
 * child programs. start() writes that fixture, builds the platform whose visit callback appends
 * each entered state to visits_ under mutex_ and wakes changed_, then launches the thread. The
 * waits poll either those visits, the children of this process found in /proc, or the log the
 * children append to, which fakeLog reads on incrementally under logMutex_. Scripts, config,
 * extraOptions and gameExec only take effect when set before start(); the destructor stops the
 * machine and removes the directory.
 */
#include "Scenario.h"

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "mcp/Settings.h"
#include "mcp/tests/ProcessTestSupport.h"

namespace zund::tamsel::testing {
namespace {

// Adds the common prefix, so "fake_menu" names the test program "mcp_test_fake_menu".
std::string programPath(const std::string& name) {
    return mcp_test::testProgram("mcp_test_" + name);
}

// Truncates any earlier content; a file that cannot be opened is silently left unwritten.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
}

// Base names of the script variables; the destructor unsets each one together with its _1 to _9
// forms.
const char* const kFakeVariables[] = {"MCP_FAKE_MENU", "MCP_FAKE_GAME"};

// Nanoseconds of the steady clock, the same scale as Visit::at and the children's log times.
int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Parent and state of a process from its stat file; false when it is gone.
bool processInfo(const std::string& pid, int& parent, char& state, std::string& name) {
    // A missing process gives an empty line, so the parenthesis search below fails and the result
    // is false.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    // The program name sits in parentheses and may itself hold spaces or ')', so the last ')' ends
    // it; the kernel also cuts this name to 15 characters, which is as far as a prefix can match.
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    // Needs at least one character after ") " for the state and parent fields.
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) return false;
    name = line.substr(open + 1, close - open - 1);
    std::istringstream fields(line.substr(close + 2));
    // For "1234 (mcp_test_fake_g) Z 999 ..." this gives state 'Z' and parent 999.
    fields >> state >> parent;
    return bool(fields);
}

// Children of this process whose program name begins with `prefix`: live or zombie, or zombies only.
std::vector<std::string> childPids(const std::string& prefix, bool zombiesOnly = false) {
    std::vector<std::string> pids;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        // Only numeric entries of /proc are processes; "self" and the other entries are skipped.
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        int parent = 0;
        char state = 0;
        std::string name;
        // rfind at 0 is a prefix test, and an empty prefix matches every child.
        if (processInfo(entry->d_name, parent, state, name) && parent == getpid() && name.rfind(prefix, 0) == 0 &&
            (!zombiesOnly || state == 'Z'))
            pids.push_back(entry->d_name);
    }
    closedir(proc);
    return pids;
}

// The count of the eventfd a process passed as its --wait-transition-fd: -1 while the process, its
// option or its descriptor cannot be read.
int64_t waitTransitionCount(const std::string& pid) {
    std::ifstream cmdline("/proc/" + pid + "/cmdline");
    std::string word, descriptor;
    // Arguments are NUL-separated; the word after the last "--wait-transition-fd" is kept, e.g.
    // "... --wait-transition-fd 7" gives "7".
    for (bool next = false; std::getline(cmdline, word, '\0');) {
        if (next) descriptor = word;
        next = word == "--wait-transition-fd";
    }
    if (descriptor.empty()) return -1;
    std::ifstream info("/proc/" + pid + "/fdinfo/" + descriptor);
    for (std::string line; std::getline(info, line);) {
        // fdinfo prints the eventfd count in hex after the 14-character key; a read of the eventfd
        // sets it back to 0.
        if (line.rfind("eventfd-count:", 0) == 0) return std::stoll(line.substr(14), nullptr, 16);
    }
    return -1;
}

} // namespace

Scenario::Scenario() {
    // mkdtemp fills in the XXXXXX in place; when it fails the shared /tmp is used, which the
    // destructor never removes.
    std::string pattern = (std::filesystem::temp_directory_path() / "mcp_scenario_XXXXXX").string();
    directory_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
    // Exported so every child the machine starts inherits the scenario directory.
    setenv("MCP_FAKE_DIR", directory_.c_str(), 1);
}

Scenario::~Scenario() {
    // A thread that start() never created is not joinable, so the stop logic is skipped.
    if (machine_.joinable()) {
        // A zero timeout only checks whether the run has already ended.
        if (!waitForEnd(std::chrono::milliseconds(0))) {
            // Leave whatever state the test stopped in: the supervision states see the switch go off; the
            // error and menu-died screens wait on SDL events and get one quit. Never more than one: a push
            // racing SDL_Quit in the shutdown state can hang SDL.
            powerSwitch.on = false;
            const int32_t waiting = visits().empty() ? 0 : visits().back().state;
            if (waiting == 5 || waiting == 6) pushQuit();
            // Gives the machine up to the hang deadline to leave through the power switch or the
            // quit.
            waitForEnd();
        }
        // Destroying a still-joinable thread would call std::terminate, so a hung machine ends the
        // process at once instead, without running destructors.
        if (!waitForEnd(std::chrono::milliseconds(0))) {
            ADD_FAILURE() << "the state machine did not end; states " << visitedStates();
            std::_Exit(1);
        }
        machine_.join();
    }
    // Cleared before the DisplayControl it points to is destroyed.
    installDisplayControlForTesting(nullptr);
    display_.reset();
    SDL_Quit();
    for (const char* variable : kFakeVariables) {
        unsetenv(variable);
        for (int instance = 1; instance < 10; ++instance)
            unsetenv((std::string(variable) + "_" + std::to_string(instance)).c_str());
    }
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (directory_ != "/tmp") std::filesystem::remove_all(directory_, ignored);
}

void Scenario::menuScript(const std::string& script, int instance) {
    // Instance 0 sets MCP_FAKE_MENU, instance 2 sets MCP_FAKE_MENU_2; a second call for the same
    // instance replaces the script.
    const std::string name = instance == 0 ? "MCP_FAKE_MENU" : "MCP_FAKE_MENU_" + std::to_string(instance);
    setenv(name.c_str(), script.c_str(), 1);
}

void Scenario::gameScript(const std::string& script, int instance) {
    const std::string name = instance == 0 ? "MCP_FAKE_GAME" : "MCP_FAKE_GAME_" + std::to_string(instance);
    setenv(name.c_str(), script.c_str(), 1);
}

std::string Scenario::startGameCommand() {
    return "command = start-game|title_id=AB-12|display_mode=pixel-perfect|sram_filename=/tmp/sram"
           "|save_time_filename=/tmp/time|save_suspendpoint_filename=/tmp/suspend|";
}

void Scenario::useRealEmulator(const std::string& image) {
    const std::filesystem::path bin = path("bin");
    std::filesystem::create_directories(bin);
    // The build's paths are relative to the test's folder; the link and the game start need them whole.
    std::filesystem::copy_file(RAVIK_LAUNCH_PROGRAM, bin / "ravik-launch");
    const auto whole = [](const std::string& relative) {
        return std::filesystem::absolute(relative).lexically_normal();
    };
    // A link rather than a copy, so the emulator stays the built program while sitting in the
    // launcher's folder.
    std::filesystem::create_symlink(whole(RAVIK_KMRD_PROGRAM), bin / "ravik-kmrd");
    // The image path is resolved against the current directory, as the build paths are.
    gameExec = (bin / "ravik-launch").string() + " " + whole(image).string();
}

void Scenario::writeFixture() {
    std::map<std::string, std::string> keys{
        {"DebugMode", "false"},
        {"DaemonMode", "true"}, // --no-daemon switches it off
        {"GamesFolder", path("games")},
        {"StateFile", path("state")},
        {"CommandFile", path("command")},
        {"MenuLuaFile", path("menu.lua")},
        {"DefaultLangFile", path("lang.default")},
        {"UserLangFile", path("lang.user")},
        {"DefaultAutoShutdownDelay", "0"},
        {"DefaultDimmingDelay", "0"},
        {"UserAutoShutdownDelayFile", path("autoshutdown.delay")},
        {"UserDimmingDelayFile", path("dimming.delay")},
        {"SaveGameVolatilePath", path("saves")},
        {"SaveGameVolatileBackupPath", path("saves.backup")},
        {"DispDevPath", "/dev/disp"},
        {"FramebufferPath", "/dev/fb0"},
        {"MenuResolution", "720x480-60"},
        {"SplashResolution", "1280x720-60"},
        {"MenuDesktop", path("menu.desktop")},
        {"TestMenuDesktop", path("testmenu.desktop")},
        {"FactoryResetDesktop", path("factoryreset.desktop")},
        {"MenuResetDesktop", path("menureset.desktop")},
        {"SplashShutdown", path("shutdown.picture")},
    };
    // Entries of config replace defaults of the same key or add new ones.
    for (const auto& [key, value] : config)
        keys[key] = value;

    // std::map writes the keys in sorted order, whatever order they were given in.
    std::string text = "[Desktop Entry]\nName=tamsel-mcp\n\n[X-TAMSEL Settings]\n";
    for (const auto& [key, value] : keys)
        text += key + "=" + value + "\n";
    text += "\n[X-TAMSEL Errors]\nUnknown=" + path("error-unknown.picture") +
            "\nStartupFailed=" + path("error-startup.picture") + "\n";
    writeText(path("tamsel-mcp.desktop"), text);

    writeText(path("lang.default"), "en_US.UTF-8\n");
    writeText(path("menu.desktop"),
              "[Desktop Entry]\nExec=" + programPath("fake_menu") + "\nPath=" + path("menu") + "\n");
    writeText(path("testmenu.desktop"),
              "[Desktop Entry]\nExec=" + programPath("fake_menu") + " --test-menu\n");
    writeText(path("factoryreset.desktop"),
              "[Desktop Entry]\nExec=/usr/bin/touch " + path("factory-reset-ran") + "\n");
    writeText(path("menureset.desktop"),
              "[Desktop Entry]\nExec=/usr/bin/touch " + path("menu-reset-ran") + "\n");
    for (const char* id : {"AB-12", "CD-34"}) {
        const std::string dir = path("games/") + id;
        std::filesystem::create_directories(dir);
        // Both titles get the same Exec: the real launcher when useRealEmulator set gameExec, the
        // fake game otherwise.
        writeText(dir + "/" + id + ".desktop", std::string("[Desktop Entry]\nName=Title ") + id + "\nExec=" +
                                                   (gameExec.empty() ? programPath("fake_game") : gameExec) +
                                                   "\nPath=" + dir + "\n");
    }
    // An empty serial file, created before start() opens it through SerialMarker.
    writeText(path("serial"), "");
}

void Scenario::start() {
    // Must come first: readSettings below reads the configuration this writes.
    writeFixture();
    display_ = std::make_unique<DisplayControl>(displayDriver, framebuffer, std::chrono::milliseconds(10));
    installDisplayControlForTesting(display_.get());
    serialMarker_ = std::make_unique<platform::SerialMarker>(path("serial"));
    clock_ = std::make_unique<platform::Clock>(timeScale, kShortestWait);
    // The platform keeps references to steps_, powerSwitch, powerOff and the marker and clock, so
    // these must outlive the thread; the destructor joins it before members are destroyed.
    platform_ = std::make_unique<McpPlatform>(McpPlatform{
        steps_, powerSwitch, powerOff, *serialMarker_, *clock_, [this](const Mcp& mcp) {
            std::lock_guard guard(mutex_);
            visits_.push_back({mcp.state, mcp.returnCode, mcp.errorImage, mcp.dimmed, steadyNow()});
            if (mcp.state == 1) ended_ = true;
            changed_.notify_all();
        }});

    std::vector<std::string> words{"tamsel-mcp", "--no-daemon", "--config", path("tamsel-mcp.desktop")};
    words.insert(words.end(), extraOptions.begin(), extraOptions.end());
    // The pointers point into words, which lives until readSettings has returned.
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    Settings settings = readSettings(int(argv.size()), argv.data());
    // ended_ is set after run() returns, even if state 1 was never reported.
    machine_ = std::thread([this, moved = std::move(settings)]() mutable {
        Mcp::run(std::move(moved), *platform_);
        std::lock_guard guard(mutex_);
        ended_ = true;
        changed_.notify_all();
    });
}

bool Scenario::waitForState(int32_t state, int occurrence, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate counts every visit so far, so waitForState(14, 2) holds once 14 appears twice
    // anywhere in the list.
    return changed_.wait_for(lock, timeout, [&] {
        int seen = 0;
        for (const Visit& visit : visits_)
            seen += visit.state == state;
        return seen >= occurrence;
    });
}

bool Scenario::waitForEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return ended_; });
}

bool Scenario::waitForPowerOffRoadEnd() {
    int32_t reached = 0;
    // The latest visit of 5 or 3 wins when both appear.
    if (!waitUntil([&] {
            for (const Visit& visit : visits())
                if (visit.state == 5 || visit.state == 3) reached = visit.state;
            return reached != 0;
        }))
        return false;
    // State 3 goes on to the end by itself; only the error screen needs the quit.
    if (reached == 5) pushQuit();
    return waitForEnd();
}

bool Scenario::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is checked before the deadline, so one that becomes true just at the time-out
    // still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<Visit> Scenario::visits() const {
    std::lock_guard guard(mutex_);
    // A copy taken under the lock, so callers can iterate while the machine thread keeps
    // appending.
    return visits_;
}

std::string Scenario::visitedStates() const {
    std::string text;
    for (const Visit& visit : visits()) {
        // Every visit of state 1 is skipped, not only the last.
        if (visit.state == 1) continue;
        text += (text.empty() ? "" : " ") + std::to_string(visit.state);
    }
    return text;
}

Visit Scenario::lastVisit(int32_t state) const {
    // State -1 marks a state that was never entered.
    Visit found{-1, 0, {}, false, 0};
    for (const Visit& visit : visits())
        if (visit.state == state) found = visit;
    return found;
}

void Scenario::pushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    // The key state follows the event type: pressed for SDL_KEYDOWN, released otherwise.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

void Scenario::pushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

void Scenario::pushAxis(Uint8 axis, Sint16 value) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.axis = axis;
    event.caxis.value = value;
    SDL_PushEvent(&event);
}

void Scenario::cue(const std::string& name) {
    // An empty file named cue.<name> in the scenario directory.
    writeText(path("cue." + name), "");
}

std::string Scenario::readText(const std::string& name) const {
    // A missing file reads as an empty string.
    std::ifstream file(path(name));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<int> Scenario::zombieChildren() const {
    // Polls every 5 ms and returns whatever zombies are still left at the deadline.
    const auto giveUp = std::chrono::steady_clock::now() + kHangDeadline;
    std::vector<int> zombies = zombiesNow();
    while (!zombies.empty() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        zombies = zombiesNow();
    }
    return zombies;
}

std::vector<int> Scenario::zombiesNow() const {
    std::vector<int> zombies;
    // An empty prefix takes every zombie child, whatever its name.
    for (const std::string& pid : childPids("", true)) zombies.push_back(std::atoi(pid.c_str()));
    return zombies;
}

int Scenario::childrenNamed(const std::string& prefix) const {
    return int(childPids(prefix).size());
}

bool Scenario::waitForChildrenGone(const std::string& prefix, std::chrono::milliseconds timeout) const {
    return waitUntil([&] { return childPids(prefix).empty(); }, timeout);
}

bool Scenario::waitForFirstPresent(const std::string& prefix, std::chrono::milliseconds timeout) const {
    return waitUntil(
        [&] {
            for (const std::string& pid : childPids(prefix))
                if (waitTransitionCount(pid) == 0) return true;
            return false;
        },
        timeout);
}

bool Scenario::waitForLog(const std::string& entry, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Each poll calls logTime, which reads on in the log through fakeLog.
    while (logTime(entry) < 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string Scenario::fakeLog() const {
    std::lock_guard guard(logMutex_);
    // A read racing an append may end inside the new line (or, on some kernels, see it as zeros): take
    // only the lines whose end is already there and read on from the first byte not yet taken.
    std::ifstream file(path("log"), std::ios::binary);
    // A missing log returns the lines taken so far, possibly none.
    if (!file) return logLines_;
    // The file is read in binary, so the byte count of the lines already taken is the offset of
    // the first byte not yet taken.
    file.seekg(std::streamoff(logLines_.size()));
    std::stringstream rest;
    rest << file.rdbuf();
    const std::string text = rest.str();
    size_t taken = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', taken)) {
        // For "a @1\nb @" taken ends at 5; the partial line and anything containing a NUL wait for
        // a later read.
        if (text.find('\0', taken) < end) break;
        taken = end + 1;
    }
    logLines_ += text.substr(0, taken);
    return logLines_;
}

int64_t Scenario::logTime(const std::string& entry) const {
    std::istringstream log(fakeLog());
    for (std::string line; std::getline(log, line);) {
        // The trailing space keeps entry "menu1 start" from matching "menu1 started".
        if (line.rfind(entry + " ", 0) != 0) continue;
        const size_t at = line.rfind(" @");
        // The time follows the last " @", e.g. "menu1 start @123" gives 123.
        if (at != std::string::npos) return std::stoll(line.substr(at + 2));
    }
    return -1;
}

std::string Scenario::menuDataReturnCode() const {
    std::istringstream data(readText("menu.lua"));
    for (std::string line; std::getline(data, line);) {
        // The value is what follows the 18-character key, or "(none)" when the key is absent.
        if (line.rfind("TITLE_RETURN_CODE=", 0) == 0) return line.substr(18);
    }
    return "(none)";
}

std::vector<unsigned long> Scenario::dimmingRequests() const {
    std::vector<unsigned long> values;
    // Keeps the values of dimming requests only, in the order the driver recorded them.
    for (const platform::DisplayDriverCall& call : displayDriver.calls())
        if (call.request == platform::displaySetDimming) values.push_back(call.value);
    return values;
}

} // namespace zund::tamsel::testing
