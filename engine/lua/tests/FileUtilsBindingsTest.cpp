/*
 * Tests the FileUtils Lua module against files in a fresh temporary folder, passed to Lua as the
 * global root. The synchronous test runs Lua chunks in a fixed order, each depending on the files
 * left by the ones before. Other tests check argument errors and the size limit on reads. The
 * async tests start FileUtils' async service and poll completions until callbacks arrive. They
 * show how many copies can run at once, and that callbacks released before the Lua state closes
 * are never called.
 */
#include "engine/app/files/FileUtils.h"
#include "engine/lua/FileUtilsBindings.h"
#include "engine/lua/tests/LuaStateFixture.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

class FileUtilsBindings : public dwen::testing::LuaStateTest {
protected:
    void SetUp() override {
        LuaStateTest::SetUp();
        char pattern[] = "/tmp/dwen-fileutils-lua-XXXXXX";
        // mkdtemp replaces the XXXXXX in place and creates the directory.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        dwen::lua::registerFileUtilsModule(state_);
        lua_pushstring(state_, root_.c_str());
        lua_setglobal(state_, "root");
    }
    void TearDown() override {
        // The async service is stopped before the folder is removed, so no pending copy writes
        // into a deleted tree.
        dwen::FileUtils::stopAsyncService();
        std::filesystem::remove_all(root_);
        LuaStateTest::TearDown();
    }
    void write(const std::string& relative, const std::string& content) {
        std::ofstream(root_ + "/" + relative, std::ios::binary) << content;
    }
    std::string read(const std::string& relative) {
        std::ifstream in(root_ + "/" + relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string root_;
};

// Each row is a Lua chunk run with `root` set to an empty temporary folder holding the files written
// before; it must not raise.
TEST_F(FileUtilsBindings, SynchronousFunctions) {
    // The file holds embedded NUL bytes, so the read must keep its full length rather than stop at
    // the first NUL.
    write("zeros", std::string("a\0\0b", 4));
    write("empty", "");
    write("src", "new");
    write("dst", "old");
    std::filesystem::create_directory(root_ + "/sub");
    write("a.png", "");
    write("a.PNG", "");
    write("apng", "");
    // Order matters: later rows read files that earlier rows write, copy, rename or delete.
    const char* const rows[] = {
        "assert(FileUtils.readFile(root .. '/missing') == '')",
        "assert(FileUtils.readFile(root .. '/zeros') == 'a\\0\\0b')",
        "assert(FileUtils.readFile(root .. '/empty') == '')",
        "assert(FileUtils.writeFile(root .. '/w', 'abc') and FileUtils.readFile(root .. '/w') == 'abc')",
        "assert(FileUtils.writeFile(root .. '/w', '') and FileUtils.readFile(root .. '/w') == '')",
        "assert(FileUtils.writeFile(root .. '/no/such/file', 'x') == false)",
        "assert(FileUtils.fileExists(root .. '/sub') and not FileUtils.fileExists(root .. '/missing'))",
        "assert(FileUtils.directoryExists(root .. '/sub') and not FileUtils.directoryExists(root .. '/src'))",
        "assert(FileUtils.createDirectory(root .. '/a/b/c') and FileUtils.createDirectory(root .. '/a/b/c'))",
        "assert(FileUtils.directoryExists(root .. '/a/b/c'))",
        "local names = {} ; for _, n in ipairs(FileUtils.listDirectories(root .. '/a')) do names[n] = true end ; "
        "assert(names['.'] and names['..'] and names.b)",
        "local l = FileUtils.listDirectoryFilesByExt(root, 'png') ; assert(#l == 1 and l[1] == 'a.png')",
        "local n = 0 ; for _, f in ipairs(FileUtils.listDirectoryFiles(root)) do n = n + 1 ; "
        "assert(f ~= 'sub' and f ~= 'a') end ; assert(n == 8)",
        "assert(#FileUtils.listDirectories(root .. '/missing') == 0)",
        "assert(FileUtils.cleanupPath('a///b') == 'a//b' and FileUtils.cleanupPath('a/b//c') == 'a/b/c')",
        "assert(FileUtils.copyFile(root .. '/src', root .. '/dst') == false)",
        "assert(FileUtils.readFile(root .. '/dst') == 'old')",
        "assert(FileUtils.copyFile(root .. '/src', root .. '/dst', true) and FileUtils.readFile(root .. '/dst') == 'new')",
        "assert(FileUtils.copyFile(root .. '/src', root .. '/fresh', false, true))",
        "assert(FileUtils.copyFile(root .. '/missing', root .. '/x') == false)",
        "assert(FileUtils.renameFile(root .. '/fresh', root .. '/moved') and FileUtils.readFile(root .. '/moved') == 'new')",
        "assert(FileUtils.renameFile(root .. '/fresh', root .. '/moved') == false)",
        "assert(FileUtils.deleteFile(root .. '/moved') and not FileUtils.deleteFile(root .. '/moved'))",
        "assert(FileUtils.copyDirectory(root .. '/a', root .. '/copy') and FileUtils.directoryExists(root .. '/copy/b/c'))",
        "assert(FileUtils.copyDirectory(root .. '/a', root .. '/copy') == false)",
        "assert(FileUtils.copyDirectory(root .. '/missing', root .. '/none') == false)",
        "assert(not FileUtils.directoryExists(root .. '/none'))",
        "assert(FileUtils.renameDirectory(root .. '/copy', root .. '/copy2') and FileUtils.directoryExists(root .. '/copy2'))",
        "assert(FileUtils.deleteDirectory(root .. '/copy2') and not FileUtils.directoryExists(root .. '/copy2'))",
    };
    for (const char* row : rows) {
        EXPECT_EQ(run(row), "") << row;
    }
}

TEST_F(FileUtilsBindings, ArgumentErrors) {
    const struct {
        const char* call;
        const char* message;
    } rows[] = {
        {"FileUtils.readFile()", "Wrong number of parameters! Got 0, expected 1."},
        {"FileUtils.copyFile(root)", "Wrong number of parameters! Got 1, expected at least 2."},
        {"FileUtils.copyFile(root, root, nil)", "bad argument #3"},
        {"FileUtils.readFile({})", "bad argument #1"},
        {"FileUtils.copyFileAsync(root, root, 1, false, nil, nil)", "bad argument #3"},
        {"FileUtils.copyDirectoryAsync(root, root, nil)", "Wrong number of parameters! Got 3, expected 4."},
    };
    for (const auto& row : rows) {
        const std::string message = run(row.call);
        EXPECT_NE(message.find(row.message), std::string::npos) << row.call << ": " << message;
    }
}

TEST_F(FileUtilsBindings, OversizedFileReadsEmpty) {
    {
        std::ofstream out(root_ + "/big", std::ios::binary);
        // Seeking to kReadFileLimit and writing one byte makes the file exactly one byte over the
        // limit, and the read then returns ''.
        out.seekp(static_cast<std::streamoff>(dwen::lua::kReadFileLimit));
        out.put('x');
    }
    EXPECT_EQ(run("assert(FileUtils.readFile(root .. '/big') == '')"), "");
}

TEST_F(FileUtilsBindings, NineCopiesInOneFrame) {
    ASSERT_EQ(dwen::FileUtils::startAsyncService(), 0u);
    write("src", "data");
    // The first eight take the slots; the ninth finds none. The fourth has no callback and still holds
    // its slot until it completes.
    ASSERT_EQ(run("results, calls = {}, {} ; "
                  "local function done (self, ok, user) calls[#calls + 1] = {self = self, ok = ok, user = user} end ; "
                  "callbacks = {} ; "
                  "for i = 1, 9 do "
                  "  local f = function (...) return done(...) end ; callbacks[i] = f ; "
                  "  if i == 4 then f = nil end ; "
                  "  local src = i == 2 and root .. '/missing' or root .. '/src' ; "
                  "  results[i] = FileUtils.copyFileAsync(src, root .. '/copy' .. i, false, false, f, 'u' .. i) "
                  "end"),
              "");
    EXPECT_EQ(run("for i = 1, 8 do assert(results[i] == true, i) end ; assert(results[9] == false)"), "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // run returns an empty string only once the assertion holds, so the loop polls until all seven
    // callbacks have arrived or two minutes pass.
    while (std::chrono::steady_clock::now() < deadline && !run("assert(#calls == 7)").empty()) {
        dwen::FileUtils::pollCompletions();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(run("assert(#calls == 7)"), "");
    // Each callback arrives once, with self being the function passed in and ok false only for the
    // missing source of copy 2. Copies 4 and 9 never call back.
    EXPECT_EQ(run("local seen = {} ; for _, c in ipairs(calls) do "
                  "  local i = tonumber(c.user:sub(2)) ; assert(not seen[i]) ; seen[i] = true ; "
                  "  assert(c.self == callbacks[i]) ; assert(c.ok == (i ~= 2)) end ; "
                  "assert(not seen[4] and not seen[9])"),
              "");
    EXPECT_EQ(read("copy8"), "data");
    // The ninth request was refused outright, so no copy was started.
    EXPECT_FALSE(std::filesystem::exists(root_ + "/copy9"));
    // Every slot is free again.
    EXPECT_EQ(run("assert(FileUtils.copyDirectoryAsync(root .. '/missing', root .. '/d', nil, nil))"), "");
}

TEST_F(FileUtilsBindings, ClosingTheStateDropsPendingCallbacks) {
    ASSERT_EQ(dwen::FileUtils::startAsyncService(), 0u);
    write("src", "data");
    ASSERT_EQ(run("assert(FileUtils.copyFileAsync(root .. '/src', root .. '/c', false, true, "
                  "function () error('never') end, {})) "),
              "");
    // Callbacks are released before lua_close, so a completion arriving later finds nothing to
    // call.
    dwen::lua::releaseFileCopyCallbacks(state_);
    lua_close(state_);
    state_ = nullptr;
    // Delivered after the state is gone: nothing is called and nothing touches the state.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The file appearing shows the copy is done. The extra 20 ms gives its completion time to be
    // queued before the poll.
    while (std::chrono::steady_clock::now() < deadline && !std::filesystem::exists(root_ + "/c")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Passes if this poll delivers the completion without calling the released callback or
    // touching the closed state.
    dwen::FileUtils::pollCompletions();
}

} // namespace
