/*
 * A GL test program that asks the operator whether a colored triangle shows on screen. setUp runs
 * the framework's init with GL, takes the context, builds the triangle's shader program and the
 * text blitter, then sets up the text writer. Each frame handles events (the framework's first,
 * then the answer keys), checks the early exit, clears the screen, lays out the text with the
 * frame statistics and the Yes/No choice, and draws the triangle. It then flushes the text over
 * the triangle and presents through the event source. The destructor releases the GL objects
 * before it deletes the context they belong to.
 */
#include "diagnostics/gfxprobe/GraphicsApp.h"

#include <GLES2/gl2.h>

#include "diagnostics/include/test-gl/CheckGl.h"
#include "platform/events/EventSource.h"

namespace zund::diag {
namespace {

constexpr const char* kGraphicsGlSource = "graphics";
constexpr const char* kGraphicsTitle = "ZUND - Graphics test";

// Three vertices as x, y pairs in clip space; one red, green and blue triple per vertex, which GL
// blends across the triangle.
const GLfloat kTriangleVertices[] = {0.0f, 0.5f, 0.5f, -0.5f, -0.5f, -0.5f};
const GLfloat kTriangleColors[] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

constexpr uint8_t kGraphicsWhite[3] = {255, 255, 255};
constexpr uint8_t kGraphicsGreen[3] = {128, 255, 0};

} // namespace

// The frame statistics start on the event source's clock, so they follow the script's virtual time
// under tests.
GraphicsApp::GraphicsApp(platform::EventSource& eventSource, platform::FramebufferDevice& framebuffer)
    : TestApp(eventSource, framebuffer), text(&blitter), stats(eventSource.nowMicroseconds()) {}

// The GL objects go while their context is current, then the context.
GraphicsApp::~GraphicsApp() {
    blitter.release();
    triangle.release();
    if (glContext != nullptr) SDL_GL_DeleteContext(glContext);
}

bool GraphicsApp::setUp() {
    if (!init(kGraphicsTitle, true)) return false;
    // From here on this class owns the context and deletes it in its destructor, after the blitter
    // and triangle release their GL objects.
    glContext = takeGlContext();
    if (!triangle.build(kColorVertexShader, kColorFragmentShader, 2, kColorAttributes, 0, nullptr)) return false;
    // The blitter gets the screen size before its program is built.
    blitter.setScreenSize(width, height);
    if (!blitter.buildProgram()) return false;
    return text.setup(renderer, width, height);
}

void GraphicsApp::frame() {
    SDL_Event event;
    while (events.poll(&event) != 0) {
        processEvent(event);
        applyInputRules(event);
    }
    checkEarlyExit();

    // A dark grey background (32 of 255 per channel); checkGl after each GL call tags any error
    // with the line and the program's source name.
    glClearColor(32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1.0f);
    checkGl(__LINE__, kGraphicsGlSource);
    glClear(GL_COLOR_BUFFER_BIT);
    checkGl(__LINE__, kGraphicsGlSource);
    // Stamped before the text is laid out, so this frame's figures are the ones printed.
    stats.stamp(events.nowMicroseconds());

    text.cursorX = 0;
    text.cursorY = 0;
    text.blitter->setColor(kGraphicsWhite);
    text.print("%s", name());
    text.print("\n\n");
    stats.text(text);
    text.print("Do you see a colored triangle on screen ?\n");
    // The two calls take opposite flags, so exactly one line carries the arrow: answer true marks
    // "Yes".
    printAnswerLine(answer, "Yes");
    printAnswerLine(!answer, "No");
    // Closed after the text, so the value printed this frame stays as it was until the next stamp.
    stats.closeFrame();

    renderScene();
    text.blitter->flush();  // the text lies over the triangle
    events.present(window);
}

// "-> " before the chosen answer, drawn in white; the other answer is indented by the same width.
void GraphicsApp::printAnswerLine(bool chosen, const char* label) {
    text.blitter->setColor(kGraphicsWhite);
    if (chosen) {
        text.print("-> ");
    } else {
        // Skips the advance widths of '-', '>' and ' ', so the unchosen label lines up with the
        // chosen one.
        text.cursorX += text.glyph('-').w + text.glyph('>').w + text.glyph(' ').w;
    }
    text.blitter->setColor(chosen ? kGraphicsGreen : kGraphicsWhite);
    text.print("%s\n", label);
}

void GraphicsApp::renderScene() {
    triangle.beginDraw();
    // The triangle's clip coordinates map onto the whole width × height window.
    glViewport(0, 0, width, height);
    checkGl(__LINE__, kGraphicsGlSource);
    const GLint vertexLocation = triangle.attributes[0];
    const GLint colorLocation = triangle.attributes[1];
    // A negative location means the shader program has no such attribute, so no array is given for
    // it.
    if (vertexLocation >= 0) {
        glVertexAttribPointer(GLuint(vertexLocation), 2, GL_FLOAT, GL_FALSE, 0, kTriangleVertices);
        checkGl(__LINE__, kGraphicsGlSource);
    }
    if (colorLocation >= 0) {
        glVertexAttribPointer(GLuint(colorLocation), 3, GL_FLOAT, GL_FALSE, 0, kTriangleColors);
        checkGl(__LINE__, kGraphicsGlSource);
    }
    // Draws the three vertices from the client-side arrays set just above.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    checkGl(__LINE__, kGraphicsGlSource);
    triangle.endDraw();
}

// Runs after processEvent for the same event. Up/Down or the D-pad move the choice, and Return,
// Space or A report it: Down then A reports FAILURE.
void GraphicsApp::applyInputRules(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        switch (event.key.keysym.sym) {
        case SDLK_UP:
            answer = true;
            break;
        case SDLK_DOWN:
            answer = false;
            break;
        case SDLK_RETURN:
        case SDLK_SPACE:
            reportResult(answer);
            break;
        default:
            break;
        }
    } else if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            answer = true;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            answer = false;
            break;
        case SDL_CONTROLLER_BUTTON_A:
            reportResult(answer);
            break;
        default:
            break;
        }
    }
}

} // namespace zund::diag
