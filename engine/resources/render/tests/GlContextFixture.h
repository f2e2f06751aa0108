/*
 * Gives each GL test a hidden window with a current GLES2 context, the default allocator installed
 * as the global one, and a fresh temporary folder holding a copy of the shader sources; TearDown
 * undoes all three.
 */
#pragma once

#include "base/Allocator.h"
#include "platform/gl/GlesContext.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A hidden 64 x 64 window with a current GLES2 context.
struct GlWindow {
    // Empty text on success, else SDL's reason.
    std::string open() {
        if (!platform::gl::StartVideoForGles2()) {
            return SDL_GetError();
        }
        videoStarted = true;
        window = SDL_CreateWindow("render test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
        // A null window skips context creation, and either failure returns SDL's error text; close
        // still frees whatever was made.
        return context != nullptr ? std::string() : std::string(SDL_GetError());
    }
    // Frees only what open made, then resets the members, so a second close does nothing.
    void close() {
        if (context != nullptr) {
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        if (videoStarted) {
            platform::gl::StopVideo();
        }
        *this = GlWindow{};
    }

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoStarted = false;
};

// A GL window, the global allocator and a temporary folder holding a copy of the engine's shader sources.
class GlContextFixture : public ::testing::Test {
protected:
    void SetUp() override {
        zund::g_globalAllocator = zund::g_defaultAllocator;
        const std::string failure = gl_.open();
        ASSERT_TRUE(failure.empty()) << failure;
        // mkdtemp replaces the six X characters in place, so the array itself becomes the folder
        // path.
        char pattern[] = "/tmp/dwen_render_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        temporary_ = pattern;
        const auto shaders = std::filesystem::absolute(TEST_SOURCE_ROOT "/engine/resources/render/shaders");
        std::filesystem::copy(shaders, temporary_ + "/shaders");
    }

    void TearDown() override {
        gl_.close();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing in TearDown.
        std::filesystem::remove_all(temporary_, ignored);
        zund::g_globalAllocator = nullptr;
    }

    std::string shaderPath(const char* name) const { return temporary_ + "/shaders/" + name; }

    GlWindow gl_;
    std::string temporary_;
};
