/*
 * Turns a JSON text into a Document in one iterative pass. Document::parse copies the input with a
 * terminator, and a Parser walks the copy. Values are appended to a growable working array in text
 * order, the innermost open container is tracked by index together with each container's parent,
 * and strings are decoded in place. Member names are interned, so each distinct name has one
 * pointer into the text. At the terminator, finish rebuilds the values breadth first; the Document
 * then takes the value array and the table, and the Parser's destructor frees the rest.
 */
#include "engine/resources/json/Json.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace dwen::json {

namespace {

constexpr const char* kInvalidStartOfValue = "invalid character, expected start of value";
constexpr const char* kInvalidToken = "invalid token";
constexpr const char* kExpectedBraceOrQuote = "invalid token, expected '}' or '\"'";
constexpr const char* kExpectedQuote = "invalid token, expected '\"'";
constexpr const char* kExpectedColon = "invalid token, expected ':'";
constexpr const char* kExpectedEndOfValue = "invalid token, expected end of value";
constexpr const char* kExpectedCommaOrBracket = "invalid token, expected ',' or ']'";
constexpr const char* kExpectedCommaOrBrace = "invalid token, expected ',' or '}'";
constexpr const char* kExpectedEndOfString = "invalid token, expected end of string";
constexpr const char* kExpectedTerminator = "invalid character, expected '\\0'";
constexpr const char* kUnclosedArray = "unclosed array, expected ',' or ']'";
constexpr const char* kUnclosedObject = "unclosed object, expected ',' or '}'";
constexpr const char* kControlCharacter = "invalid control character in string";
constexpr const char* kInvalidEscape = "invalid escape sequence";
constexpr const char* kUnicodeEscape = "TODO: implement \\uXXXX escapes";
// Not among the reader's own messages: an allocation failure or a name too long for the 29-bit field.
constexpr const char* kOutOfMemory = "out of memory";
constexpr const char* kNameTooLong = "member name too long";

// The table's capacity must stay a power of two, because slots are picked by masking the hash with
// capacity - 1.
constexpr std::uint32_t kInitialStringSlots = 16;
constexpr std::uint32_t kInitialWorkEntries = 16;
// 536870911, the largest length the 29 upper bits of typeAndNameLength can hold.
constexpr std::uint32_t kMaxNameLength = (1u << 29) - 1;

// A value as read in text order; containers remember their parent while open and, once closed, the end of
// their descendants in the working array.
struct WorkEntry {
    Value value;
    // Index of the enclosing container. It is set only when a non-empty container opens; otherwise
    // it stays 0 from append's memset.
    std::uint32_t parent;
    // One past the last working index of this value's subtree: index + 1 for scalars and empty
    // containers, and reset to the working count when a container closes, so finish can hop from a
    // child straight to its next sibling.
    std::uint32_t end;
};

void* allocateBlock(zund::Allocator* allocator, std::size_t bytes) {
    // Allocate takes a 32-bit size, so larger requests become a null result, which every caller
    // treats as out of memory.
    if (bytes > UINT32_MAX) {
        return nullptr;
    }
    return zund::Allocator::Allocate(allocator, static_cast<std::uint32_t>(bytes), 0, 0);
}

StringTable* createStringTable(zund::Allocator* allocator, std::uint32_t capacity) {
    const std::size_t bytes = sizeof(StringTable) + std::size_t{capacity} * sizeof(StringTable::Slot);
    auto* table = static_cast<StringTable*>(allocateBlock(allocator, bytes));
    if (table == nullptr) {
        return nullptr;
    }
    table->count = 0;
    table->capacity = capacity;
    // Zeroed slots have a null name, which both probing loops take as a free slot and stop at.
    std::memset(static_cast<void*>(table->slots()), 0, std::size_t{capacity} * sizeof(StringTable::Slot));
    return table;
}

inline bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class Parser {
public:
    // The text must be writable and null-terminated: strings are decoded over it, and every scan
    // stops at its terminator.
    Parser(zund::Allocator* allocator, char* text) : allocator_(allocator), cursor_(text) {}

    ~Parser() {
        zund::Allocator::Free(allocator_, work_);
        zund::Allocator::Free(allocator_, strings_);
    }

    // Null on success; then the caller takes the value array and the table.
    const char* run();

    Value* takeValues() {
        Value* values = values_;
        values_ = nullptr;
        return values;
    }
    StringTable* takeStrings() {
        StringTable* strings = strings_;
        strings_ = nullptr;
        return strings;
    }
    std::uint32_t valueCount() const { return workCount_ - 1; }

private:
    void skipWhitespace() {
        while (isWhitespace(*cursor_)) {
            ++cursor_;
        }
    }

    // Appends a value tagged with the pending member name; false when the working array cannot grow.
    bool append(ValueType type, std::uint32_t* index);
    // Decodes the string at the cursor (a quotation mark) in place.
    const char* readString(const char** text, std::uint32_t* length);
    const char* readMemberName();
    const char* intern(const char* name, std::uint32_t length, const char** interned);
    bool finish();

    zund::Allocator* allocator_;
    char* cursor_;
    WorkEntry* work_ = nullptr;
    std::uint32_t workCount_ = 0;
    std::uint32_t workCapacity_ = 0;
    StringTable* strings_ = nullptr;
    Value* values_ = nullptr;
    std::uint32_t container_ = 0;
    const char* pendingName_ = nullptr;
    std::uint32_t pendingNameLength_ = 0;
};

bool Parser::append(ValueType type, std::uint32_t* index) {
    if (workCount_ == workCapacity_) {
        // Doubling past this would overflow; capacities run 16, 32, 64 and so on.
        if (workCapacity_ > UINT32_MAX / 2) {
            return false;
        }
        const std::uint32_t capacity = workCapacity_ == 0 ? kInitialWorkEntries : workCapacity_ * 2;
        auto* grown = static_cast<WorkEntry*>(allocateBlock(allocator_, std::size_t{capacity} * sizeof(WorkEntry)));
        if (grown == nullptr) {
            return false;
        }
        if (workCount_ != 0) {
            // This copy moves the array, which is why run keeps indices into it rather than
            // pointers.
            std::memcpy(static_cast<void*>(grown), work_, std::size_t{workCount_} * sizeof(WorkEntry));
        }
        zund::Allocator::Free(allocator_, work_);
        work_ = grown;
        workCapacity_ = capacity;
    }
    WorkEntry& entry = work_[workCount_];
    // Zeroing leaves parent at 0, and leaves an empty container's count and first at zero and
    // null.
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    entry.value.typeAndNameLength = static_cast<std::uint32_t>(type) | (pendingNameLength_ << 3);
    // The pending name is consumed here, so only the value right after a member name carries it.
    entry.value.name = pendingName_;
    entry.end = workCount_ + 1;
    pendingName_ = nullptr;
    pendingNameLength_ = 0;
    *index = workCount_++;
    return true;
}

const char* Parser::readString(const char** text, std::uint32_t* length) {
    // Decoded bytes are written from the opening quote onward, one place behind the read position,
    // and each escape shrinks two bytes to one, so writing never overtakes reading. Tracing the
    // six bytes "a\nb", quotes included, from offset 0: 'a' goes to 0, the newline to 1, 'b' to 2,
    // the terminator to 3; the length is 3 and the cursor ends at 6.
    char* const start = cursor_;
    char* write = cursor_;
    const char* read = cursor_ + 1;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(*read);
        if (c == '"') {
            break;
        }
        // This also catches the terminator, so an unclosed string ends in kControlCharacter.
        if (c < 0x20) {
            return kControlCharacter;
        }
        if (c != '\\') {
            *write++ = static_cast<char>(c);
            ++read;
            continue;
        }
        char decoded;
        // A backslash just before the terminator reads the terminator here and falls to
        // kInvalidEscape.
        switch (read[1]) {
        case '"': decoded = '"'; break;
        case '/': decoded = '/'; break;
        case '\\': decoded = '\\'; break;
        case 'b': decoded = '\b'; break;
        case 'f': decoded = '\f'; break;
        case 'n': decoded = '\n'; break;
        case 'r': decoded = '\r'; break;
        case 't': decoded = '\t'; break;
        case 'u': return kUnicodeEscape;
        default: return kInvalidEscape;
        }
        *write++ = decoded;
        read += 2;
    }
    *write = '\0';
    *text = start;
    *length = static_cast<std::uint32_t>(write - start);
    cursor_ = const_cast<char*>(read) + 1;
    return nullptr;
}

