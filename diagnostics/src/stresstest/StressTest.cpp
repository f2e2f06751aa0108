/*
 * Runs a graphics stress load beside a forked CPU load program. The constructor fills fixed vertex
 * buffers. With a GL context current, setUp builds the stress shader program and the text blitter,
 * and startLoadChild may fork the load. Each frame the owner calls drawTriangles, drawNoise and
 * update, in its own order. update feeds the frame statistics and, once they are stabilized, lets
 * adapt change triangleCount, the count that both draw methods use. Teardown stops the child
 * before releasing the GL objects and deleting the context.
 */
#include "diagnostics/src/stresstest/StressTest.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/concurrency/ReapChild.h"
#include "diagnostics/include/test-gl/CheckGl.h"
#include "platform/paths/DevicePath.h"

namespace zund::diag {
namespace {

// Passed to checkGl so that GL errors raised here name this source.
constexpr const char* kStressGlSource = "stresstest";

// The colour program's vertex stage with a square root spent on every vertex (a shift of at most about
// 0.0014 of the screen); its fragment stage and attributes are the colour program's.
const char* const kStressVertexShader = R"(
attribute vec2 a_vertex;
attribute vec3 a_color;
varying vec4 v_color;
varying vec2 v_vertex;
void main() {
    v_vertex = vec2(a_vertex.x + sqrt(a_vertex.y + 1.0) / 1000.0, a_vertex.y);
    gl_Position = vec4(v_vertex, 0.0, 1.0);
    v_color = vec4(a_color, 1.0);
}
)";

// adapt treats a frame longer than this as slow; exactly 20,000 microseconds still counts as fast.
constexpr uint64_t kFastFrameMicroseconds = 20'000;
constexpr uint32_t kMaxStep = 50;
// After a slow frame, adapt waits for more than this many fast frames before the first raise, and
// halves the wait after each raise.
constexpr uint32_t kPatienceAfterSlowFrame = 100;
// The increment passed to nice() in the child before execve.
constexpr int kLoadNice = 10;
constexpr int kNoiseColumns = 96;
constexpr int kNoiseRows = 26;
// With a space glyph of 11 by 21 pixels, the columns 0 to 95 give x from 55 to 1100, and the rows
// 0 to 25 give y from 105 to 630.
constexpr int kNoiseMargin = 5;  // in space glyphs, from the left and the top
// The minus one leaves out the literal's terminating NUL, so c % count never picks it.
constexpr int kNoiseCharacterCount = int(sizeof kNoiseCharacters) - 1;
// Scales a rand() value below 2^31 into [0, 1).
constexpr float kRandScale = 0x1p-31f;
// Red, green and blue for the three corners of each triangle.
constexpr float kCornerColors[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

} // namespace

StressTest::StressTest(int64_t startMicroseconds)
    : text(&blitter), stats(startMicroseconds), positions(new float[kStressMaxTriangles * 3 * 2]),
      colors(new float[kStressMaxTriangles * 3 * 3]) {
    // Every triangle has the same corner colours: written once.
    for (uint32_t triangle = 0; triangle < kStressMaxTriangles; ++triangle)
        std::copy(kCornerColors, kCornerColors + 9, &colors[triangle * 9]);
}

// The child goes first; the GL objects go while their context is current, then the context.
StressTest::~StressTest() {
    stopLoadChild();
    blitter.release();
    stressProgram.release();
    if (glContext != nullptr) SDL_GL_DeleteContext(glContext);
    glContext = nullptr;
}

bool StressTest::setUp(int32_t displayWidth, int32_t displayHeight) {
    if (!stressProgram.build(kStressVertexShader, kColorFragmentShader, 2, kColorAttributes, 0, nullptr))
        return false;
    blitter.setScreenSize(displayWidth, displayHeight);
    if (!blitter.buildProgram()) return false;
    return text.setup(nullptr, displayWidth, displayHeight);
}

void StressTest::startLoadChild() {
    const std::string path = platform::devicePath(kCpuLoadProgram);
    struct stat info;
    // Only existence is checked: a file that cannot be executed still forks, and that child exits
    // with status 1.
    if (stat(path.c_str(), &info) != 0) return;
    // The argument and environment arrays are built before the fork, so the child only calls nice,
    // execve and _exit.
    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    char* const environment[] = {nullptr};
    const pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        // Only async-signal-safe calls here: the parent has other threads (the GL driver's).
        [[maybe_unused]] const int niceness = nice(kLoadNice);
        execve(arguments[0], arguments, environment);
        // Reached only when execve fails; _exit skips the atexit work of the copied parent.
        _exit(1);
    }
    // Set only in the parent; 0 means there is no child to stop.
    loadChild = child;
}

