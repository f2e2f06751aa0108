/*
 * Exposes the running application to Lua as the Application class. Every function is a closure
 * whose only upvalue is a light-userdata pointer taken from s_currentApplication when the
 * functions are registered. Each entry point recovers that pointer through application(), and the
 * exit-handler trio also requires it to be a FrameworkApplication. Screen capture reads one
 * screen's pixels from GL, flips them to top-row-first, turns them into a BMP with encodeBmp and
 * writes that with the zund file API. The eventfd functions only touch descriptors that isEventFd
 * recognises through /proc.
 */
#include "engine/lua/ApplicationBindings.h"

#include "base/Allocator.h"
#include "base/io/File.h"
#include "engine/app/FrameworkApplication.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/ScriptApi.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Bytes before the pixels: the 14-byte file header plus the 40-byte info header.
constexpr std::uint32_t kBmpHeaderSize = 54;

// Reads the upvalue set by setClosures. A null pointer raises a Lua error through luaL_error,
// which does not return.
dwen::Application& application(lua_State* state) {
    auto* object = static_cast<dwen::Application*>(dwen::lua::getUpvalueUserdata(state));
    if (object == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    return *object;
}

// The exit handler lives in the framework application; any other application has none to set.
dwen::FrameworkApplication& frameworkApplication(lua_State* state) {
    auto* object = dynamic_cast<dwen::FrameworkApplication*>(&application(state));
    if (object == nullptr) {
        luaL_error(state, "Lua object pointer is NULL!");
    }
    return *object;
}

// Writes the low `bytes` bytes of value, least significant first. For 54 with 4 bytes that gives
// 36 00 00 00 in hex.
void putLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Owns one allocator block of the given size. Sizes above UINT32_MAX leave data null instead of
// truncating, and captureScreen reports that as out of memory. Copying is deleted so only one
// owner frees the block.
struct AllocatedBlock {
    explicit AllocatedBlock(std::uint64_t size)
        : data(size <= UINT32_MAX ? static_cast<std::uint8_t*>(zund::GlobalOrDefaultAllocator()->Allocate(
                                        static_cast<std::uint32_t>(size), 16, 0))
                                  : nullptr) {}
    ~AllocatedBlock() {
        if (data != nullptr) {
            zund::GlobalOrDefaultAllocator()->Free(data);
        }
    }
    AllocatedBlock(const AllocatedBlock&) = delete;
    AllocatedBlock& operator=(const AllocatedBlock&) = delete;
    std::uint8_t* data;
};

// The screen's picture as a BMP file; the result code of the open or the write.
zund::Result captureScreen(const dwen::gfx::Screen& screen, const char* path) {
    const std::int32_t width = screen.width;
    const std::int32_t height = screen.height;
    // A zero or negative size is refused before any allocation is sized from it.
    if (width <= 0 || height <= 0) {
        return zund::kResultInvalidArgument;
    }
    // Four bytes per RGBA pixel, computed in 64 bits: 1920 x 1080 gives 8294400 bytes.
    AllocatedBlock pixels(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4);
    if (pixels.data == nullptr) {
        return zund::kResultOutOfMemory;
    }
    // Stays 0 when the window id finds no window.
    int windowHeight = 0;
    if (SDL_Window* window = SDL_GetWindowFromID(screen.windowId)) {
        SDL_GetWindowSize(window, nullptr, &windowHeight);
    }
    // Alignment 1 makes GL pack rows with no padding, matching the width * 4 stride used below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL measures y from the bottom of the window, while the formula treats screen.y as measured
    // from the top. For a 720-pixel window and a screen at y 100 with height 200, the read starts
    // at 720 - 100 - 200 = 420.
    glReadPixels(screen.x, windowHeight - screen.y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data);
    // GL gives the bottom row first; the encoder takes the top row first.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> swap(rowBytes);
    // Swaps row i with row height - 1 - i; for an odd height the middle row stays in place.
    for (std::int32_t row = 0; row < height / 2; ++row) {
        std::uint8_t* top = pixels.data + row * rowBytes;
        std::uint8_t* bottom = pixels.data + (height - 1 - row) * rowBytes;
        std::memcpy(swap.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, swap.data(), rowBytes);
    }
    // encodeBmp returns an empty vector when the size is too large, and that is reported here as
    // out of memory.
    const std::vector<std::uint8_t> image = dwen::lua::encodeBmp(pixels.data, width, height);
    if (image.empty()) {
        return zund::kResultOutOfMemory;
    }

    zund::io::File file;
    zund::Result result = file.Open(path, zund::io::kFileAccessWrite, zund::io::kCreateOrTruncate);
    if (zund::IsFailure(result)) {
        return result;
    }
    std::uint32_t written = 0;
    result = file.Write(image.data(), static_cast<std::uint32_t>(image.size()), &written);
    // A short write that returned a success code still counts as a failure.
    if (zund::IsSuccess(result) && written != image.size()) {
        result = zund::kResultIoError;
    }
    const zund::Result closed = file.Close();
    // A file that could not be closed may not hold the picture.
    return zund::IsFailure(result) ? result : (zund::IsFailure(closed) ? closed : zund::kResultSuccess);
}

} // namespace

