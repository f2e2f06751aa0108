/*
 * Keeps the focus title and the last shutdown reason as two lines. writeStateFile truncates the
 * file, writes it and syncs it to disk. readStateFile keeps the focus only when titleExec knows
 * the title, so it gives an empty focus until titleExec is filled.
 */
#include "mcp/StateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "mcp/Mcp.h"

namespace zund::tamsel {
namespace {

const char* shutdownReason(const Mcp& mcp) {
    // While systemRunning is set the written reason is "unknown", so a file that is not rewritten
    // before power is lost reads as unknown at the next start.
    if (mcp.systemRunning) return "unknown";
    return mcp.autoShutdownTriggered ? "auto" : "normal";
}

} // namespace

void writeStateFile(const Mcp& mcp) {
    const std::string& path = mcp.settings.stateFile;
    const std::string text = mcp.title_id + "\n" + shutdownReason(mcp) + "\n";
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        std::fprintf(stderr, "tamsel-mcp: cannot write state file %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    size_t done = 0;
    bool failed = false;
    while (done < text.size()) {
        const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
        // An interrupted write is retried, and a short write resumes at done, so the loop ends
        // only when every byte is written or an error occurs.
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            failed = true;
            break;
        }
        done += size_t(written);
    }
    // fsync runs only after a complete write, and errno then reports whichever call failed.
    if (failed || fsync(descriptor) != 0)
        std::fprintf(stderr, "tamsel-mcp: cannot write state file %s: %s\n", path.c_str(), std::strerror(errno));
    close(descriptor);
}

void readStateFile(Mcp& mcp) {
    std::ifstream file(mcp.settings.stateFile, std::ios::binary);
    if (!file) {
        mcp.title_id.clear();
        mcp.lastShutdownReason = "normal";
        return;
    }
    std::string focus;
    std::string reason;
    std::getline(file, focus);
    // A file holding only the focus line gives the reason "unknown"; an empty file also gives an
    // empty focus.
    if (!std::getline(file, reason)) reason = "unknown";
    mcp.title_id = mcp.titleExec.count(focus) != 0 ? focus : std::string();
    mcp.lastShutdownReason = reason == "normal" || reason == "auto" ? reason : "unknown";
}

} // namespace zund::tamsel
