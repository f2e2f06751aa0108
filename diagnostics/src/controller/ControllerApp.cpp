/*
 * Runs the pad test. setUp starts the framework and then either the SDL text writer or, in stress
 * mode, the stress load, its overlay program and the tones, and finally takes the layout from the
 * board type. Each frame drains the events, checks for early exit and draws the background. It
 * then draws the panel, updating each shown slot's counters as it goes, and presents. A pad goes
 * into the slot whose kPadNames entry equals its joystick name, and its slot is cleared when it is
 * removed. In stress mode the panel is drawn through the stress load's writer over a translucent
 * black veil and presented on the GL window instead of the SDL renderer.
 */
#include "diagnostics/src/controller/ControllerApp.h"

#include <GLES2/gl2.h>
#include <cstdio>
#include <cstring>

#include "base/PadNames.h"
#include "diagnostics/framework/OpenController.h"
#include "diagnostics/include/test-gl/CheckGl.h"
#include "diagnostics/src/controller/BoardType.h"
#include "platform/events/EventSource.h"

namespace zund::diag {
namespace {

constexpr const char* kControllerGlSource = "controller";
constexpr const char* kPlainName = "ZUND - Controller test";
constexpr const char* kStressName = "ZUND - Controller test (with background stress)";
constexpr uint8_t kPanelWhite[3] = {255, 255, 255};
constexpr uint8_t kPanelGreen[3] = {128, 255, 0};
// A column's x is kColumnWidth space widths times its slot number; with an 11-pixel space, slot 1
// starts at x 550.
constexpr int kColumnWidth = 50;  // space glyphs
constexpr int kColumnTop = 4;     // lines
constexpr int kEntryTop = 6;      // lines

// A dark veil over the whole load, so that the panel stays readable.
const char* const kOverlayVertexShader = R"(
attribute vec2 a_vertex;
void main() {
    gl_Position = vec4(a_vertex, 0.0, 1.0);
}
)";
const char* const kOverlayFragmentShader = R"(
precision mediump float;
void main() {
    gl_FragColor = vec4(0.0, 0.0, 0.0, 0.7);
}
)";
constexpr const char* kOverlayAttributes[] = {"a_vertex"};
// Four corners of clip space as a triangle strip, so two triangles cover the whole screen.
constexpr float kOverlayStrip[8] = {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f};

} // namespace

// blitter is declared before text, so it is already constructed when text receives its address.
ControllerApp::ControllerApp(platform::EventSource& eventSource, platform::FramebufferDevice& framebuffer,
                             bool stressMode)
    : TestApp(eventSource, framebuffer), backgroundStress(stressMode), text(&blitter) {}

ControllerApp::~ControllerApp() {
    audio.stop();
    overlay.release();
}

const char* ControllerApp::name() { return backgroundStress ? kStressName : kPlainName; }

bool ControllerApp::setUp() {
    if (!init(name(), backgroundStress)) return false;
    if (backgroundStress) {
        if (!setUpStress()) return false;
    } else if (!text.setup(renderer, width, height)) {
        return false;
    }
    layout = &boardLayout();
    return true;
}

bool ControllerApp::setUpStress() {
    // The stress load gets the current time and the framework's GL context before its own set-up;
    // its CPU load child starts only once that set-up succeeds.
    stress.emplace(events.nowMicroseconds());
    stress->glContext = takeGlContext();
    if (!stress->setUp(width, height)) return false;
    stress->startLoadChild();
    // The program has one attribute, a_vertex, and no entries in the second list.
    if (!overlay.build(kOverlayVertexShader, kOverlayFragmentShader, 1, kOverlayAttributes, 0, nullptr))
        return false;
    // The tones come last; a mixer failure makes the whole set-up fail.
    return audio.start();
}

void ControllerApp::controllerAdded(int32_t deviceIndex) {
    // openController fills id with the instance id that later removal events carry.
    SDL_JoystickID id = -1;
    SDL_GameController* controller = openController(deviceIndex, id);
    if (controller == nullptr) return;
    const char* joystickName = SDL_JoystickName(SDL_GameControllerGetJoystick(controller));
    // Every slot whose pad name equals the joystick name is filled; a null name fills none. A pad
    // with a foreign name is kept open but is never shown.
    for (int s = 0; s < kPadSlots; ++s) {
        if (joystickName == nullptr || std::strcmp(joystickName, kPadNames[s]) != 0) continue;
        slotIds[s] = id;
        // fill resets the counters, so a pad that is plugged in again starts from 0.
        slots[s].fill(*layout, controller);
    }
    // Shown or not, the pad stays open until it goes.
    controllers[id] = controller;
}

