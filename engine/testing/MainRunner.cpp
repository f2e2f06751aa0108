/*
 * Runs the player's Main inside the test process and hands back its exit status, its standard
 * output and the temporary user data folder it used. RunMain builds an argv with the program name
 * first. Unless withUserData is false, it also creates a temporary folder holding system data and,
 * when no --bootapp argument is given, a boot package. It then installs the frame hook and calls
 * Main while StdoutCapture points descriptor 1 at a temporary file. Afterwards the hook is cleared
 * and the folder removed, so neither outlives the call. PushQuit queues an SDL quit event, which
 * the running program receives as a request to quit.
 */
#include "engine/testing/MainRunner.h"

#include "engine/testing/BootPackage.h"

#include "engine/app/Main.h"
#include "engine/testing/SystemData.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace dwen::testing {

namespace {

// Sends standard output to a file for the life of the object.
class StdoutCapture {
public:
    // Flushing first keeps text printed before the capture out of the file; saved_ keeps a
    // duplicate of the real descriptor 1 so finish can put it back.
    StdoutCapture() {
        std::fflush(stdout);
        char pattern[] = "/tmp/dwen_stdout_XXXXXX";
        file_ = mkstemp(pattern);
        path_ = pattern;
        saved_ = dup(STDOUT_FILENO);
        dup2(file_, STDOUT_FILENO);
    }
    // The second flush moves buffered stdio text into the file before descriptor 1 is restored. No
    // destructor is defined, so this call is what restores standard output and deletes the file.
    std::string finish() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(file_);
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(path_.c_str());
        return text.str();
    }

private:
    int file_ = -1;
    int saved_ = -1;
    std::string path_;
};

} // namespace

MainRun RunMain(const std::vector<std::string>& arguments, dwenplayer::FrameHook hook, bool withUserData) {
    MainRun run;
    std::vector<std::string> words = {"DwenPlayer"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    if (withUserData) {
        char pattern[] = "/tmp/dwen_userdata_XXXXXX";
        // mkdtemp fills in the X's of pattern in place, and the assignment copies the name into
        // run.userData before pattern goes out of scope.
        run.userData = mkdtemp(pattern);
        InstallSystemData(run.userData);
        // Without --bootapp the program boots the package under its data root 1 ("./bootapp").
        bool bootApp = false;
        // The prefix test (rfind at position 0) counts "--bootapp" with or without a value.
        for (const std::string& word : arguments) {
            bootApp = bootApp || word.rfind("--bootapp", 0) == 0;
        }
        if (!bootApp) {
            InstallBootPackage(run.userData + "/bootapp", "");
        }
        words.push_back("--userdata=" + run.userData);
    }
    // argv points into the strings of words, so words must stay alive and unchanged until Main
    // returns.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    dwenplayer::SetFrameHook(std::move(hook));
    // Capture starts after the hook is set and ends before it is cleared, so only output written
    // during Main is collected.
    StdoutCapture capture;
    run.status = dwenplayer::Main(static_cast<int>(words.size()), argv.data());
    run.output = capture.finish();
    dwenplayer::SetFrameHook({});
    // userData stays empty when withUserData is false, so nothing is removed then; removal errors
    // are ignored.
    if (!run.userData.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(run.userData, ignored);
    }
    return run;
}

void PushQuit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

} // namespace dwen::testing
