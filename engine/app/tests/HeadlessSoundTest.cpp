// The headless environment's definitions (scripts/env.sh for scripts/run and scripts/test, CMake's test
// environment for CTest's runs, the test programs' own defaults) set the same variables, and each leaves the
// menu's sound engine on ALSA's null device, opened at once, whatever a home's ~/.asoundrc or
// $XDG_CONFIG_HOME/alsa/asoundrc names as the default device (a card that is not there, or a device that
// never answers), also from a checkout whose path holds a blank or a colon.
#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"
#include "engine/app/SoundDevice.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/audio/AudioEngine.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Variables = std::map<std::string, std::string>;

struct Definition {
    std::string name;
    Variables variables;
    std::string alsaConfigPath() const {
        const auto found = variables.find("ALSA_CONFIG_PATH");
        return found != variables.end() ? found->second : "";
    }
};

// The names of the one list, scripts/headless.env.
std::vector<std::string> headlessNames() {
    std::vector<std::string> names;
    std::ifstream list(TEST_SOURCE_ROOT "/scripts/headless.env");
    for (std::string line; std::getline(list, line);) {
        const std::size_t equals = line.find('=');
        if (!line.empty() && line[0] != '#' && equals != std::string::npos) names.push_back(line.substr(0, equals));
    }
    return names;
}

// The variables scripts/env.sh of the scripts folder `scripts` sets, with XDG_CACHE_HOME set as given.
Variables environmentScript(const std::string& scripts, const std::vector<std::string>& names,
                            const std::string& cache) {
    zund::testing::ProgramRequest shell;
    shell.program = "/bin/bash";
    shell.arguments = {"-c", "source \"$1\" || exit 1; shift; for name; do printf '%s=%s\\n' \"$name\" \"${!name-}\"; done",
                       "env", scripts + "/env.sh"};
    shell.arguments.insert(shell.arguments.end(), names.begin(), names.end());
    // Emptied first, so that only what env.sh sets is seen (an empty value counts as unset).
    for (const std::string& name : names) shell.environment.emplace_back(name, "");
    if (!cache.empty()) shell.environment.emplace_back("XDG_CACHE_HOME", cache);
    Variables variables;
    std::istringstream lines(zund::testing::runProgram(shell).standardOutput);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && equals + 1 < line.size()) variables[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return variables;
}

std::vector<Definition> headlessDefinitions(const std::vector<std::string>& names) {
    Variables own;
    for (const std::string& name : names) {
        if (const char* value = std::getenv(name.c_str())) own[name] = value;
    }
    Variables defaults;
    for (const auto& [name, value] : zund::testing::headlessVariables()) defaults[name] = value;
    return {
        {"scripts/env.sh", environmentScript(TEST_SOURCE_ROOT "/scripts", names, "")},
        // Under CTest, the entry dwen_headless_sound's ENVIRONMENT (CONSOLE_HEADLESS_ENVIRONMENT).
        {"this test's environment", own},
        {"the test programs' defaults", defaults},
    };
}

