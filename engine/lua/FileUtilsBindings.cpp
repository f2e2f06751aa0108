/*
 * Exposes file and directory operations to Lua as the functions of the FileUtils class table. Each
 * function checks its argument count, copies its path arguments into Strings and pushes a boolean,
 * a string or a string array. Whole-file reads and writes go through the zund::io file API in
 * local helpers, and most other operations go to dwen::FileUtils. Asynchronous copies hand a heap
 * LuaCopyCallback to FileUtils: complete runs the script callback and release deletes the object.
 * Every live callback sits on a static list, so that releaseFileCopyCallbacks can clear the Lua
 * references of a state before that state closes.
 */
#include "engine/lua/FileUtilsBindings.h"

#include "base/io/Directory.h"
#include "base/io/File.h"
#include "engine/app/files/FileUtils.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/LuaValue.h"
#include "engine/lua/ScriptApi.h"

#include <unistd.h>

#include <new>

namespace {

using dwen::LuaValue;
using dwen::String;

// One asynchronous copy's script callback and user value, called once on delivery. Every live one is
// listed so that a closing Lua state can drop its references first.
class LuaCopyCallback final : public dwen::FileCopyCallback {
public:
    // Links itself at the head of s_live, where releaseValues can reach it until the destructor
    // unlinks it.
    LuaCopyCallback(LuaValue callback, LuaValue userValue)
        : callback_(std::move(callback)), userValue_(std::move(userValue)) {
        next_ = s_live;
        s_live = this;
    }

    // Once releaseFileCopyCallbacks has cleared it, callback_ is nil and complete does nothing.
    void complete(bool success) override {
        // A failing callback (an error, or no function) is dropped.
        if (!callback_.isNil()) {
            // The callback value itself goes as the first argument, followed by the success flag
            // and the stored user value.
            callback_.callWithStatus(callback_, success, userValue_);
        }
    }
    void release() override { delete this; }

    // Clears both values when either one belongs to the closing state. The objects stay listed, so
    // their later complete and release still run.
    static void releaseValues(lua_State* state) {
        for (LuaCopyCallback* callback = s_live; callback != nullptr; callback = callback->next_) {
            if (callback->callback_.state() == state || callback->userValue_.state() == state) {
                callback->callback_ = LuaValue();
                callback->userValue_ = LuaValue();
            }
        }
    }

private:
    // The object must be on the list, because this search has no end-of-list stop.
    ~LuaCopyCallback() override {
        LuaCopyCallback** link = &s_live;
        while (*link != this) {
            link = &(*link)->next_;
        }
        *link = next_;
    }

