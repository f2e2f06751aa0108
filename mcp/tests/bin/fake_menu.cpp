// The menu of the state-machine scenarios: finds its descriptors and the command file in the menu data
// file named by --script-file and runs its script (see FakeChild.h). Default script: wait.
#include <fstream>
#include <string>

#include "FakeChild.h"

namespace {

// The value of "NAME=value" or "NAME = 'value'" lines of the menu data file.
std::string valueOf(const std::string& line, const std::string& name) {
    if (line.compare(0, name.size(), name) != 0) return {};
    std::string value = line.substr(name.size());
    const size_t equals = value.find('=');
    if (equals == std::string::npos) return {};
    value = value.substr(equals + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\''))
        value.erase(0, 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\''))
        value.pop_back();
    return value;
}

} // namespace

int main(int argc, char** argv) {
    mcp_fake::FakeChild child;
    child.name = "menu";
    child.claimInstance();
    std::string returnCode = "-";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) != "--script-file") continue;
        std::ifstream data(argv[i + 1]);
        for (std::string line; std::getline(data, line);) {
            if (auto v = valueOf(line, "WAIT_TRANSITION_FD"); !v.empty()) child.waitFd = std::stoi(v);
            if (auto v = valueOf(line, "START_TRANSITION_FD"); !v.empty()) child.startFd = std::stoi(v);
            if (auto v = valueOf(line, "FINISH_TRANSITION_FD"); !v.empty()) child.finishFd = std::stoi(v);
            if (auto v = valueOf(line, "MCP_SHARED_FILE"); !v.empty()) child.commandFile = v;
            if (auto v = valueOf(line, "TITLE_RETURN_CODE"); !v.empty()) returnCode = v;
        }
    }
    child.log("return " + returnCode);
    child.run(child.script("wait"));
}
