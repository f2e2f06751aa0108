#include "diagnostics/lagprobe/InputLagApp.h"

#include <GLES2/gl2.h>

#include "diagnostics/include/test-gl/CheckGl.h"
#include "platform/events/EventSource.h"

namespace zund::diag {
namespace {

constexpr const char* kInputLagGlSource = "inputlag";
constexpr const char* kInputLagTitle = "ZUND - Input lag test";

// The middle half of the screen in each direction, as a strip; white at every corner.
const GLfloat vertices[] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f};
const GLfloat colors[] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

constexpr uint8_t kInputLagWhite[3] = {255, 255, 255};
// The LEDs go dark at the start of the frame whose counter passes this.
constexpr int32_t kLitFrames = 30;

} // namespace

InputLagApp::InputLagApp(platform::EventSource& eventSource, platform::FramebufferDevice& framebuffer,
                         BoardLeds& boardLeds)
    : TestApp(eventSource, framebuffer), text(&blitter), stats(eventSource.nowMicroseconds()), leds(boardLeds) {}

// The GL objects go while their context is current, then the context. The LEDs keep their state.
InputLagApp::~InputLagApp() {
    blitter.release();
    color.release();
    if (glContext != nullptr) SDL_GL_DeleteContext(glContext);
}

bool InputLagApp::setUp() {
    if (!init(kInputLagTitle, true)) return false;
    glContext = takeGlContext();
    if (!color.build(kColorVertexShader, kColorFragmentShader, 2, kColorAttributes, 0, nullptr)) return false;
    blitter.setScreenSize(width, height);
    if (!blitter.buildProgram()) return false;
    return text.setup(renderer, width, height);
}

void InputLagApp::frame() {
    SDL_Event event;
    while (events.poll(&event) != 0) {
        processEvent(event);
        applyInputRules(event);
    }
    checkEarlyExit();

    // LED 0 marks the press before anything of its frame is drawn.
    if (pressed) {
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        checkGl(__LINE__, kInputLagGlSource);
        SwitchLED(0, true);
    } else {
        if (ledCounter > kLitFrames) {
            SwitchLED(0, false);
            SwitchLED(1, false);
            ledCounter = -1;
        }
        glClearColor(32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1.0f);
        checkGl(__LINE__, kInputLagGlSource);
    }
    glClear(GL_COLOR_BUFFER_BIT);
    checkGl(__LINE__, kInputLagGlSource);
    stats.stamp(events.nowMicroseconds());

    text.cursorX = 0;
    text.cursorY = 0;
    text.blitter->setColor(kInputLagWhite);
    text.print("%s", name());
    text.print("\n\n");
    stats.text(text);
    text.print("Push the button\n");
    stats.closeFrame();

    if (pressed) renderScene();
    text.blitter->flush();
    events.present(window);
    // LED 1 marks the frame finished by the GPU and handed to the display.
    glFinish();
    if (pressed) {
        SwitchLED(1, true);
        pressed = false;
        ledCounter = 1;
    } else if (ledCounter >= 0) {
        ++ledCounter;
    }
}

void InputLagApp::renderScene() {
    color.beginDraw();
    glViewport(0, 0, width, height);
    checkGl(__LINE__, kInputLagGlSource);
    const GLint vertexLocation = color.attributes[0];
    const GLint colorLocation = color.attributes[1];
    if (vertexLocation >= 0) {
        glVertexAttribPointer(GLuint(vertexLocation), 2, GL_FLOAT, GL_FALSE, 0, vertices);
        checkGl(__LINE__, kInputLagGlSource);
    }
    if (colorLocation >= 0) {
        glVertexAttribPointer(GLuint(colorLocation), 3, GL_FLOAT, GL_FALSE, 0, colors);
        checkGl(__LINE__, kInputLagGlSource);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    checkGl(__LINE__, kInputLagGlSource);
    color.endDraw();
}

// After the framework's share: the program itself never reports FAILURE.
void InputLagApp::applyInputRules(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        if (event.key.keysym.sym == SDLK_SPACE) pressed = true;
        if (event.key.keysym.sym == SDLK_RETURN) reportResult(true);
    } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_A) pressed = true;
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_B) reportResult(true);
    }
}

} // namespace zund::diag