const char* Parser::intern(const char* name, std::uint32_t length, const char** interned) {
    const std::uint32_t hash = hashKey(name, length);
    std::uint32_t mask = strings_->capacity - 1;
    StringTable::Slot* slots = strings_->slots();
    std::uint32_t slot = hash & mask;
    // Linear probing; the table is kept under half full, so a free slot always ends the loop.
    while (slots[slot].name != nullptr) {
        if (slots[slot].hash == hash && slots[slot].length == length &&
            std::memcmp(slots[slot].name, name, length) == 0) {
            *interned = slots[slot].name;
            return nullptr;
        }
        slot = (slot + 1) & mask;
    }
    slots[slot] = StringTable::Slot{hash, length, name};
    *interned = name;
    // Grows when the count reaches half the capacity: with 16 slots, the 8th distinct name gives 8
    // * 2 = 16, which is not below 16, so the table doubles to 32.
    if (++strings_->count * 2 < strings_->capacity) {
        return nullptr;
    }
    if (strings_->capacity > UINT32_MAX / 2) {
        return kOutOfMemory;
    }
    StringTable* grown = createStringTable(allocator_, strings_->capacity * 2);
    if (grown == nullptr) {
        return kOutOfMemory;
    }
    mask = grown->capacity - 1;
    StringTable::Slot* grownSlots = grown->slots();
    // Rehashes by the stored hash without comparing names, since entries in the old table are
    // already distinct.
    for (std::uint32_t i = 0; i < strings_->capacity; ++i) {
        if (slots[i].name == nullptr) {
            continue;
        }
        std::uint32_t target = slots[i].hash & mask;
        while (grownSlots[target].name != nullptr) {
            target = (target + 1) & mask;
        }
        grownSlots[target] = slots[i];
    }
    grown->count = strings_->count;
    zund::Allocator::Free(allocator_, strings_);
    strings_ = grown;
    return nullptr;
}

