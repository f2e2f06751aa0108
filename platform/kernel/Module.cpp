// Loading and unloading a module's object. Mapping it runs its information and parameter records; the
// test's parameter values are set before its init runs. Unmapping it after the exit gives the next load
// fresh static data, as a module load on the device does.
#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/StandInParts.h"
#include "platform/kernel/include/linux/errno.h"
#include "platform/kernel/include/linux/module.h"

namespace platform::kernel {
namespace {

// One record per kernel_standin_param call made while the object is mapped; value and countTarget
// point into the module's own data.
struct Parameter {
    std::string name;
    std::string type;
    void* value = nullptr; // in the module's data; null once it is unmapped
    unsigned count = 0;    // values of an array
    // The module's count variable for an array parameter, or null for a single value;
    // kernel_standin_param marks a parameter as an array exactly when this is given.
    unsigned* countTarget = nullptr;
    // How many ints value has room for; setParameterValue refuses text with more values than this.
    unsigned capacity = 1;
    // Permission bits: readParameter needs one of 0444 and writeParameter one of 0222.
    unsigned mode = 0;
    bool array = false;
};

// The parts, in the order loadModule, finishLoad and reset walk them; a leak report lists each
// part's lines in this order.
const internal::Part* const standInParts[] = {
    &internal::i2cPart,    &internal::gpioPart,   &internal::irqPart,
    &internal::inputPart,  &internal::workPart,   &internal::mutexPart,
    &internal::devicePart, &internal::scriptPart, &internal::recordsPart,
};

// Both are cleared at each load and filled while dlopen maps the object. They are kept after the
// unload, so moduleInfo and parameterMode still answer for the last module.
std::vector<Parameter> moduleParameters;
std::vector<std::pair<std::string, std::string>> moduleInformation;
// Kept across loads and applied at every one until reset clears it.
std::map<std::string, std::string> parameterValues; // set by the test
std::vector<std::string> lastLeaks;
// Kept for the RTLD_NOLOAD check after dlclose in finishLoad.
std::string loadedPath;
void* moduleHandle = nullptr;
void (*moduleExit)() = nullptr;

// Linear search; with a duplicate name the first record registered wins.
Parameter* findParameter(const std::string& name) {
    for (Parameter& parameter : moduleParameters) {
        if (parameter.name == name) return &parameter;
    }
    return nullptr;
}

// Base 0, so "0x10" gives 16, "010" gives 8 and "-5" gives -5. Empty text, trailing characters
// ("12a"), a long overflow (errno) and anything outside int are refused.
bool parseInteger(const std::string& text, int& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

// Sets the parameter as the kernel does from "name=value": 0, or -EINVAL for a value that does not parse
// or an array with more values than it holds.
int setParameterValue(Parameter& parameter, const std::string& text) {
    if (parameter.type != "int") {
        internal::fault("parameter " + parameter.name + " of type " + parameter.type +
                        ": the stand-in sets int only");
        return -EINVAL;
    }
    std::vector<int> values;
    std::size_t start = 0;
    for (;;) {
        // For a single value no comma is searched, so "1,2" reaches parseInteger whole and fails.
        // In an array an empty piece ("1,,2" or "1,2,") fails too.
        const std::size_t comma = parameter.array ? text.find(',', start) : std::string::npos;
        int value = 0;
        // When comma is npos, comma - start is huge and substr clamps it to the end of the text.
        if (!parseInteger(text.substr(start, comma - start), value)) return -EINVAL;
        values.push_back(value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Nothing is written until every piece parses and fits. For example, with capacity 3,
    // "1,2,3,4" gives four values, returns -EINVAL and leaves the module's data as it was.
    if (values.size() > parameter.capacity) return -EINVAL;
    int* target = static_cast<int*>(parameter.value);
    for (std::size_t index = 0; index < values.size(); ++index)
        target[index] = values[index];
    parameter.count = static_cast<unsigned>(values.size());
    if (parameter.countTarget != nullptr) *parameter.countTarget = parameter.count;
    return 0;
}

std::string parameterText(const Parameter& parameter) {
    const int* values = static_cast<const int*>(parameter.value);
    // An array's length is read from the module's count variable, so a count the module changed
    // itself shows. For example, a count of 2 over 4 and 7 gives "4,7".
    const unsigned count = parameter.array ? *parameter.countTarget : 1;
    std::string text;
    for (unsigned index = 0; index < count; ++index) {
        if (index > 0) text += ",";
        text += std::to_string(values[index]);
    }
    return text;
}

// After the exit or a failed init: what the module left, then nothing of it.
void finishLoad() {
    // The thread stops first, so no work function runs while the parts report and drop their
    // references.
    internal::stopWorkQueue();
    lastLeaks.clear();
    // Every part reports before any part ends its load, so no report sees state that another
    // part's endLoad already dropped.
    for (const internal::Part* part : standInParts)
        part->leaks(lastLeaks);
    for (const internal::Part* part : standInParts)
        part->endLoad();
    {
        // Under the state lock, so readParameter and writeParameter on another thread see null and
        // refuse instead of touching unmapped data.
        std::lock_guard lock(internal::stateLock());
        for (Parameter& parameter : moduleParameters) {
            parameter.value = nullptr;
            parameter.countTarget = nullptr;
        }
    }
    dlclose(moduleHandle);
    moduleHandle = nullptr;
    moduleExit = nullptr;
    // A second mapping would keep the static data of this load alive into the next.
    if (void* still = dlopen(loadedPath.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        internal::fault("the module's object stayed mapped after its unload");
        // dlopen with RTLD_NOLOAD counted one more reference, so it is closed again.
        dlclose(still);
    }
}

} // namespace

void setModuleParameter(const std::string& name, const std::string& value) {
    parameterValues[name] = value;
}

int loadModule(const std::string& path) {
    if (moduleHandle != nullptr) {
        internal::fault("loadModule while a module is loaded");
        return -EEXIST;
    }
    // Before dlopen, because mapping the object already runs its records into the parts.
    for (const internal::Part* part : standInParts)
        part->beginLoad();
    moduleParameters.clear();
    moduleInformation.clear();
    lastLeaks.clear();
    loadedPath = path;
    moduleHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // No finishLoad here: nothing is mapped and the work queue has not started.
    if (moduleHandle == nullptr) {
        internal::fault(std::string("the module's object does not load: ") + dlerror());
        return -ENOEXEC;
    }
    auto* init = reinterpret_cast<int (*)()>(dlsym(moduleHandle, "kernel_standin_init_module"));
    moduleExit = reinterpret_cast<void (*)()>(dlsym(moduleHandle, "kernel_standin_exit_module"));
    int result = 0;
    // The load goes on with the failure recorded, so the work queue starts and finishLoad unmaps
    // the object.
    if (init == nullptr || moduleExit == nullptr) {
        internal::fault("the module has no module_init or no module_exit");
        result = -ENOEXEC;
    }
    // Stored values are applied in name order, stopping at the first failure; a name the module
    // never registered gives -ENOENT.
    for (const auto& [name, value] : parameterValues) {
        if (result != 0) break;
        Parameter* parameter = findParameter(name);
        if (parameter == nullptr) {
            internal::fault("the module has no parameter " + name);
            result = -ENOENT;
        } else {
            result = setParameterValue(*parameter, value);
        }
    }
    // Started on every path past dlopen, so finishLoad stops the thread of this load.
    internal::startWorkQueue();
    // init runs only if every parameter was set. A nonzero result from it unmaps the module as
    // well, and moduleLoaded then stays false.
    if (result == 0) result = init();
    if (result != 0) finishLoad();
    return result;
}

void unloadModule() {
    if (moduleHandle == nullptr) {
        internal::fault("unloadModule without a loaded module");
        return;
    }
    // The exit runs before finishLoad, so the leak report shows what the exit left behind.
    moduleExit();
    finishLoad();
}

bool moduleLoaded() {
    return moduleHandle != nullptr;
}

std::vector<std::string> leakReport() {
    return lastLeaks;
}

// Values come in registration order; one tag may have several, such as one "alias" per I2C table
// entry.
std::vector<std::string> moduleInfo(const std::string& tag) {
    std::lock_guard lock(internal::stateLock());
    std::vector<std::string> values;
    for (const auto& [entryTag, value] : moduleInformation) {
        if (entryTag == tag) values.push_back(value);
    }
    return values;
}

std::optional<unsigned> parameterMode(const std::string& name) {
    std::lock_guard lock(internal::stateLock());
    const Parameter* parameter = findParameter(name);
    if (parameter == nullptr) return std::nullopt;
    return parameter->mode;
}

std::optional<std::string> readParameter(const std::string& name) {
    std::lock_guard lock(internal::stateLock());
    const Parameter* parameter = findParameter(name);
    // A null value means the module is unloaded; with no read bit in mode the parameter is hidden.
    if (parameter == nullptr || parameter->value == nullptr || (parameter->mode & 0444) == 0)
        return std::nullopt;
    return parameterText(*parameter);
}

bool writeParameter(const std::string& name, const std::string& value) {
    std::lock_guard lock(internal::stateLock());
    Parameter* parameter = findParameter(name);
    // Parses through the same path as a load. false covers an unknown name, an unloaded module, a
    // parameter with no write bit, and text that does not parse or fit.
    if (parameter == nullptr || parameter->value == nullptr || (parameter->mode & 0222) == 0) return false;
    return setParameterValue(*parameter, value) == 0;
}

void reset() {
    // Runs the module's exit and its leak report first.
    if (moduleHandle != nullptr) unloadModule();
    // Objects the test made through the kernel calls themselves go too.
    for (const internal::Part* part : standInParts) {
        // endLoad and then beginLoad drop both the references and the records. resetSettings then
        // clears the test's settings, including faults, journal and log.
        part->endLoad();
        part->beginLoad();
        part->resetSettings();
    }
    moduleParameters.clear();
    moduleInformation.clear();
    parameterValues.clear();
    lastLeaks.clear();
}

} // namespace platform::kernel

// Called while dlopen maps the object; entries are appended in call order.
extern "C" void kernel_standin_modinfo(const char* tag, const char* value) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    moduleInformation.emplace_back(tag, value);
}

extern "C" void kernel_standin_device_table_i2c(const struct i2c_device_id* table) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    // The table ends at the first entry whose name is empty; each earlier entry becomes an alias
    // "i2c:<name>".
    for (const struct i2c_device_id* id = table; id->name[0] != '\0'; ++id) {
        moduleInformation.emplace_back("alias", std::string("i2c:") + id->name);
    }
}

extern "C" void kernel_standin_param(const char* name, const char* type, void* value, unsigned int size,
                                     unsigned int* count, unsigned int capacity, umode_t mode) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    // A size mismatch is recorded as a fault, but the parameter is still registered.
    if (std::string(type) == "int" && size != sizeof(int)) {
        internal::fault(std::string("parameter ") + name + ": an int of " + std::to_string(size) + " bytes");
    }
    Parameter parameter;
    parameter.name = name;
    parameter.type = type;
    parameter.value = value;
    parameter.countTarget = count;
    parameter.capacity = capacity;
    parameter.mode = mode;
    parameter.array = count != nullptr;
    moduleParameters.push_back(parameter);
}