// SIGQUIT, then a bounded wait: a load that ignores the signal is killed rather than hanging the test
// program for good.
void StressTest::stopLoadChild() {
    if (loadChild == 0) return;
    kill(loadChild, SIGQUIT);
    // reapChildWithin waits at most quitWait for the child to end after SIGQUIT.
    if (!reapChildWithin(loadChild, quitWait)) {
        std::fprintf(stderr, "error: cpu load %d did not stop on SIGQUIT within %lld ms, killing it\n",
                     int(loadChild), static_cast<long long>(quitWait.count()));
        kill(loadChild, SIGKILL);
        // The wait is retried on EINTR so the killed child is reaped and leaves no zombie.
        while (waitpid(loadChild, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // Cleared so that a second call does nothing.
    loadChild = 0;
}

void StressTest::drawTriangles() {
    stressProgram.beginDraw();
    const uint32_t count = triangleCount;
    float* p = positions.get();
    for (uint32_t triangle = 0; triangle < count; ++triangle) {
        const int a = std::rand();
        const int b = std::rand();
        const int c = std::rand();
        // One rounding for the multiply-add keeps x in [-0.7, 0.7): a = 2^30 gives 0.5 × 1.4 - 0.7
        // = 0.
        const float x = std::fma(float(a) * kRandScale, 1.4f, -0.7f);
        const float y = std::fma(float(b) * kRandScale, 1.4f, -0.7f);
        // The half size is below 0.2, so no corner lies beyond 0.9 of the centre.
        const float half = float(c) * kRandScale * 0.4f / 2.0f;
        const float corners[6] = {x, y + half, x - half, y - half, x + half, y - half};
        p = std::copy(corners, corners + 6, p);
    }
    const GLint vertexLocation = stressProgram.attributes[0];
    const GLint colorLocation = stressProgram.attributes[1];
    // A location below 0 means the attribute was not found, so its pointer is not set.
    if (vertexLocation >= 0) {
        glVertexAttribPointer(GLuint(vertexLocation), 2, GL_FLOAT, GL_FALSE, 0, positions.get());
        checkGl(__LINE__, kStressGlSource);
    }
    if (colorLocation >= 0) {
        glVertexAttribPointer(GLuint(colorLocation), 3, GL_FLOAT, GL_FALSE, 0, colors.get());
        checkGl(__LINE__, kStressGlSource);
    }
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(count * 3));
    checkGl(__LINE__, kStressGlSource);
    stressProgram.endDraw();
}

void StressTest::drawNoise() {
    const Glyph& space = text.glyph(' ');
    // Uses triangleCount, so the glyph count adapts along with the triangles; each glyph takes
    // three rand() calls.
    for (uint32_t glyph = 0; glyph < triangleCount; ++glyph) {
        const int a = std::rand();
        const int b = std::rand();
        const int c = std::rand();
        text.cursorX = (a % kNoiseColumns + kNoiseMargin) * space.w;
        text.cursorY = (b % kNoiseRows + kNoiseMargin) * space.h;
        text.print("%c", kNoiseCharacters[c % kNoiseCharacterCount]);
    }
}

void StressTest::update(int64_t nowMicroseconds) {
    stats.stamp(nowMicroseconds);
    if (stats.stabilized) adapt(stats.frameTime);
    stats.closeFrame();
    // Only the pid is checked, so a child that has already exited still counts as active until
    // teardown reaps it.
    loadActive = loadChild > 1;
}

void StressTest::adapt(uint64_t frameTime) {
    if (frameTime > kFastFrameMicroseconds) {
        uint32_t drop = step;
        // A step at or above the count would empty it, so the drop becomes 1, or 0 at count 1; the
        // count stays at least 1.
        if (drop >= triangleCount) drop = triangleCount == 1 ? 0 : 1;
        fastRun = 0;
        patience = kPatienceAfterSlowFrame;
        triangleCount -= drop;
        // With the closing decrement the step ends at drop + 1: count 1000 with step 7 goes to 993
        // with step 8.
        step = drop + 2;
    } else if (++fastRun > patience) {
        patience /= 2;
        fastRun = 0;
        // Each raise also halves patience, so later raises come sooner.
        triangleCount += step;
        step += 2;
    }
    triangleCount = std::min(triangleCount, kStressMaxTriangles);
    // A fast frame that does not raise still lowers the step by 1, down to 1: step 50 becomes 49.
    if (step > 1) --step;
    step = std::min(step, kMaxStep);
}

} // namespace zund::diag
