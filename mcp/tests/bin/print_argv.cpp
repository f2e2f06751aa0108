// A game for the launch tests: prints its arguments one per line. The value of a transition option is
// printed as <eventfd> when it names an eventfd this process inherited, else as <not inherited>, so the
// output does not depend on descriptor numbers.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool isInheritedEventFd(const char* number) {
    const std::string link = std::string("/proc/self/fd/") + number;
    char target[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    return std::strstr(target, "eventfd") != nullptr;
}

} // namespace

int main(int argc, char** argv) {
    bool descriptorNext = false;
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        if (descriptorNext)
            std::printf("%s\n", isInheritedEventFd(argv[i]) ? "<eventfd>" : "<not inherited>");
        else
            std::printf("%s\n", i == 0 ? "<game>" : argv[i]);
        descriptorNext = word.size() > 14 && word.compare(word.size() - 14, 14, "-transition-fd") == 0;
    }
    return 0;
}