const char* Parser::readMemberName() {
    const char* name;
    std::uint32_t length;
    if (const char* error = readString(&name, &length)) {
        return error;
    }
    // The length goes into the 29 upper bits of typeAndNameLength, so a longer name cannot be
    // kept.
    if (length > kMaxNameLength) {
        return kNameTooLong;
    }
    const char* interned;
    if (const char* error = intern(name, length, &interned)) {
        return error;
    }
    pendingName_ = interned;
    pendingNameLength_ = length;
    skipWhitespace();
    if (*cursor_ != ':') {
        return kExpectedColon;
    }
    ++cursor_;
    return nullptr;
}

const char* Parser::run() {
    strings_ = createStringTable(allocator_, kInitialStringSlots);
    std::uint32_t index;
    // Working index 0 is a Null sentinel standing for the top level: container_ 0 means no
    // container is open, and finish starts from index 1.
    if (strings_ == nullptr || !append(ValueType::Null, &index)) { // the top-level sentinel
        return kOutOfMemory;
    }
    bool expectValue = true;
    for (;;) {
        skipWhitespace();
        // expectValue is true when a value must come next; otherwise a separator, a closing
        // bracket or the terminator must follow.
        const char c = *cursor_;
        if (expectValue) {
            expectValue = false;
            switch (c) {
            case '"': {
                // Appended before decoding, so the string takes its slot in text order; readString
                // leaves the cursor just past the closing quote.
                if (!append(ValueType::String, &index)) {
                    return kOutOfMemory;
                }
                const char* text;
                std::uint32_t length;
                if (const char* error = readString(&text, &length)) {
                    return error;
                }
                work_[index].value.payload.string.length = length;
                work_[index].value.payload.string.text = text;
                break;
            }
            case '-':
            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9': {
                if (!append(ValueType::Number, &index)) {
                    return kOutOfMemory;
                }
                char* end;
                // strtod decides where the number ends, and the cursor moves to that point; what
                // follows must then be a separator, a closing bracket or the terminator.
                work_[index].value.payload.number = std::strtod(cursor_, &end);
                cursor_ = end;
                break;
            }
            case 't':
            case 'f':
            case 'n': {
                const char* literal = c == 't' ? "true" : c == 'f' ? "false" : "null";
                const std::size_t length = std::strlen(literal);
                // strncmp stops at a differing byte or at the terminator, so a cut-off literal
                // gives kInvalidToken; trailing letters, as in truex, fail on the next pass with
                // kExpectedEndOfValue.
                if (std::strncmp(cursor_, literal, length) != 0) {
                    return kInvalidToken;
                }
                if (!append(c == 'n' ? ValueType::Null : ValueType::Bool, &index)) {
                    return kOutOfMemory;
                }
                work_[index].value.payload.boolean = c == 't';
                cursor_ += length;
                break;
            }
            case '[':
            case '{': {
                const bool isArray = c == '[';
                ++cursor_;
                skipWhitespace();
                if (!append(isArray ? ValueType::Array : ValueType::Object, &index)) {
                    return kOutOfMemory;
                }
                // An empty container closes at once without becoming current, so its parent stays
                // 0 and its end stays index + 1.
                if (*cursor_ == (isArray ? ']' : '}')) {
                    ++cursor_;
                    break;
                }
                if (!isArray && *cursor_ != '"') {
                    return kExpectedBraceOrQuote;
                }
                // Only a non-empty container is pushed; it remembers the previous one so that the
                // matching close can return to it.
                work_[index].parent = container_;
                container_ = index;
                if (!isArray) {
                    if (const char* error = readMemberName()) {
                        return error;
                    }
                }
                expectValue = true;
                break;
            }
            default:
                return kInvalidStartOfValue;
            }
            continue;
        }

        // At the top level the open entry is the Null sentinel, so each case checks topLevel
        // before treating open as a container type.
        const ValueType open = work_[container_].value.type();
        const bool topLevel = container_ == 0;
        switch (c) {
        case '\0':
            if (topLevel) {
                // Parsing can only succeed here. Empty input never gets this far, because a
                // leading terminator fails as kInvalidStartOfValue.
                return finish() ? nullptr : kOutOfMemory;
            }
            return open == ValueType::Array ? kUnclosedArray : kUnclosedObject;
        case ',':
            if (topLevel) {
                return kExpectedTerminator;
            }
            ++cursor_;
            if (open == ValueType::Object) {
                skipWhitespace();
                if (*cursor_ != '"') {
                    return kExpectedQuote;
                }
                if (const char* error = readMemberName()) {
                    return error;
                }
            }
            expectValue = true;
            break;
        case ']':
        case '}':
            if (topLevel) {
                return kExpectedEndOfString;
            }
            if (open != (c == ']' ? ValueType::Array : ValueType::Object)) {
                return open == ValueType::Array ? kExpectedCommaOrBracket : kExpectedCommaOrBrace;
            }
            ++cursor_;
            // Everything appended since the container opened is its subtree, so the working count
            // is one past its last descendant.
            work_[container_].end = workCount_;
            container_ = work_[container_].parent;
            break;
        default:
            return kExpectedEndOfValue;
        }
    }
}