namespace dwen::lua {

// Row bytes are 3 * width rounded up to a multiple of 4, which works out to width % 4 extra bytes:
// width 5 gives 15 + 1 = 16, width 6 gives 18 + 2 = 20. The total plus 54 header bytes must fit
// the header's 32-bit size field, otherwise the result is empty.
std::vector<std::uint8_t> encodeBmp(const std::uint8_t* rgba, std::int32_t width, std::int32_t height) {
    const std::uint64_t pad = static_cast<std::uint64_t>(width) % 4;
    const std::uint64_t rowBytes = 3 * static_cast<std::uint64_t>(width) + pad;
    const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint64_t>(height);
    if (width <= 0 || height <= 0 || pixelBytes > UINT32_MAX - kBmpHeaderSize) {
        return {};
    }
    // Zero-filled, so the fields not written below, such as compression and colour counts, and
    // every row's padding stay 0.
    std::vector<std::uint8_t> image(kBmpHeaderSize + pixelBytes, 0);
    std::uint8_t* header = image.data();
    // The file header, then info-header fields at their standard offsets: file size, pixel offset,
    // header size 40, width, positive height for bottom-up rows, 1 plane, 24 bits per pixel, image
    // size and the two resolution fields.
    header[0] = 'B';
    header[1] = 'M';
    putLittleEndian(header + 2, static_cast<std::uint32_t>(image.size()), 4);
    putLittleEndian(header + 10, kBmpHeaderSize, 4);
    putLittleEndian(header + 14, 40, 4);
    putLittleEndian(header + 18, static_cast<std::uint32_t>(width), 4);
    putLittleEndian(header + 22, static_cast<std::uint32_t>(height), 4);
    putLittleEndian(header + 26, 1, 2);
    putLittleEndian(header + 28, 24, 2);
    putLittleEndian(header + 34, static_cast<std::uint32_t>(pixelBytes), 4);
    putLittleEndian(header + 38, 2834, 4);
    putLittleEndian(header + 42, 2834, 4);
    std::uint8_t* out = image.data() + kBmpHeaderSize;
    // Input rows are read from last to first, turning top-first input into the bottom-up order of
    // the file. Each RGBA pixel is written as B, G, R with alpha dropped.
    for (std::int32_t row = height - 1; row >= 0; --row) {
        const std::uint8_t* in = rgba + static_cast<std::size_t>(row) * static_cast<std::size_t>(width) * 4;
        for (std::int32_t column = 0; column < width; ++column, in += 4) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
        }
        // Skips the padding bytes, which are already zero.
        out += pad;
    }
    return image;
}

// readlink on /proc/self/fd/N yields the descriptor's target with no terminating NUL, and an
// eventfd shows as the 20-character anon_inode:[eventfd]. A failed readlink returns -1, and any
// length other than 20 fails before the memcmp.
bool isEventFd(int descriptor) {
    if (descriptor < 0) {
        return false;
    }
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    char target[64];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    constexpr char kEventFd[] = "anon_inode:[eventfd]";
    return length == static_cast<ssize_t>(sizeof kEventFd - 1) && std::memcmp(target, kEventFd, length) == 0;
}

namespace {

// Binds each name to a closure over one shared upvalue: the light userdata s_currentApplication
// holds at this moment. names and functions are parallel arrays of count entries.
void setClosures(lua_State* state, const char* const* names, const lua_CFunction* functions, std::size_t count) {
    const LuaValue table = getOrCreateClass(state, "Application");
    const LuaValue self = LuaValue::fromLightUserdata(s_currentApplication);
    for (std::size_t i = 0; i < count; ++i) {
        table.setField(names[i], LuaValue::fromClosure(state, functions[i], self));
    }
}

} // namespace

// kNames and kFunctions must stay in the same order, pair by pair; the count is taken from the
// names.
void registerApplicationModule(lua_State* state) {
    static const char* const kNames[] = {"pause",    "unpause",  "getDataPath", "getMaxFPS",    "setMaxFPS",
                                         "exit",     "skipDraw", "eventFdRead", "eventFdWrite", "captureScreen"};
    static const lua_CFunction kFunctions[] = {
        lua_Application_pause,    lua_Application_unpause,     lua_Application_getDataPath,
        lua_Application_getMaxFPS, lua_Application_setMaxFPS,  lua_Application_exit,
        lua_Application_skipDraw, lua_Application_eventFdRead, lua_Application_eventFdWrite,
        lua_Application_captureScreen};
    setClosures(state, kNames, kFunctions, std::size(kNames));
}

// Same pattern as the module, capturing s_currentApplication as it is when this function runs.
void registerApplicationExitHandler(lua_State* state) {
    static const char* const kNames[] = {"setExitHandler", "getExitHandler", "resetExitHandler"};
    static const lua_CFunction kFunctions[] = {lua_Application_setExitHandler, lua_Application_getExitHandler,
                                               lua_Application_resetExitHandler};
    setClosures(state, kNames, kFunctions, std::size(kNames));
}

} // namespace dwen::lua