void ControllerApp::controllerRemoved(int32_t instanceId) {
    std::fprintf(stderr, "info: jid:%d controller removed\n", instanceId);
    // Only a known controller clears slots: each slot holding its id goes back to -1 and is
    // emptied before the framework handles the removal.
    if (controllers.count(instanceId) != 0) {
        for (int s = 0; s < kPadSlots; ++s) {
            if (slotIds[s] != instanceId) continue;
            slotIds[s] = -1;
            slots[s].empty();
        }
    }
    TestApp::controllerRemoved(instanceId);
}

void ControllerApp::frame() {
    SDL_Event event;
    while (events.poll(&event) != 0) processEvent(event);
    checkEarlyExit();

    if (stress) {
        drawStressBackground();
    } else {
        SDL_SetRenderDrawColor(renderer, 32, 32, 32, 255);
        SDL_RenderClear(renderer);
        text.blitter->flush();
    }
    drawPanel();
    // Flushes the panel through the writer of the current mode.
    writer().blitter->flush();
    if (stress) {
        // glFinish waits until the GL work is done before the next frame starts.
        events.present(window);
        glFinish();
    } else {
        events.present(renderer);
    }
}

void ControllerApp::drawStressBackground() {
    // 32/255 gives the same dark grey that plain mode clears to.
    glClearColor(32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1.0f);
    checkGl(__LINE__, kControllerGlSource);
    glClear(GL_COLOR_BUFFER_BIT);
    checkGl(__LINE__, kControllerGlSource);
    stress->drawTriangles();
    TextWriter& load = stress->text;
    // The load's cursor is reset each frame so that its noise text starts at the top left.
    load.cursorX = 0;
    load.cursorY = 0;
    load.blitter->setColor(kPanelWhite);
    stress->drawNoise();
    load.blitter->flush();
    stress->update(events.nowMicroseconds());
    // The veil is drawn after the load and before the panel, so it darkens only the load.
    drawOverlay();
}

// Blends with the function the text flush left: source alpha over one minus source alpha.
void ControllerApp::drawOverlay() {
    overlay.beginDraw();
    glDisable(GL_CULL_FACE);
    checkGl(__LINE__, kControllerGlSource);
    glEnable(GL_BLEND);
    checkGl(__LINE__, kControllerGlSource);
    const GLint vertexLocation = overlay.attributes[0];
    // A negative location means the attribute was not found, and then no vertex pointer is set.
    if (vertexLocation >= 0) {
        glVertexAttribPointer(GLuint(vertexLocation), 2, GL_FLOAT, GL_FALSE, 0, kOverlayStrip);
        checkGl(__LINE__, kControllerGlSource);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    checkGl(__LINE__, kControllerGlSource);
    glDisable(GL_CULL_FACE);
    checkGl(__LINE__, kControllerGlSource);
    glDisable(GL_BLEND);
    checkGl(__LINE__, kControllerGlSource);
    overlay.endDraw();
}

void ControllerApp::drawPanel() {
    TextWriter& out = writer();
    // The width and height of a space glyph set the column spacing and the line height.
    const Glyph& space = out.glyph(' ');
    out.cursorX = 0;
    out.cursorY = 0;
    out.blitter->setColor(kPanelWhite);
    out.print("%s\n\nTo Quit : Press Select+Start multiple times\n", name());
    for (int s = 0; s < kPadSlots; ++s) {
        PadSlot& slot = slots[s];
        const bool shown = slot.controller != nullptr;
        const int32_t x = kColumnWidth * space.w * s;
        // A slot's title is green while a pad is shown in it.
        out.blitter->setColor(shown ? kPanelGreen : kPanelWhite);
        out.cursorX = x;
        out.cursorY = kColumnTop * space.h;
        out.print("Controller %d ", s);
        out.blitter->setColor(kPanelWhite);
        // An empty slot shows only its title.
        if (!shown) continue;
        out.print("[%s]", slot.layout->name);
        // Counting happens here during drawing, once per frame, and only for shown slots.
        slot.updateCounters();
        for (int k = 0; k < slot.layout->entryCount; ++k) {
            out.cursorX = x;
            out.cursorY = (k + kEntryTop) * space.h;
            // "%-10s" pads each label to ten characters, for example "a          0".
            out.print("%-10s %d", slot.layout->entry(k).label, slot.counters[k]);
        }
    }
}

} // namespace zund::diag
