/*
 * Both typed getters share one template that looks the parameter up by name and streams its text
 * into the requested type. The output is written only when the lookup and the read both succeed,
 * so on false the caller's value is left as it was.
 */
#include "engine/resources/localization/Localization.h"

#include <locale>
#include <sstream>

namespace dwen {

namespace {

template <class T> bool readParameter(const Map<String, String>& parameters, const char* name, T* value) {
    const auto found = parameters.find(String(name));
    if (found == parameters.end()) {
        return false;
    }
    std::istringstream stream(std::string(found->second.data(), found->second.size()));
    // The classic locale makes "0.5" read the same whatever decimal separator the process locale
    // uses.
    stream.imbue(std::locale::classic());
    T parsed{};
    if (!(stream >> parsed)) {
        return false;
    }
    *value = parsed;
    return true;
}

} // namespace

bool LocalizedModifier::getFloatParam(const char* name, float* value) const {
    return readParameter(parameters, name, value);
}

bool LocalizedModifier::getIntParam(const char* name, std::int32_t* value) const {
    return readParameter(parameters, name, value);
}

} // namespace dwen
