/*
 * open starts SDL, tells the event source, then creates the window and the renderer. openText
 * builds the font blitter and the text writer on that renderer. Each frame calls beginScreen,
 * writes text, then calls present. close tears down in reverse order; its null checks and the
 * started flag make it harmless to call again, as the destructor does.
 */
#include "factory/common/FactoryWindow.h"

#include "platform/events/EventSource.h"

namespace zund::factory {

FactoryWindow::FactoryWindow(platform::EventSource& events) : events_(events) {}

FactoryWindow::~FactoryWindow() { close(); }

bool FactoryWindow::open(const WindowRequest& request) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(request.errors, request.initFailedFormat, SDL_GetError());
        return false;
    }
    // Set before the window is created, so close() after a failed window or renderer still stops
    // SDL.
    sdlStarted_ = true;
    events_.afterSdlInit();
    window_ = SDL_CreateWindow(request.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, request.width,
                               request.height, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_SHOWN);
    if (window_ == nullptr) {
        std::fprintf(request.errors, "error: failed creating window - %s\n", SDL_GetError());
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) {
        std::fprintf(request.errors, "error: failed creating renderer - %s\n", SDL_GetError());
        return false;
    }
    return true;
}

bool FactoryWindow::openText() {
    blitter_ = std::make_unique<diag::FontBlitterSDL>();
    text_ = std::make_unique<diag::TextWriter>(blitter_.get());
    // The renderer must come from a successful open(); the text area is fixed at 1280 x 720
    // whatever the window's size.
    return text_->setup(renderer_, kTextAreaWidth, kTextAreaHeight);
}

void FactoryWindow::close() {
    // The font texture goes before the renderer that owns it.
    text_.reset();
    blitter_.reset();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // The flag is cleared before SDL_Quit, so a second close(), from the destructor, stops nothing
    // twice.
    if (!sdlStarted_) return;
    sdlStarted_ = false;
    events_.beforeSdlQuit();
    SDL_Quit();
}

void FactoryWindow::beginScreen(int32_t leftMargin) {
    SDL_SetRenderDrawColor(renderer_, kBackground[0], kBackground[1], kBackground[2], 255);
    SDL_RenderClear(renderer_);
    // Both the margin and the cursor are reset, so each screen's text starts at the top-left of
    // the margin.
    text_->leftMargin = leftMargin;
    text_->cursorX = leftMargin;
    text_->cursorY = 0;
    setTextColour(*text_, kWhite);
}

void FactoryWindow::present() {
    // Queued glyphs must be drawn before the frame is shown, or this frame's text would be
    // missing.
    text_->blitter->flush();
    events_.present(renderer_);
}

} // namespace zund::factory
