/*
 * Runs the key test one event at a time. handleNextEvent waits for an event, sets the three flags
 * or logs other keys, lets the framework process the event and check for an early exit, redraws
 * the labels and presents them. It reports SUCCESS once all three flags are set. Because the flags
 * are never cleared, the labels stay green.
 */
#include "diagnostics/keyprobe/KeyboardApp.h"

#include <cstdio>

#include "platform/events/EventSource.h"

namespace zund::diag {
namespace {

constexpr const char* kKeyboardTitle = "ZUND - Keyboard test";
constexpr uint8_t kKeyboardWhite[3] = {255, 255, 255};
// The colour of a label whose key has been seen.
constexpr uint8_t kKeyboardGreen[3] = {128, 255, 0};

} // namespace

KeyboardApp::KeyboardApp(platform::EventSource& eventSource, platform::FramebufferDevice& framebuffer)
    : TestApp(eventSource, framebuffer), text(&blitter) {}

bool KeyboardApp::setUp() {
    // The second argument asks for no GL context; the screen is drawn with the SDL renderer.
    if (!init(kKeyboardTitle, false)) return false;
    return text.setup(renderer, width, height);
}

bool KeyboardApp::handleNextEvent() {
    SDL_Event event;
    // A zero from wait ends the loop in main without any result line.
    if (events.wait(&event) == 0) return false;
    applyKeyRules(event);
    processEvent(event);  // after the rules: Escape logs its key line before the FAILURE line
    checkEarlyExit();
    draw();
    // Reported after the screen with the three green labels has been presented.
    if (powerDownSeen && powerUpSeen && resetSeen) reportResult(true);
    return true;
}

// The key lines are flushed at once: an operator watches them to see which key a button produces.
void KeyboardApp::applyKeyRules(const SDL_Event& event) {
    // Other event types skip the rules but still go through processEvent below.
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
    const SDL_Keycode key = event.key.keysym.sym;
    if (event.type == SDL_KEYDOWN) {
        if (key == SDLK_POWER) {
            powerDownSeen = true;
        } else if (key == SDLK_VOLUMEUP) {
            // Only the reset key's press is tracked; its release falls to the logging branch
            // below.
            resetSeen = true;
        } else {
            std::printf("info: keydown (0x%08x) %s\n", unsigned(key), SDL_GetKeyName(key));
            std::fflush(stdout);
        }
    } else {
        if (key == SDLK_POWER) {
            powerUpSeen = true;
        } else {
            // The extra spaces after "keyup" line the code column up with the keydown lines.
            std::printf("info: keyup   (0x%08x) %s\n", unsigned(key), SDL_GetKeyName(key));
            std::fflush(stdout);
        }
    }
}

void KeyboardApp::draw() {
    SDL_SetRenderDrawColor(renderer, 32, 32, 32, 255);
    SDL_RenderClear(renderer);
    // The whole screen is rebuilt on every event, so the cursor goes back to the top left after
    // the clear.
    text.cursorX = 0;
    text.cursorY = 0;
    text.blitter->setColor(kKeyboardWhite);
    text.print("%s", name());
    text.print("\n\n");
    text.print("Please press the Power up, Power Down, Reset buttons\n\n");
    struct Label {
        bool seen;
        const char* text;
    };
    const Label labels[] = {{powerDownSeen, "[PowerDown]"}, {powerUpSeen, "[PowerUp]"}, {resetSeen, "[Reset]"}};
    // The three labels print on one line with no separators, each in green once seen, otherwise
    // white.
    for (const Label& label : labels) {
        text.blitter->setColor(label.seen ? kKeyboardGreen : kKeyboardWhite);
        text.print("%s", label.text);
    }
    // The queued text is flushed before presenting, so it appears in this frame.
    text.blitter->flush();
    events.present(renderer);
}

} // namespace zund::diag