// Lays the values out breadth first: every container's direct children side by side, objects' members
// ordered by the address of their interned name (so by first occurrence in the text).
bool Parser::finish() {
    const std::uint32_t count = valueCount();
    values_ = static_cast<Value*>(allocateBlock(allocator_, std::size_t{count} * sizeof(Value)));
    if (values_ == nullptr) {
        return false;
    }
    // While a container waits for its children, its count field holds its working-array index.
    auto place = [&](std::uint32_t slot, std::uint32_t workIndex) {
        values_[slot] = work_[workIndex].value;
        if (values_[slot].isContainer()) {
            values_[slot].payload.children.count = workIndex;
            values_[slot].payload.children.first = nullptr;
        }
    };
    // The root is working index 1. For [1,[2,3],4] the entries are 1 outer (end 7), 2 one, 3 inner
    // (end 6), 4 two, 5 three, 6 four. The outer's children are found at 2, 3 and 6 and take slots
    // 1 to 3; the inner's at 4 and 5 take slots 4 and 5.
    place(0, 1);
    std::uint32_t next = 1;
    // next grows while the loop runs, so every placed value is visited once and each container's
    // children get consecutive slots.
    for (std::uint32_t slot = 0; slot < next; ++slot) {
        Value& container = values_[slot];
        if (!container.isContainer()) {
            continue;
        }
        const std::uint32_t workIndex = container.payload.children.count;
        const std::uint32_t first = next;
        // Stepping by each child's end skips that child's descendants and lands on its next
        // sibling.
        for (std::uint32_t child = workIndex + 1; child < work_[workIndex].end; child = work_[child].end) {
            place(next++, child);
        }
        container.payload.children.count = next - first;
        container.payload.children.first = next == first ? nullptr : &values_[first];
        if (container.type() == ValueType::Object) {
            // Sorting by address is what lets lookupMemberByHash binary-search, and since interned
            // names point into the text copy this is first-appearance order. Child containers
            // moved by the sort still carry their working index in count, so expanding them later
            // is unaffected. std::sort is not stable, so members repeating a name keep no set
            // order.
            std::sort(values_ + first, values_ + next, [](const Value& a, const Value& b) {
                return reinterpret_cast<std::uintptr_t>(a.name) < reinterpret_cast<std::uintptr_t>(b.name);
            });
        }
    }
    zund::Allocator::Free(allocator_, work_);
    // Clearing the pointer keeps the destructor from freeing the block a second time.
    work_ = nullptr;
    return true;
}

} // namespace

