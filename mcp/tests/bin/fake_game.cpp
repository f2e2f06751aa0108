// The game of the state-machine scenarios: takes its descriptors from the transition options and runs
// its script (see FakeChild.h). Default script: unblock;wait.
#include <string>

#include "FakeChild.h"

int main(int argc, char** argv) {
    mcp_fake::FakeChild child;
    child.name = "game";
    child.claimInstance();
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--wait-transition-fd") child.waitFd = std::stoi(argv[i + 1]);
        if (option == "--start-transition-fd") child.startFd = std::stoi(argv[i + 1]);
        if (option == "--finish-transition-fd") child.finishFd = std::stoi(argv[i + 1]);
    }
    child.run(child.script("unblock;wait"));
}
