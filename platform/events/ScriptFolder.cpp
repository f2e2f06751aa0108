/*
 * Finds and claims the next script for one start of a program, then turns the claim into a source.
 * A claim error gives null with the error, no script left gives a source whose only step quits at
 * time 0, and a claimed script is read whole and parsed.
 */
#include "platform/events/ScriptFolder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <unistd.h>

namespace zund::platform {

ScriptClaim claimEventScript(const std::string& folder, const std::string& program) {
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return {{}, "cannot read the event scripts folder " + folder + ": " + std::strerror(errno)};
    }
    closedir(directory);
    // Tries program, program.2, program.3 and so on. A name whose script is gone but whose
    // .claimed file exists was taken by an earlier start, so the search moves on; the first name
    // with neither file ends the search with no claim.
    for (int start = 1;; ++start) {
        const std::string path = folder + "/" + program + (start == 1 ? "" : "." + std::to_string(start));
        const std::string claimed = path + ".claimed";
        // rename(2) is atomic: of two programs racing for one script, one gets ENOENT and moves on.
        if (std::rename(path.c_str(), claimed.c_str()) == 0) return {claimed, {}};
        if (errno != ENOENT) return {{}, "cannot claim " + path + ": " + std::strerror(errno)};
        if (access(claimed.c_str(), F_OK) != 0) return {};
    }
}

std::unique_ptr<ScriptedEventSource> openEventScripts(const std::string& folder, const std::string& program,
                                                      ScriptEnd end, std::string& error) {
    const ScriptClaim claim = claimEventScript(folder, program);
    if (!claim.error.empty()) {
        error = claim.error;
        return nullptr;
    }
    if (claim.path.empty()) {
        ScriptStep quit;
        quit.action = ScriptAction::quit;
        return std::make_unique<ScriptedEventSource>(std::vector<ScriptStep>{quit}, folder, end);
    }
    std::ifstream file(claim.path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        error = "cannot read " + claim.path;
        return nullptr;
    }
    std::unique_ptr<ScriptedEventSource> source = scriptedEventSource(text.str(), folder, end, error);
    // The path is put in front so the error reads "<script>: line N: ...".
    if (source == nullptr) error = claim.path + ": " + error;
    return source;
}

} // namespace zund::platform
