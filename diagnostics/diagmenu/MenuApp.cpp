#include "diagnostics/diagmenu/MenuApp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/events/EventSource.h"
#include "platform/paths/DevicePath.h"

namespace zund::diag {
namespace {

constexpr const char* kMenuTitle = "TAMSEL - Production test menu";
constexpr uint8_t kMenuWhite[3] = {255, 255, 255};
constexpr uint8_t kMenuGreen[3] = {128, 255, 0};
// Programs are started from a path of this many bytes at most, the end zero included.
constexpr size_t kProgramPathSize = 128;
constexpr int kQuitStatus = 255;

void logStartFailure(const char* path, const char* reason) {
    std::fprintf(stderr, "error: failed starting %s (%s)\n", path, reason);
}

// Replaces the process; returns only when that failed (logged). Buffered output is written first, since
// the started program takes over the standard streams.
void execute(const char* path, const char* argument) {
    std::fflush(nullptr);
    if (argument != nullptr) {
        execl(path, path, argument, static_cast<char*>(nullptr));
    } else {
        execl(path, path, static_cast<char*>(nullptr));
    }
    logStartFailure(path, std::strerror(errno));
}

// The program of that file name in the menu's own folder. A path that does not fit is refused rather
// than cut, which could start another file.
void startProgram(const char* program, const char* argument) {
    char* base = SDL_GetBasePath();
    if (base == nullptr) {
        logStartFailure(program, SDL_GetError());
        return;
    }
    char path[kProgramPathSize];
    const int length = std::snprintf(path, sizeof path, "%s%s", base, program);
    if (length < 0 || size_t(length) >= sizeof path) {
        logStartFailure((std::string(base) + program).c_str(), std::strerror(ENAMETOOLONG));
        SDL_free(base);
        return;
    }
    SDL_free(base);
    execute(path, argument);
}

} // namespace

MenuApp::MenuApp(platform::EventSource& eventSource, platform::FramebufferDevice& framebuffer,
                 platform::DisplayDriver& displayDriver)
    : TestApp(eventSource, framebuffer), text(&blitter), framebuffer_(framebuffer), displayDriver_(displayDriver) {}

void MenuApp::reportResult(bool /*success*/) { quit = true; }

bool MenuApp::setUp() {
    if (!init(kMenuTitle, false)) return false;
    readVersion();
    return text.setup(renderer, width, height);
}

// Any failure leaves the text absent; it is not reported.
void MenuApp::readVersion() {
    const std::string path = platform::devicePath("/etc/tamsel/VERSION");
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    const size_t size = size_t(status.st_size);
    std::unique_ptr<char[]> version(new (std::nothrow) char[size + 1]());
    if (version == nullptr) return;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return;
    const size_t read = std::fread(version.get(), 1, size, file);
    std::fclose(file);
    if (read != size) return;
    versionText = std::move(version);
}

bool MenuApp::handleNextEvent() {
    SDL_Event event;
    if (events.wait(&event) == 0) return false;
    applyMenuRules(event);
    processEvent(event);  // after the rules: Escape ends the menu, pads come and go
    checkEarlyExit();
    draw();
    return true;
}

void MenuApp::applyMenuRules(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        switch (event.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_SPACE:
            runSelectedEntry();
            break;
        case SDLK_DOWN:
            if (selected < kMenuEntryCount - 1) ++selected;
            break;
        case SDLK_UP:
            if (selected > 0) --selected;
            break;
        default:
            break;
        }
    } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            if (selected > 0) --selected;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            if (selected < kMenuEntryCount - 1) ++selected;
            break;
        case SDL_CONTROLLER_BUTTON_A:
            runSelectedEntry();
            break;
        default:
            break;
        }
    }
}

// Returns only when the entry's program could not be started.
void MenuApp::runSelectedEntry() {
    const MenuEntry& entry = kMenuEntries[selected];
    std::fprintf(stderr, "starting entry %s\n", entry.label);
    switch (entry.action) {
    case EntryAction::start:
        startProgram(entry.program, entry.argument);
        break;
    case EntryAction::displayMode:
        setDisplayModeAndRestart(entry.mode);
        break;
    case EntryAction::reboot:
        execute(platform::devicePath("/sbin/reboot").c_str(), nullptr);
        break;
    case EntryAction::quit:
        std::exit(kQuitStatus);
    }
}

// The result is not looked at: the fresh menu shows whatever mode the devices are in.
void MenuApp::setDisplayModeAndRestart(DisplayMode mode) {
    setDisplayMode(mode, displayDriver_, framebuffer_);
    startProgram("diagmenu", nullptr);
}

void MenuApp::draw() {
    SDL_SetRenderDrawColor(renderer, 32, 32, 32, 255);
    SDL_RenderClear(renderer);
    text.cursorX = 0;
    text.cursorY = 0;
    text.blitter->setColor(kMenuWhite);
    text.print("%s\n\n\n", kMenuTitle);
    if (versionText != nullptr) text.print("System version: %s\n\n", versionText.get());
    // Every label starts after the width of the marker, drawn before the selected one only.
    const int32_t markerWidth = text.glyph('-').w + text.glyph('>').w + text.glyph(' ').w;
    for (int32_t i = 0; i < kMenuEntryCount; ++i) {
        if (i == selected) {
            text.blitter->setColor(kMenuWhite);
            text.print("-> ");
        } else {
            text.cursorX += markerWidth;
        }
        text.blitter->setColor(i == selected ? kMenuGreen : kMenuWhite);
        text.print("%s\n", kMenuEntries[i].label);
    }
    text.blitter->flush();
    events.present(renderer);
}

} // namespace zund::diag
