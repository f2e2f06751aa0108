#pragma once
// The full-screen window of a factory program: SDL started (video, game controllers, events), a window
// filling the desktop, an accelerated renderer with vertical sync, and text in the built-in font. A program
// that restarts SDL opens and closes one after the other; every SDL start and stop is told to the event
// source, so scripted pads come back as they do on the console.
#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "diagnostics/text/FontBlitterSDL.h"
#include "diagnostics/text/TextWriter.h"

namespace zund::platform {
class EventSource;
}

namespace zund::factory {

// Texture colour modulation of the text, and the screens' background.
inline constexpr uint8_t kWhite[3] = {0xFF, 0xFF, 0xFF};
inline constexpr uint8_t kGreen[3] = {0x80, 0xFF, 0x00};
inline constexpr uint8_t kRed[3] = {0xFF, 0x00, 0x00};
inline constexpr uint8_t kBackground[3] = {32, 32, 32};
// Where the screens' text may go; glyphs starting outside are skipped.
inline constexpr int32_t kTextAreaWidth = 1280;
inline constexpr int32_t kTextAreaHeight = 720;

struct WindowRequest {
    const char* title;
    int width;   // before it fills the desktop; 0 x 0 takes the desktop's size
    int height;
    std::FILE* errors;             // where set-up failures go
    const char* initFailedFormat;  // the SDL_Init failure, with SDL's error text for %s
};

inline void setTextColour(diag::TextWriter& text, const uint8_t* rgb) { text.blitter->setColor(rgb); }

class FactoryWindow {
public:
    explicit FactoryWindow(platform::EventSource& events);
    ~FactoryWindow();
    FactoryWindow(const FactoryWindow&) = delete;
    FactoryWindow& operator=(const FactoryWindow&) = delete;

    // SDL, the window and the renderer. False after the failure line ("error: failed creating window -
    // ..." or "... renderer - ..."); close() undoes what was done.
    bool open(const WindowRequest& request);
    // The font texture and the writer over the text area.
    bool openText();
    // Texture, renderer, window, then SDL itself; nothing when not open.
    void close();

    // Cleared to the background; the cursor at (leftMargin, 0), white.
    void beginScreen(int32_t leftMargin);
    // The queued text drawn, then the frame shown.
    void present();

    diag::TextWriter& text() { return *text_; }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }

private:
    platform::EventSource& events_;
    bool sdlStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<diag::FontBlitterSDL> blitter_;
    std::unique_ptr<diag::TextWriter> text_;
};

} // namespace zund::factory
