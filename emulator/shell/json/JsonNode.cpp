/*
 * Builds an owned tree from the pull reader. parseJsonDocument consumes the top-level bracket and
 * primes a reader on it, then hands it to JsonNode::Read. Read copies the reader's current token
 * into a node; for a container it opens a child reader and reads each element into a freshly
 * allocated node, recursing into nested containers. Names and string values are decoded from raw
 * escaped text into new zero-terminated buffers. All memory goes through jsonAllocate and
 * jsonFree. On any failure the partly built tree is destroyed, so the caller gets either the whole
 * tree or a null root.
 */
#include "emulator/shell/json/JsonNode.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Default allocator. The tag is dropped, so tags only matter to a replacement jsonAllocate.
void* mallocIgnoringTag(size_t size, int32_t) { return std::malloc(size); }

// appendChild doubles only while capacity is at most half of this. Starting from 1, capacity stops
// at 2^28, which is 0x10000000.
constexpr uint32_t kMaximumChildren = 0x1FFFFFFF;

// Resets text to null and length 0 after freeing, so a later release or decode has nothing left to
// free twice.
void releaseString(JsonString& text) {
    jsonFree(text.data);
    text = JsonString{};
}

// Does no digit check of its own; text produced by ParseString has already had its four digits
// checked. OR-ing with 0x20 lets 'A'-'F' and 'a'-'f' share one formula, so "00e9" gives 0xE9.
uint32_t hex4(const char* text) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = text[i];
        value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return value;
}

// Writes codePoint as 1 to 4 UTF-8 bytes and returns the position past them. For example, 0xE9
// takes the two-byte branch and gives C3 A9, while 0x1F600 gives F0 9F 98 80.
char* appendUtf8(char* out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

// Capacity grows 0, 1, 2, 4 and so on; existing pointers are copied and the old array freed. On
// failure node is left unchanged and the caller still owns child.
int32_t appendChild(JsonNode& node, JsonNode* child) {
    if (node.childCount == node.childCapacity) {
        if (node.childCapacity > kMaximumChildren / 2) return kJsonOutOfMemory;
        const uint32_t capacity = node.childCapacity == 0 ? 1 : node.childCapacity * 2;
        // The pointer array uses the node's tag, while Read allocates the element nodes themselves
        // with tag 0.
        auto** grown = static_cast<JsonNode**>(jsonAllocate(sizeof(JsonNode*) * capacity, node.tag));
        if (grown == nullptr) return kJsonOutOfMemory;
        if (node.childCount != 0) std::memcpy(grown, node.children, sizeof(JsonNode*) * node.childCount);
        jsonFree(node.children);
        node.children = grown;
        node.childCapacity = capacity;
    }
    node.children[node.childCount++] = child;
    return 0;
}

} // namespace

// Replaceable, and the tests swap it to inject failures. jsonFree always calls free, so any
// replacement must return blocks that free can release.
void* (*jsonAllocate)(size_t size, int32_t tag) = mallocIgnoringTag;

void jsonFree(void* block) { std::free(block); }

// Overwrites every field, so anything the node already owned is dropped without being freed. Call
// it only on a fresh node.
void JsonNode::Init(JsonNode& node, int32_t tag) {
    node = JsonNode{};
    node.tag = tag;
}