    LuaValue callback_;
    LuaValue userValue_;
    LuaCopyCallback* next_ = nullptr;
    // Head of every constructed and not yet destroyed callback, across all Lua states.
    static inline LuaCopyCallback* s_live = nullptr;
};

// The returned String owns the text, so its c_str() is valid only while the caller keeps that
// String alive.
String pathArgument(lua_State* state, int index) {
    return dwen::lua::toString(state, index);
}

int pushBoolean(lua_State* state, bool value) {
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

// The whole file; "" for a missing, unreadable, oversized or empty file.
String readFile(const char* path) {
    zund::io::File file;
    if (zund::IsFailure(file.Open(path, zund::io::kFileAccessRead, zund::io::kOpenExisting))) {
        return {};
    }
    std::uint64_t size = 0;
    // A file above kReadFileLimit, or a failed size query, gives "" rather than a partial read.
    if (zund::IsFailure(file.GetSize(&size)) || size > dwen::lua::kReadFileLimit) {
        return {};
    }
    String content;
    try {
        // bad_alloc is caught, so a failed allocation reaches Lua as "" instead of an exception.
        content.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return {};
    }
    std::uint32_t read = 0;
    // An empty file skips Read. The 32-bit count cannot overflow, because the limit of 67,108,864
    // bytes is far below UINT32_MAX.
    if (size != 0 && zund::IsFailure(file.Read(content.data(), static_cast<std::uint32_t>(size), &read))) {
        return {};
    }
    // Trims to the bytes actually read, so a short read does not leave trailing zero bytes.
    content.resize(read);
    return content;
}

// The file is created or truncated before any size check, so a refused or failed write can leave
// it empty.
bool writeFile(const char* path, const String& content) {
    zund::io::File file;
    if (zund::IsFailure(file.Open(path, zund::io::kFileAccessWrite, zund::io::kCreateOrTruncate))) {
        return false;
    }
    if (content.size() > UINT32_MAX) {
        return false;
    }
    std::uint32_t written = 0;
    // A short write counts as failure even when Write itself succeeds.
    if (zund::IsFailure(file.Write(content.data(), static_cast<std::uint32_t>(content.size()), &written)) ||
        written != content.size()) {
        return false;
    }
    // A failing Close also makes the write report false.
    return zund::IsSuccess(file.Close());
}

} // namespace

namespace dwen::lua {

// Each entry pairs a Lua name with its C function; all 17 are set in this order.
void registerFileUtilsModule(lua_State* state) {
    static const struct {
        const char* name;
        lua_CFunction function;
    } kFunctions[] = {
        {"fileExists", lua_FileUtils_fileExists},
        {"cleanupPath", lua_FileUtils_cleanupPath},
        {"listDirectoryFiles", lua_FileUtils_listDirectoryFiles},
        {"listDirectoryFilesByExt", lua_FileUtils_listDirectoryFilesByExt},
        {"listDirectories", lua_FileUtils_listDirectories},
        {"readFile", lua_FileUtils_readFile},
        {"writeFile", lua_FileUtils_writeFile},
        {"renameFile", lua_FileUtils_renameFile},
        {"copyFile", lua_FileUtils_copyFile},
        {"deleteFile", lua_FileUtils_deleteFile},
        {"directoryExists", lua_FileUtils_directoryExists},
        {"createDirectory", lua_FileUtils_createDirectory},
        {"deleteDirectory", lua_FileUtils_deleteDirectory},
        {"copyDirectory", lua_FileUtils_copyDirectory},
        {"renameDirectory", lua_FileUtils_renameDirectory},
        {"copyFileAsync", lua_FileUtils_copyFileAsync},
        {"copyDirectoryAsync", lua_FileUtils_copyDirectoryAsync},
    };
    const LuaValue table = getOrCreateClass(state, "FileUtils");
    for (const auto& entry : kFunctions) {
        setFunction(table, entry.name, entry.function);
    }
}

void releaseFileCopyCallbacks(lua_State* state) {
    LuaCopyCallback::releaseValues(state);
}

} // namespace dwen::lua

extern "C" {

int lua_FileUtils_fileExists(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    return pushBoolean(state, dwen::FileUtils::fileExists(pathArgument(state, 1).c_str()));
}

int lua_FileUtils_cleanupPath(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const String path = dwen::FileUtils::cleanupPath(pathArgument(state, 1).c_str());
    lua_pushlstring(state, path.data(), path.size());
    return 1;
}

int lua_FileUtils_listDirectoryFiles(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    return dwen::lua::pushStringArray(state, dwen::FileUtils::listFiles(pathArgument(state, 1).c_str(), ""));
}

int lua_FileUtils_listDirectoryFilesByExt(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    const String directory = pathArgument(state, 1);
    const String extension = pathArgument(state, 2);
    return dwen::lua::pushStringArray(state, dwen::FileUtils::listFiles(directory.c_str(), extension.c_str()));
}

int lua_FileUtils_listDirectories(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    return dwen::lua::pushStringArray(state, dwen::FileUtils::listDirectories(pathArgument(state, 1).c_str()));
}

int lua_FileUtils_readFile(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    const String content = readFile(pathArgument(state, 1).c_str());
    // The explicit length keeps any zero bytes in binary content. Because a failed read also
    // pushes "", a script cannot tell it apart from an empty file.
    lua_pushlstring(state, content.data(), content.size());
    return 1;
}

int lua_FileUtils_writeFile(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    const String path = pathArgument(state, 1);
    return pushBoolean(state, writeFile(path.c_str(), dwen::lua::toString(state, 2)));
}

int lua_FileUtils_renameFile(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    const String from = pathArgument(state, 1);
    const String to = pathArgument(state, 2);
    // ::sync runs only after a successful rename, and deleteFile follows the same order;
    // renameDirectory does not sync.
    if (zund::IsFailure(dwen::renameFile(from.c_str(), to.c_str()))) {
        return pushBoolean(state, false);
    }
    ::sync();
    return pushBoolean(state, true);
}

int lua_FileUtils_copyFile(lua_State* state) {
    // Requires at least two arguments; any beyond the fourth are ignored.
    dwen::lua::checkArgumentCountAtLeast(state, 2);
    const String source = pathArgument(state, 1);
    const String destination = pathArgument(state, 2);
    const bool overwrite = dwen::lua::optBoolean(state, 3);
    const bool skipSync = dwen::lua::optBoolean(state, 4);
    // The bools are cast straight to the enums, so true becomes enumerator 1 and false becomes 0.
    return pushBoolean(state, dwen::FileUtils::copyFile(source.c_str(), destination.c_str(),
                                                        static_cast<dwen::CopyOverwrite>(overwrite),
                                                        static_cast<dwen::CopySync>(skipSync)));
}

int lua_FileUtils_deleteFile(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    if (zund::IsFailure(zund::io::DeleteFile(pathArgument(state, 1).c_str()))) {
        return pushBoolean(state, false);
    }
    ::sync();
    return pushBoolean(state, true);
}

int lua_FileUtils_directoryExists(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    // DirectoryExists signals that the directory exists by returning 0.
    return pushBoolean(state, zund::io::DirectoryExists(pathArgument(state, 1).c_str()) == 0);
}

int lua_FileUtils_createDirectory(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    return pushBoolean(state, zund::IsSuccess(zund::io::CreateDirectories(pathArgument(state, 1).c_str())));
}

int lua_FileUtils_deleteDirectory(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 1);
    return pushBoolean(state, dwen::FileUtils::deleteDirectory(pathArgument(state, 1).c_str()));
}

int lua_FileUtils_copyDirectory(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    const String source = pathArgument(state, 1);
    const String destination = pathArgument(state, 2);
    return pushBoolean(state, dwen::FileUtils::copyDirectory(source.c_str(), destination.c_str()));
}

int lua_FileUtils_renameDirectory(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 2);
    const String from = pathArgument(state, 1);
    const String to = pathArgument(state, 2);
    return pushBoolean(state, zund::IsSuccess(dwen::renameFile(from.c_str(), to.c_str())));
}

