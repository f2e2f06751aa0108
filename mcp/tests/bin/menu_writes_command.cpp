// A menu for the start-game check: finds MCP_SHARED_FILE in the menu data file named by --script-file,
// writes the command text of MCP_TEST_COMMAND there ('|' for line feeds), asks for the hand-over on its
// start descriptor and exits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string valueAfter(const std::string& text, const std::string& prefix, const std::string& end) {
    const size_t at = text.find("\n" + prefix);
    if (at == std::string::npos) return {};
    const size_t from = at + 1 + prefix.size();
    return text.substr(from, text.find(end, from) - from);
}

} // namespace

int main(int argc, char** argv) {
    std::string scriptFile;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--script-file") scriptFile = argv[i + 1];
    }
    std::ifstream data(scriptFile);
    const std::string text = "\n" + std::string(std::istreambuf_iterator<char>(data), {});
    const std::string commandFile = valueAfter(text, "MCP_SHARED_FILE = '", "'\n");
    const std::string startDescriptor = valueAfter(text, "START_TRANSITION_FD=", "\n");
    const char* command = std::getenv("MCP_TEST_COMMAND");
    if (commandFile.empty() || startDescriptor.empty() || command == nullptr) {
        std::fprintf(stderr, "fake menu: incomplete menu data file %s\n", scriptFile.c_str());
        return 1;
    }
    std::string content = command;
    for (char& c : content) {
        if (c == '|') c = '\n';
    }
    std::ofstream(commandFile, std::ios::binary) << content;
    const uint64_t one = 1;
    if (write(std::stoi(startDescriptor), &one, sizeof one) != sizeof one) return 1;
    return 0;
}