extern "C" {

int lua_Application_pause(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    application(state).pause();
    return 0;
}

int lua_Application_unpause(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    application(state).unpause();
    return 0;
}

// Joins the data path, a slash, and the argument lowercased byte by byte. With a data path of
// /data, "Levels/One.LUA" becomes "/data/levels/one.lua". The length from luaL_checklstring keeps
// any embedded zero bytes.
int lua_Application_getDataPath(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    std::size_t length = 0;
    const char* relative = luaL_checklstring(state, 1, &length);
    std::string path = application(state).dataPath;
    path += '/';
    for (std::size_t i = 0; i < length; ++i) {
        path += static_cast<char>(std::tolower(static_cast<unsigned char>(relative[i])));
    }
    lua_pushlstring(state, path.data(), path.size());
    return 1;
}

int lua_Application_getMaxFPS(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    lua_pushnumber(state, application(state).getMaxFps());
    return 1;
}

int lua_Application_setMaxFPS(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    dwen::Application& self = application(state);
    const float fps = static_cast<float>(luaL_checknumber(state, 1));
    // A rate that gives no frame period (0, negative, NaN, infinite, or a period outside 1 .. 2^64 ns)
    // would stall or spin the frame loop: refused, the period stays.
    const float period = 1e9f / fps;
    // For example, 60 gives a period of about 16666667 ns and is accepted, while 2e9 gives 0.5 ns
    // and is refused. NaN fails fps > 0, so the negated comparisons catch it. luaL_argerror does
    // not return, so setMaxFps is reached only for accepted rates.
    if (!(fps > 0.0f) || !std::isfinite(fps) || !(period >= 1.0f) || !(period < 18446744073709551616.0f)) {
        luaL_argerror(state, 1, "frames per second must be a positive finite number");
    }
    self.setMaxFps(fps);
    return 0;
}

// The exit code is optional: with no first argument it is 0, otherwise it must be an integer. The
// argument count is not checked here.
int lua_Application_exit(lua_State* state) {
    std::int32_t code = 0;
    if (lua_type(state, 1) != LUA_TNONE) {
        code = static_cast<std::int32_t>(luaL_checkinteger(state, 1));
    }
    application(state).exit(code);
    return 0;
}

int lua_Application_skipDraw(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    application(state).skipDraw = 1;
    return 0;
}

int lua_Application_eventFdRead(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const int descriptor = static_cast<int>(luaL_checkinteger(state, 1));
    eventfd_t value = 0;
    // Only eventfds: a read on any other descriptor could block the frame loop on a pipe or a terminal.
    const int status = dwen::lua::isEventFd(descriptor) ? eventfd_read(descriptor, &value) : -1;
    // Returns the status and the counter: -1 and 0 for a non-eventfd descriptor or a failed read,
    // or 0 and the value on success.
    lua_pushinteger(state, status);
    lua_pushnumber(state, status == 0 ? static_cast<lua_Number>(value) : 0.0);
    return 2;
}

int lua_Application_eventFdWrite(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    const int descriptor = static_cast<int>(luaL_checkinteger(state, 1));
    const auto value = static_cast<std::int32_t>(luaL_checkinteger(state, 2));
    // Sign-extended, a negative value would be near 2^64 and block the writer on a full counter.
    const int status =
        value >= 0 && dwen::lua::isEventFd(descriptor) ? eventfd_write(descriptor, static_cast<eventfd_t>(value)) : -1;
    // The status is 0 on success, and -1 when the value is negative, the descriptor is not an
    // eventfd or the write fails.
    lua_pushinteger(state, status);
    return 1;
}

int lua_Application_captureScreen(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    const lua_Integer index = luaL_checkinteger(state, 1);
    const char* path = luaL_checkstring(state, 2);
    const dwen::Application& self = application(state);
    zund::Result result = zund::kResultInvalidArgument;
    // An index outside the renderer's screens, or a null screen slot, leaves the result at invalid
    // argument. Whatever the outcome, the result code reaches Lua as a number.
    if (index >= 0 && static_cast<std::size_t>(index) < self.renderer.screens.size() &&
        self.renderer.screens[static_cast<std::size_t>(index)] != nullptr) {
        result = captureScreen(*self.renderer.screens[static_cast<std::size_t>(index)], path);
    }
    lua_pushnumber(state, static_cast<lua_Number>(result));
    return 1;
}

// Arguments 1 and 2 are stored as the handler and its argument; getExitHandler pushes them back in
// that order.
int lua_Application_setExitHandler(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    frameworkApplication(state).setExitHandler(dwen::LuaValue::fromStack(state, 1),
                                               dwen::LuaValue::fromStack(state, 2));
    return 0;
}

int lua_Application_getExitHandler(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    const dwen::FrameworkApplication& self = frameworkApplication(state);
    self.exitHandler.push(state);
    self.exitHandlerArgument.push(state);
    return 2;
}

int lua_Application_resetExitHandler(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    frameworkApplication(state).resetExitHandler();
    return 0;
}

} // extern "C"
