/*
 * Reads input logs from disk into the global log and steps their playback once per poll. When a
 * log runs out, playInputLogFrame either ends the run or, with replay-all, moves on to the next
 * numbered log. Values are served through ServeChannel: the played value, or the live value, which
 * is recorded. At frame end, endFrameInputs closes the recorded frame and runs Update, which turns
 * F4, PageDown and PageUp into checkpoint saves and loads.
 */
#include "emulator/shell/input/ReplayInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <SDL.h>

#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/input/Checkpoints.h"
#include "emulator/shell/input/InputSeams.h"

namespace {

// 256 MiB, small enough for Load's uint32_t length.
constexpr uint32_t kLargestInputsFile = 256u << 20;
constexpr const char* kVersionPrefix = "# Inputs version ";

// The whole file; false with the reason when it cannot be read whole.
bool readWholeFile(const std::string& path, std::vector<char>& bytes, std::string& reason) {
    // Cleared so that a stale errno is not reported as the reason the open failed.
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        reason = errno != 0 ? std::strerror(errno) : "cannot be opened";
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // tellg gives -1 when the stream cannot report a position.
    if (size < 0) {
        reason = "not a file that can be read";
        return false;
    }
    if (uint64_t(size) > kLargestInputsFile) {
        reason = "larger than 256 MiB";
        return false;
    }
    file.seekg(0, std::ios::beg);
    bytes.resize(size_t(size));
    // An empty file skips the read; the caller reports it separately.
    if (size > 0 && !file.read(bytes.data(), size)) {
        reason = "could not be read";
        return false;
    }
    return true;
}

} // namespace

void ReplayInput::Update() {
    InputLog& log = Log();
    const bool shift = heldKeys[SDL_SCANCODE_LSHIFT] || heldKeys[SDL_SCANCODE_RSHIFT];
    const bool ctrl = heldKeys[SDL_SCANCODE_LCTRL] || heldKeys[SDL_SCANCODE_RCTRL];
    if (pressedKeys[SDL_SCANCODE_F4]) {
        // F4 alone saves. Shift+F4 reloads the current number, and Ctrl+Shift+F4 reloads the one
        // before it.
        if (!shift)
            saveRecordingCheckpoint(*this);
        else
            (void)loadRecordingCheckpoint(*this, ctrl ? log.fileNumber - 1 : log.fileNumber);
    }
    if (pressedKeys[SDL_SCANCODE_PAGEDOWN]) {
        // Near the start PageDown steps back one checkpoint; otherwise, or when that load fails,
        // it reloads the current one. For example, at fileNumber 5 and frame 10 while running it
        // loads 4, but at frame 100 it reloads 5.
        const bool nearTheStart = log.frameCount == 0 || (log.frameCount < 30 && !g_settings.paused);
        if (!nearTheStart || !loadRecordingCheckpoint(*this, log.fileNumber - 1))
            (void)loadRecordingCheckpoint(*this, log.fileNumber);
    } else if (pressedKeys[SDL_SCANCODE_PAGEUP]) {
        (void)loadRecordingCheckpoint(*this, log.fileNumber + 1);
    }
}

float ReplayInput::ServeChannel(InputChannel& channel, float live) {
    InputLog& log = Log();
    if (log.mode == InputLog::kPlay) return channel.value;
    const float value = log.injected ? channel.value : live;
    log.WriteChannel(channel, value);
    return value;
}

bool loadInputsFile(ReplayInput& agent, const std::string& path, std::string* reason) {
    std::vector<char> bytes;
    std::string why;
    // The reason was already set by readWholeFile.
    if (!readWholeFile(path, bytes, why)) {
    } else if (bytes.empty()) {
        // Nothing to play: a file cut to nothing, not a log.
        why = "empty file";
    } else if (!agent.Log().Load(bytes.data(), uint32_t(bytes.size()), true)) {
        // A file that starts with a "# Sha1 " line is taken to have failed the check; any other
        // refusal is reported as a lack of memory.
        why = std::strncmp(bytes.data(), "# Sha1 ", std::min<size_t>(bytes.size(), 7)) == 0
                  ? "its \"# Sha1\" line does not match the text"
                  : "no memory for its text";
    } else {
        agent.currentInputsPath = path;
        return true;
    }
    if (reason != nullptr) *reason = why;
    return false;
}

bool predatesPadRegisterRestore(const char* text) {
    const size_t prefix = std::strlen(kVersionPrefix);
    if (std::strncmp(text, kVersionPrefix, prefix) != 0) return true;
    // Compares the first seven characters after the prefix as text against "1.7.530".
    return std::strncmp(text + prefix, "1.7.530", 7) < 0;
}

void playInputLogFrame(ReplayInput& agent, bool paused) {
    InputLog& log = agent.Log();
    if (!agent.pendingReplayPath.empty()) {
        (void)loadInputsFile(agent, agent.pendingReplayPath);
        agent.pendingReplayPath.clear();
    }
    if (paused) return;
    const bool wasPlaying = log.mode == InputLog::kPlay;
    log.PlayFrame();
    // Only a switch from play to record in this call counts as the end of the log.
    if (!wasPlaying || log.mode == InputLog::kPlay) return;
    if (!log.replayAll) {
        setRunMode(kRunModeQuit);
        return;
    }
    ++log.fileNumber;
    const std::string next = log.MakeCurrentNumberedPath('i');
    // If the next path is the one just played or does not load, the number is put back. In that
    // case the log is already recording, so the PlayFrame below leaves it out of play and the run
    // ends.
    if (next == agent.currentInputsPath || !loadInputsFile(agent, next)) {
        --log.fileNumber;
    } else if (predatesPadRegisterRestore(log.text.get())) {
        inputseams::restorePadRegisters();
    }
    // Plays the first frame of the newly loaded log in this same poll, so no frame is skipped
    // between logs.
    log.PlayFrame();
    if (log.mode != InputLog::kPlay) setRunMode(kRunModeQuit);
}

void endFrameInputs(ReplayInput& agent, bool paused) {
    if (!paused) agent.Log().EndFrame();
    agent.Update();
}