// target's old buffer is freed first. Empty raw text leaves target null with length 0 and
// allocates nothing.
int32_t JsonNode::DecodeString(const JsonRawText& raw, JsonString& target, int32_t tag) {
    releaseString(target);
    if (raw.length == 0) return 0;
    // Decoding never lengthens the text: an escape of 2 or 6 characters gives at most 3 bytes, a pair of
    // 12 gives 4.
    char* data = static_cast<char*>(jsonAllocate(raw.length + 1, tag));
    if (data == nullptr) return kJsonOutOfMemory;
    char* out = data;
    for (uint32_t i = 0; i < raw.length;) {
        const char c = raw.data[i];
        // A backslash that is the last character is copied as is.
        if (c != '\\' || i + 1 >= raw.length) {
            *out++ = c;
            ++i;
            continue;
        }
        const char escaped = raw.data[i + 1];
        switch (escaped) {
        case 'n': *out++ = '\n'; break;
        case 'r': *out++ = '\r'; break;
        case 't': *out++ = '\t'; break;
        case 'b': *out++ = '\b'; break;
        case 'f': *out++ = '\f'; break;
        case 'u': break;
        default: *out++ = escaped; break;
        }
        if (escaped != 'u' || i + 6 > raw.length) {
            i += 2;
            continue;
        }
        uint32_t codePoint = hex4(raw.data + i + 2);
        i += 6;
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 6 <= raw.length && raw.data[i] == '\\' &&
            raw.data[i + 1] == 'u') {
            const uint32_t low = hex4(raw.data + i + 2);
            codePoint = (((codePoint & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
            i += 6;
        }
        out = appendUtf8(out, codePoint);
    }
    *out = '\0';
    target.data = data;
    target.length = static_cast<uint32_t>(out - data);
    return 0;
}

// Type and position are stored even for an error token, before the error is returned. For objects
// and arrays, one node per element is read through a child reader. The recursion follows nesting
// depth, which EnterContainer caps at kJsonMaximumDepth.
int32_t JsonNode::Read(JsonNode& node, JsonReader& reader) {
    node.type = reader.token;
    node.line = reader.tokenLine;
    node.column = reader.tokenColumn;
    if (reader.token < 0) return reader.token;
    if (DecodeString(reader.name, node.name, node.tag) < 0) return kJsonOutOfMemory;
    switch (reader.token) {
    case kJsonString: return DecodeString(reader.stringValue, node.stringValue, node.tag);
    case kJsonInteger:
    case kJsonReal:
        node.realValue = reader.realValue;
        // Integers and reals fall through so that both realValue and integerValue are copied. For
        // integers the reader fills both with the same number.
        [[fallthrough]];
    case kJsonBoolean:
    case kJsonNull: node.integerValue = reader.integerValue; return 0;
    case kJsonObject:
    case kJsonArray: break;
    default: return 0;
    }
    // EnterContainer has already read the first element, or closed an empty container, so each
    // loop pass handles exactly one element.
    JsonReader child;
    JsonReader::EnterContainer(child, reader);
    while (!child.ended) {
        if (child.token < 0) return child.token;
        // Element nodes get tag 0 whatever the parent's tag is.
        auto* element = static_cast<JsonNode*>(jsonAllocate(sizeof(JsonNode), 0));
        if (element == nullptr) return kJsonOutOfMemory;
        new (element) JsonNode{};
        Init(*element, 0);
        int32_t result = Read(*element, child);
        // An element is appended only after a successful read. If either step fails it is
        // destroyed and freed here, while the elements already appended go when the caller
        // destroys node.
        if (result == 0) result = appendChild(node, element);
        if (result < 0) {
            Destroy(*element);
            jsonFree(element);
            return result;
        }
        // If the element was a container, Read's grandchild reader has already set child.resume,
        // so Next jumps straight there instead of walking that container a second time.
        child.Next();
    }
    return child.token < 0 ? child.token : 0;
}

// Linear scan in document order, so among duplicate names the first wins. Lengths are compared
// before bytes, so "fram" does not match "frame". A key of "" matches the first unnamed child,
// such as an array element.
const JsonNode* JsonNode::FindMember(const JsonNode& node, const char* key) {
    const size_t length = std::strlen(key);
    for (uint32_t i = 0; i < node.childCount; ++i) {
        const JsonString& name = node.children[i]->name;
        if (name.length == length && (length == 0 || std::memcmp(name.data, key, length) == 0))
            return node.children[i];
    }
    return nullptr;
}

// Frees children depth first, then the node's own buffers, and leaves node emptied. The memory of
// node itself stays with the caller.
void JsonNode::Destroy(JsonNode& node) {
    for (uint32_t i = 0; i < node.childCount; ++i) {
        Destroy(*node.children[i]);
        jsonFree(node.children[i]);
    }
    jsonFree(node.children);
    node.children = nullptr;
    node.childCount = node.childCapacity = 0;
    releaseString(node.name);
    releaseString(node.stringValue);
}

// Only for nodes obtained from jsonAllocate. A null holder does nothing, so a failed parse's null
// root can be passed without checking.
void JsonNode::DeleteOwned(JsonNode*& holder) {
    if (holder == nullptr) return;
    Destroy(*holder);
    jsonFree(holder);
    holder = nullptr;
}

// Frees the node *holder points to and nulls that pointer; holder itself is left as it is.
void JsonNode::DeleteOwned(JsonNode**& holder) {
    if (holder == nullptr) return;
    DeleteOwned(*holder);
}

// Only the first top-level container is read; text after its closing bracket is never examined.
// The reader is primed by hand: the bracket is consumed and the token set, so Read's
// EnterContainer treats the root as the container to enter.
int32_t parseJsonDocument(const char* text, char* errorBuffer, uint32_t errorSize, uint32_t flags, JsonNode*& root) {
    root = nullptr;
    JsonReader reader;
    reader.position.cursor = text;
    reader.position.errorBuffer = errorBuffer;
    reader.position.errorSize = errorSize;
    reader.position.flags = flags;
    // Fails only on an unclosed block comment, and that happens before anything is allocated.
    if (reader.SkipWhitespace() < 0) return reader.token;
    // The root's line and column are those of its bracket, found after leading whitespace. With "
    // 12" the error points at col 3.
    reader.tokenLine = reader.position.line;
    reader.tokenColumn = reader.position.column;
    const char first = *reader.position.cursor;
    if (first != '{' && first != '[') {
        reader.FormatError("expected { or [");
        return kJsonSyntaxError;
    }
    reader.token = first == '{' ? kJsonObject : kJsonArray;
    reader.position.cursor++;
    reader.position.column++;
    // Moves to the first element or the closing bracket, which is where EnterContainer expects the
    // cursor.
    if (reader.SkipWhitespace() < 0) return reader.token;

    auto* node = static_cast<JsonNode*>(jsonAllocate(sizeof(JsonNode), 0));
    if (node == nullptr) return kJsonOutOfMemory;
    new (node) JsonNode{};
    JsonNode::Init(*node, 0);
    const int32_t result = JsonNode::Read(*node, reader);
    if (result < 0) {
        // Frees whatever part of the tree was built and nulls node; root is still null from the
        // start.
        JsonNode::DeleteOwned(node);
        return result;
    }
    root = node;
    return 0;
}
