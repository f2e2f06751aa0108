#pragma once

#include "engine/resources/localization/Localization.h"
#include "engine/scene/Containers.h"

#include <cstdint>
#include <set>

namespace dwen {

class Resource;

// A text variable's value: missing, integer, number, string or a resource (drawn inline by a label).
// The resource is held by a counted reference.
struct TextVariableValue {
    enum Kind : std::int32_t { Missing = 0, Integer = 1, Number = 2, Text = 3, ResourceValue = 4 };

    TextVariableValue() = default;
    TextVariableValue(const TextVariableValue& other) { *this = other; }
    TextVariableValue& operator=(const TextVariableValue& other);
    ~TextVariableValue();

    static TextVariableValue fromInteger(std::int32_t value);
    static TextVariableValue fromNumber(float value);
    static TextVariableValue fromString(const char* value);
    static TextVariableValue fromResource(Resource* value);

    std::int32_t kind = Missing;
    std::int32_t integer = 0;
    float number = 0.0f;
    Resource* resource = nullptr;
    String string;
};

// Told when a global variable it listens to changes.
class TextVariableListener {
public:
    virtual ~TextVariableListener() = default;
    virtual void onTextVariablesChanged(const String& name, const TextVariableValue& value) = 0;
};

using LocalTextVariables = Map<String, TextVariableValue>;

// The global text variables and who listens to each. Main thread only.
class TextVariables {
public:
    struct Entry {
        std::set<TextVariableListener*, std::less<TextVariableListener*>, GlobalStdAllocator<TextVariableListener*>>
            listeners;
        TextVariableValue value;
    };

    // Assigns, then tells the entry's listeners in address order.
    void setVariable(const String& name, const TextVariableValue& value);
    // The global value of a name (kind 0 when never set); makes the entry.
    const TextVariableValue& getVariable(const String& name) { return entries_[name].value; }
    // The label's own value when it has one of a kind other than 0, else the global one.
    const TextVariableValue& lookup(const String& name, const LocalTextVariables& locals);
    // The display text of a segment list.
    String expandParts(const Vector<ExplodedStringPart>& parts, const LocalTextVariables& locals);

    void addListener(const String& name, TextVariableListener* listener) { entries_[name].listeners.insert(listener); }
    void removeListener(const String& name, TextVariableListener* listener) { entries_[name].listeners.erase(listener); }
    // Empties the table (the application's unload), releasing every value.
    void clear() { entries_.clear(); }

    const Map<String, Entry>& entries() const { return entries_; }

private:
    Map<String, Entry> entries_;
};

extern TextVariables* g_textVariables;
void createTextVariables();
void destroyTextVariables();

// Appends one value formatted with a segment's format. The format is used only when it holds exactly one
// conversion that fits the value (d i u o x X c for integers, f F e E g G a A for numbers, s for strings;
// flags, width and precision digits allowed); any other format is appended as literal text. The result
// is cut to 1,023 bytes.
void appendFormattedValue(String& text, const String& format, const TextVariableValue& value);

} // namespace dwen
