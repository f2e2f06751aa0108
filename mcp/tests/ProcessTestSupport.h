#pragma once
// Helpers of the child-process tests: paths of the test programs and a look at our own children.
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "mcp/ChildProcess.h"

namespace mcp_test {

// The test programs are built beside the test executables.
inline std::string testProgram(const std::string& name) {
    return zund::besideProgram(name);
}
inline std::string childProbe() {
    return testProgram("mcp_test_child_probe");
}

// Kills a long-lived child's group when a test ends early.
struct KillAtEnd {
    zund::tamsel::process::Child& child;
    ~KillAtEnd() { child.killGroup(); }
};

// Open descriptors of this process.
inline int countOpenDescriptors() {
    int count = 0;
    DIR* listing = opendir("/proc/self/fd");
    while (dirent* entry = readdir(listing))
        count += entry->d_name[0] != '.';
    closedir(listing);
    return count - 1; // the listing's own descriptor
}

// Zombie children of this process (ended, never reaped).
inline std::vector<int> zombieChildren() {
    std::vector<int> zombies;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        fields >> state >> parent;
        if (parent == getpid() && state == 'Z') zombies.push_back(std::stoi(entry->d_name));
    }
    closedir(proc);
    return zombies;
}

// True when the process is gone or only a zombie is left of it.
inline bool processGone(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The value of "key: value" in a report of the child probe.
inline std::string reportValue(const std::string& report, const std::string& key) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return line.size() > key.size() + 2 ? line.substr(key.size() + 2) : "";
    }
    return "<missing>";
}

} // namespace mcp_test