// What the menu's sound start does (DwenPlayer's StartSound), then the type of the PCM behind the same
// name: "NULL" for ALSA's null device, or what failed.
std::string openMenuSound() {
    platform::audio::AudioEngine engine;
    if (engine.init(std::make_unique<platform::audio::AlsaBackend>(dwenplayer::kSoundDevice),
                    dwenplayer::kSoundSampleRate, dwenplayer::kSoundBufferFrames) != platform::audio::kKitOk) {
        return "the menu's sound engine does not start";
    }
    engine.deinit();
    snd_pcm_t* pcm = nullptr;
    const int opened = snd_pcm_open(&pcm, dwenplayer::kSoundDevice, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (opened < 0) return std::string("the device does not open again: ") + snd_strerror(opened);
    const std::string type = snd_pcm_type_name(snd_pcm_type(pcm));
    snd_pcm_close(pcm);
    return type;
}

struct Row {
    std::string name;
    std::string home;
    std::string config;
    std::string alsaConfigPath;
    pid_t child = -1;
    int output = -1;  // the child's line arrives here; end of file when it exits
    std::string line;
};

// Starts the menu's sound in a child with the row's home and ALSA configuration. A child, since a device
// that never answers holds it for ever; the library's configuration is read afresh there.
void start(Row& row) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    row.child = fork();
    ASSERT_GE(row.child, 0);
    if (row.child == 0) {
        close(ends[0]);
        setenv("HOME", row.home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", row.config.c_str(), 1);
        setenv("ALSA_CONFIG_PATH", row.alsaConfigPath.c_str(), 1);
        snd_config_update_free_global();
        const std::string line = openMenuSound();
        const ssize_t written = write(ends[1], line.data(), line.size());
        _exit(written == static_cast<ssize_t>(line.size()) ? 0 : 1);
    }
    close(ends[1]);
    row.output = ends[0];
}

// Reads every child's line until it exits; a child still silent at the deadline (which only catches a
// hang) is killed.
void finish(std::vector<Row>& rows, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::vector<pollfd> open;
        std::vector<Row*> owners;
        for (Row& row : rows) {
            if (row.output >= 0) {
                open.push_back({row.output, POLLIN, 0});
                owners.push_back(&row);
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (open.empty() || left.count() <= 0) break;
        if (poll(open.data(), open.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (open[i].revents == 0) continue;
            char buffer[256];
            const ssize_t got = read(open[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                owners[i]->line.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(owners[i]->output);
                owners[i]->output = -1;
            }
        }
    }
    for (Row& row : rows) {
        if (row.output >= 0) {
            kill(row.child, SIGKILL);
            close(row.output);
            row.output = -1;
            row.line = "no answer within " + std::to_string(limit.count()) + " s";
        }
        if (row.child > 0) waitpid(row.child, nullptr, 0);
    }
}

void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// The three definitions set the same variables, every one of the list.
TEST(HeadlessSound, DefinitionsSetTheWholeListAlike) {
    const std::vector<std::string> names = headlessNames();
    ASSERT_FALSE(names.empty());
    const std::vector<Definition> definitions = headlessDefinitions(names);
    for (const Definition& definition : definitions) {
        for (const std::string& name : names) {
            EXPECT_EQ(definition.variables.count(name), 1u) << definition.name << " leaves " << name << " unset";
        }
        EXPECT_EQ(definition.variables, definitions.front().variables)
            << definition.name << " differs from " << definitions.front().name;
    }
}

TEST(HeadlessSound, PersonsAlsaFilesLeaveTheMenuOnTheNullDevice) {
    zund::testing::TemporaryDirectory folder;
    std::vector<Definition> definitions = headlessDefinitions(headlessNames());
    // A checkout whose path holds a blank and a colon: ALSA splits its configuration path there.
    const std::string checkout = folder / "my checkout: copy";
    std::filesystem::create_directories(checkout + "/scripts");
    for (const char* file : {"env.sh", "headless-environment", "headless.env", "alsa-null.conf"}) {
        std::filesystem::copy(std::string(TEST_SOURCE_ROOT "/scripts/") + file, checkout + "/scripts/" + file);
    }
    definitions.push_back({"scripts/env.sh of a checkout under \"" + checkout + "\"",
                           environmentScript(checkout + "/scripts", {"ALSA_CONFIG_PATH"}, folder / "cache")});
    for (const Definition& definition : definitions) {
        ASSERT_FALSE(definition.alsaConfigPath().empty()) << definition.name << " sets no ALSA configuration";
    }
    struct Place {
        const char* name;
        const char* file;  // under the row's folder
    };
    const Place places[] = {{"~/.asoundrc", "home/.asoundrc"},
                            {"$XDG_CONFIG_HOME/alsa/asoundrc", "config/alsa/asoundrc"}};
    struct Device {
        const char* name;
        bool fifo;
        const char* definition;  // %s: the FIFO
    };
    const Device devices[] = {
        {"a card that is not there", false, "pcm.!default { type hw card 7 }\n"},
        // Setting the device up opens the FIFO for writing, which waits for a reader that never comes.
        {"a device that never answers", true,
         "pcm.!default { type file slave.pcm { type null } file \"%s\" format \"raw\" }\n"},
    };

    std::vector<Row> rows;
    for (const Definition& definition : definitions) {
        for (const Place& place : places) {
            for (const Device& device : devices) {
                const std::string base = folder / std::to_string(rows.size());
                Row row{definition.name + ", " + place.name + " naming " + device.name, base + "/home",
                        base + "/config", definition.alsaConfigPath()};
                std::filesystem::create_directories(row.home);
                std::filesystem::create_directories(row.config);
                const std::string fifo = base + "/device";
                ASSERT_TRUE(!device.fifo || mkfifo(fifo.c_str(), 0600) == 0) << fifo;
                char text[512];
                std::snprintf(text, sizeof text, device.definition, fifo.c_str());
                writeFile(base + "/" + place.file, text);
                rows.push_back(row);
            }
        }
    }
    // All at once: a hang costs one deadline, not one per row.
    for (Row& row : rows) start(row);
    finish(rows, std::chrono::seconds(60));
    for (const Row& row : rows) {
        EXPECT_EQ(row.line, "NULL") << row.name << " (ALSA_CONFIG_PATH=" << row.alsaConfigPath << ")";
    }
}

} // namespace
