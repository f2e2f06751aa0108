/*
 * Holds named text variables in one process-wide table made by createTextVariables and expands a
 * label's exploded text against them. lookup prefers the label's own values, expandParts joins
 * literal text with formatted values, and setVariable tells the listeners registered for that
 * name. Values carry a counted resource reference that assignment and destruction keep balanced.
 */
#include "engine/scene/TextVariables.h"

#include "base/Format.h"
#include "engine/resources/Resource.h"

#include <cstring>
#include <new>

namespace dwen {

TextVariables* g_textVariables = nullptr;

TextVariableValue& TextVariableValue::operator=(const TextVariableValue& other) {
    kind = other.kind;
    integer = other.integer;
    number = other.number;
    string = other.string;
    // Skipping equal pointers leaves the count alone on self-assignment; otherwise the new
    // resource is counted before the old one is released.
    if (resource != other.resource) {
        Resource* previous = resource;
        resource = other.resource;
        Resource::addRef(resource);
        Resource::release(previous);
    }
    return *this;
}

TextVariableValue::~TextVariableValue() {
    Resource::release(resource);
}

TextVariableValue TextVariableValue::fromInteger(std::int32_t value) {
    TextVariableValue result;
    result.kind = Integer;
    result.integer = value;
    return result;
}

TextVariableValue TextVariableValue::fromNumber(float value) {
    TextVariableValue result;
    result.kind = Number;
    result.number = value;
    return result;
}

TextVariableValue TextVariableValue::fromString(const char* value) {
    TextVariableValue result;
    result.kind = Text;
    result.string = value;
    return result;
}

TextVariableValue TextVariableValue::fromResource(Resource* value) {
    TextVariableValue result;
    result.kind = ResourceValue;
    result.resource = value;
    // The result holds its own counted reference, which its destructor releases.
    Resource::addRef(value);
    return result;
}

void TextVariables::setVariable(const String& name, const TextVariableValue& value) {
    // Creates the entry on first use; listeners are told even when the value did not change.
    Entry& entry = entries_[name];
    entry.value = value;
    // A listener may change the set while it is told: walk a copy.
    const Vector<TextVariableListener*> listeners(entry.listeners.begin(), entry.listeners.end());
    for (TextVariableListener* listener : listeners) {
        // Each listener reads the value through the map, so one that sets the variable again is
        // seen by the listeners after it.
        listener->onTextVariablesChanged(name, entries_[name].value);
    }
}

const TextVariableValue& TextVariables::lookup(const String& name, const LocalTextVariables& locals) {
    const auto local = locals.find(name);
    if (local != locals.end() && local->second.kind != TextVariableValue::Missing) {
        return local->second;
    }
    // Falls back to the global table, which inserts an entry for an unknown name, so the kind
    // returned there is Missing.
    return entries_[name].value;
}

String TextVariables::expandParts(const Vector<ExplodedStringPart>& parts, const LocalTextVariables& locals) {
    String text;
    for (const ExplodedStringPart& part : parts) {
        if (part.kind == ExplodedStringPart::Literal) {
            text += part.text;
        } else if (part.kind == ExplodedStringPart::Variable) {
            const TextVariableValue& value = lookup(part.text, locals);
            // A missing variable shows as MISSING_VARIABLE: plus its name, e.g.
            // MISSING_VARIABLE:score; parts of any other kind add nothing.
            if (value.kind == TextVariableValue::Missing) {
                text += "MISSING_VARIABLE:";
                text += part.text;
            } else {
                appendFormattedValue(text, part.format, value);
            }
        }
    }
    return text;
}

namespace {

constexpr std::uint32_t kFormatCapacity = 1024;

// The one conversion character of a format that is otherwise literal text, or 0 when the format has none,
// more than one, or a conversion with anything but flags, width and precision digits.
char singleConversion(const String& format) {
    char conversion = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // An embedded zero byte makes the whole format unusable as a conversion string.
        if (format[i] == '\0') {
            return 0;
        }
        if (format[i] != '%') {
            continue;
        }
        ++i;
        // %% is an escaped percent sign and not a conversion.
        if (i < format.size() && format[i] == '%') {
            continue;
        }
        while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr && format[i] != '\0') {
            ++i;
        }
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            ++i;
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                ++i;
            }
        }
        // Traces: "%5.2f" skips width 5 and precision 2 and yields 'f'; "%d/%d" reaches a second
        // conversion and yields 0; "100%" runs off the end and yields 0.
        if (i >= format.size() || conversion != 0 || format[i] == '\0' ||
            std::strchr("diuoxXcfFeEgGaAs", format[i]) == nullptr) {
            return 0;
        }
        conversion = format[i];
    }
    return conversion;
}

bool fitsKind(char conversion, std::int32_t kind) {
    switch (kind) {
    case TextVariableValue::Integer:
        return std::strchr("diuoxXc", conversion) != nullptr;
    case TextVariableValue::Number:
        return std::strchr("fFeEgGaA", conversion) != nullptr;
    case TextVariableValue::Text:
        return conversion == 's';
    default:
        return false;
    }
}

} // namespace

void appendFormattedValue(String& text, const String& format, const TextVariableValue& value) {
    // A resource value is never formatted; a fixed byte sequence goes into the text in its place.
    if (value.kind == TextVariableValue::ResourceValue) {
        text += "\xEF\xBF\xBF";
        return;
    }
    const char conversion = singleConversion(format);
    // A format that fails the checks, e.g. "%s" for an integer, is appended verbatim.
    if (conversion == 0 || !fitsKind(conversion, value.kind)) {
        text += format;
        return;
    }
    char buffer[kFormatCapacity];
    buffer[0] = '\0';
    // The checks above make the format's one argument match; the compiler cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (value.kind) {
    case TextVariableValue::Integer:
        zund::FormatString(buffer, sizeof buffer, format.c_str(), value.integer);
        break;
    case TextVariableValue::Number:
        // Passed as double, the type the f, e, g and a conversions read from variadic arguments.
        zund::FormatString(buffer, sizeof buffer, format.c_str(), static_cast<double>(value.number));
        break;
    // Only Text reaches here, since fitsKind passes no other kind.
    default:
        zund::FormatString(buffer, sizeof buffer, format.c_str(), value.string.c_str());
        break;
    }
#pragma GCC diagnostic pop
    text += buffer;
}

void createTextVariables() {
    if (g_textVariables == nullptr) {
        // Repeated calls keep the existing table; the object is built in place in memory from the
        // global allocator.
        g_textVariables = ::new (GlobalStdAllocator<TextVariables>().allocate(1)) TextVariables();
    }
}

void destroyTextVariables() {
    if (g_textVariables != nullptr) {
        // Destruction releases every stored value before the memory is returned; the pointer is
        // reset so a later create builds a fresh table.
        g_textVariables->~TextVariables();
        GlobalStdAllocator<TextVariables>().deallocate(g_textVariables, 1);
        g_textVariables = nullptr;
    }
}

} // namespace dwen