int lua_FileUtils_copyFileAsync(lua_State* state) {
    // Unlike copyFile, both flags are required booleans here. Arguments 5 and 6 are the callback
    // and the user value, and either may be nil.
    dwen::lua::checkArgumentCount(state, 6);
    const String source = pathArgument(state, 1);
    const String destination = pathArgument(state, 2);
    const bool overwrite = dwen::lua::checkBoolean(state, 3);
    const bool skipSync = dwen::lua::checkBoolean(state, 4);
    // A failed nothrow allocation short-circuits the &&: false is pushed and no copy starts.
    auto* callback = new (std::nothrow)
        LuaCopyCallback(LuaValue::fromStack(state, 5), LuaValue::fromStack(state, 6));
    return pushBoolean(state, callback != nullptr &&
                                  dwen::FileUtils::copyFileAsync(source.c_str(), destination.c_str(),
                                                                 static_cast<dwen::CopyOverwrite>(overwrite),
                                                                 static_cast<dwen::CopySync>(skipSync), callback));
}

int lua_FileUtils_copyDirectoryAsync(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 4);
    const String source = pathArgument(state, 1);
    const String destination = pathArgument(state, 2);
    auto* callback = new (std::nothrow)
        LuaCopyCallback(LuaValue::fromStack(state, 3), LuaValue::fromStack(state, 4));
    // Follows the copyFileAsync pattern without the flags; arguments 3 and 4 are the callback and
    // the user value.
    return pushBoolean(state, callback != nullptr && dwen::FileUtils::copyDirectoryAsync(
                                                         source.c_str(), destination.c_str(), callback));
}

} // extern "C"
