#pragma once
// A window for in-process tests of the blitters and GL programs: SDL's video started headless, a window
// of the asked size with an SDL renderer, or with a GLES2 context made current, and its pixels read back.
#include <SDL.h>
#include <cstdint>
#include <string>
#include <vector>

namespace zund::diag::testing {

enum class WindowKind : uint8_t { renderer, gl };

class HeadlessWindow {
public:
    HeadlessWindow(WindowKind kind, int width, int height);
    ~HeadlessWindow();
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    // Empty when the window, its renderer or its context is ready.
    const std::string& error() const { return error_; }
    void makeCurrent();
    // The frame as drawn so far, top row first, three bytes a pixel.
    std::vector<uint8_t> readPixels();

    const WindowKind kind;
    const int width;
    const int height;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_GLContext context = nullptr;

private:
    bool started_ = false;
    std::string error_;
};

} // namespace zund::diag::testing
