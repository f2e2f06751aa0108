// The headless environment's ALSA configuration against a person's own ALSA files. Every definition of it
// (scripts/env.sh for scripts/run and scripts/test, CMake's test environment for CTest's runs, the test
// programs' own defaults) leaves the menu's sound engine on ALSA's null device, opened at once, whatever a
// home's ~/.asoundrc or $XDG_CONFIG_HOME/alsa/asoundrc names as the default device: a card that is not
// there, or a device that never answers.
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
#include <memory>
#include <string>
#include <vector>

namespace {

struct Definition {
    std::string name;
    std::string alsaConfigPath;
};

std::string alsaConfigPathOf(const std::vector<std::pair<std::string, std::string>>& variables) {
    for (const auto& [name, value] : variables) {
        if (name == "ALSA_CONFIG_PATH") return value;
    }
    return "";
}

std::vector<Definition> headlessDefinitions() {
    zund::testing::ProgramRequest shell;
    shell.program = "/bin/bash";
    shell.arguments = {"-c", "source \"$1\" && printf %s \"$ALSA_CONFIG_PATH\"", "env",
                       TEST_SOURCE_ROOT "/scripts/env.sh"};
    const char* own = std::getenv("ALSA_CONFIG_PATH");
    return {
        {"scripts/env.sh", zund::testing::runProgram(shell).standardOutput},
        // Under CTest, the entry dwen_headless_sound's ENVIRONMENT (CONSOLE_HEADLESS_ENVIRONMENT).
        {"this test's environment", own != nullptr ? own : ""},
        {"the test programs' defaults", alsaConfigPathOf(zund::testing::headlessVariables())},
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

TEST(HeadlessSound, PersonsAlsaFilesLeaveTheMenuOnTheNullDevice) {
    const std::vector<Definition> definitions = headlessDefinitions();
    for (const Definition& definition : definitions) {
        ASSERT_FALSE(definition.alsaConfigPath.empty()) << definition.name << " sets no ALSA configuration";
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

    zund::testing::TemporaryDirectory folder;
    std::vector<Row> rows;
    for (const Definition& definition : definitions) {
        for (const Place& place : places) {
            for (const Device& device : devices) {
                const std::string base = folder / std::to_string(rows.size());
                Row row{definition.name + ", " + place.name + " naming " + device.name, base + "/home",
                        base + "/config", definition.alsaConfigPath};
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
