#pragma once

#include "base/Allocator.h"
#include "platform/gl/GlesContext.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A 64 x 64 window with a current GLES2 context, the global allocator and a temporary folder holding a copy
// of the engine's shader sources.
class GlContextFixture : public ::testing::Test {
protected:
    void SetUp() override {
        zund::g_globalAllocator = zund::g_defaultAllocator;
        ASSERT_TRUE(platform::gl::StartVideoForGles2()) << SDL_GetError();
        window_ = SDL_CreateWindow("render test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(context_, nullptr) << SDL_GetError();
        char pattern[] = "/tmp/dwen_render_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        temporary_ = pattern;
        const auto shaders = std::filesystem::path(__FILE__).parent_path().parent_path() / "shaders";
        std::filesystem::copy(shaders, temporary_ + "/shaders");
    }

    void TearDown() override {
        if (context_ != nullptr) {
            SDL_GL_DeleteContext(context_);
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        platform::gl::StopVideo();
        std::error_code ignored;
        std::filesystem::remove_all(temporary_, ignored);
        zund::g_globalAllocator = nullptr;
    }

    std::string shaderPath(const char* name) const { return temporary_ + "/shaders/" + name; }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string temporary_;
};