std::uint32_t hashKey(const char* bytes, std::size_t length) {
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // Bytes are cast to unsigned char, so the hash does not depend on whether char is signed.
        h += static_cast<unsigned char>(bytes[i]);
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

const char* StringTable::find(const char* name, std::uint32_t length, std::uint32_t hash) const {
    const std::uint32_t mask = capacity - 1;
    const Slot* table = slots();
    // Stops at the first free slot, which exists because intern keeps the table under half full.
    for (std::uint32_t slot = hash & mask; table[slot].name != nullptr; slot = (slot + 1) & mask) {
        if (table[slot].hash == hash && table[slot].length == length &&
            std::memcmp(table[slot].name, name, length) == 0) {
            return table[slot].name;
        }
    }
    return nullptr;
}

bool Document::parse(const char* text, std::size_t length, const char** error) {
    release();
    zund::Allocator* allocator = zund::GlobalOrDefaultAllocator();
    // length + 1 must fit the 32-bit size that allocateBlock accepts, hence the strict bound.
    char* copy = length < UINT32_MAX ? static_cast<char*>(allocateBlock(allocator, length + 1)) : nullptr;
    if (copy == nullptr) {
        if (error != nullptr) {
            *error = kOutOfMemory;
        }
        return false;
    }
    // Skipped for an empty input, so no bytes are read from text.
    if (length != 0) {
        std::memcpy(copy, text, length);
    }
    // The Parser stops at this terminator, so an empty input fails at once as a missing value.
    copy[length] = '\0';

    Parser parser(allocator, copy);
    if (const char* message = parser.run()) {
        // On failure only the copy is freed here; the Parser's destructor frees its working array
        // and table when the function returns.
        zund::Allocator::Free(allocator, copy);
        if (error != nullptr) {
            *error = message;
        }
        return false;
    }
    // Decoded strings and member names point into copy, so it must live as long as the values.
    text_ = copy;
    valueCount_ = parser.valueCount();
    values_ = parser.takeValues();
    strings_ = parser.takeStrings();
    allocator_ = allocator;
    return true;
}

void Document::release() {
    // allocator_ is set only after a successful parse, so an empty document frees nothing.
    if (allocator_ != nullptr) {
        zund::Allocator::Free(allocator_, text_);
        zund::Allocator::Free(allocator_, values_);
        zund::Allocator::Free(allocator_, strings_);
    }
    text_ = nullptr;
    values_ = nullptr;
    strings_ = nullptr;
    allocator_ = nullptr;
    valueCount_ = 0;
}

} // namespace dwen::json
