/*
 * Implements the process-wide interning table. intern looks a text up in an ordered map keyed by
 * length-counted byte spans. On a miss it copies the text into its own null-terminated block,
 * appends it to the vector and maps it to its index. Lookups by identifier index into that vector,
 * and the table's mutex serialises interning and reading the vector. createIdentifierTable builds
 * the table in global-allocator memory and interns the empty text first; createUniqueId formats a
 * counter-prefixed name and interns it.
 */
#include "engine/scene/Identifier.h"

#include "base/Format.h"
#include "base/concurrency/RecursiveMutex.h"

#include <cstring>
#include <new>

namespace dwen {

namespace {

// Locks for the enclosing scope and unlocks on every exit, including the early return from
// intern's lookup.
class MutexHold {
public:
    explicit MutexHold(pthread_mutex_t* mutex) : mutex_(mutex) { pthread_mutex_lock(mutex_); }
    ~MutexHold() { pthread_mutex_unlock(mutex_); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    pthread_mutex_t* mutex_;
};

std::uint64_t s_uniqueIdCounter = 0;

} // namespace

IdentifierTable* g_identifierTable = nullptr;

// Example: "ab" and "abc" share two equal bytes, so the shorter "ab" orders first; "b" against
// "abc" is decided by the first byte alone.
bool IdentifierTable::TextLess::operator()(const Text& a, const Text& b) const {
    const std::uint32_t common = a.length < b.length ? a.length : b.length;
    const int order = std::memcmp(a.bytes, b.bytes, common); // memcmp compares as unsigned char
    if (order != 0) {
        return order < 0;
    }
    return a.length < b.length;
}

IdentifierTable::IdentifierTable() {
    zund::concurrency::InitRecursiveMutex(&mutex_);
}

IdentifierTable::~IdentifierTable() {
    // Each block is freed with the size intern allocated, length plus terminator, before the
    // containers that point into the blocks are cleared.
    for (const Text& text : texts_) {
        GlobalStdAllocator<char>().deallocate(const_cast<char*>(text.bytes), text.length + 1);
    }
    identifiers_.clear();
    texts_.clear();
    pthread_mutex_destroy(&mutex_);
}

Identifier IdentifierTable::intern(std::string_view text) {
    MutexHold hold(&mutex_);
    // The key borrows the caller's bytes only for the lookup; on a miss, the copy is what goes
    // into the vector and map.
    const Text key{text.data(), static_cast<std::uint32_t>(text.size())};
    if (auto found = identifiers_.find(key); found != identifiers_.end()) {
        return found->second;
    }
    // Each text is its own block, so a stored text keeps its address while the vector grows.
    GlobalStdAllocator<char> allocator;
    char* copy = allocator.allocate(text.size() + 1);
    // The copy is skipped for an empty view, whose data pointer may be null.
    if (!text.empty()) {
        std::memcpy(copy, text.data(), text.size());
    }
    copy[text.size()] = '\0';
    const Text stored{copy, key.length};
    // The new index is the vector's size before the push, so indices stay dense: the first text
    // gets 0, the next 1.
    const Identifier identifier{static_cast<std::int32_t>(texts_.size())};
    texts_.push_back(stored);
    identifiers_.emplace(stored, identifier);
    return identifier;
}

const char* IdentifierTable::getString(Identifier identifier) {
    const Text* texts;
    {
        MutexHold hold(&mutex_);
        texts = texts_.data();
    }
    return texts[identifier.index].bytes;
}

std::uint32_t IdentifierTable::size() {
    MutexHold hold(&mutex_);
    return static_cast<std::uint32_t>(texts_.size());
}

const char* Identifier::getString() const {
    return g_identifierTable->getString(*this);
}

void createIdentifierTable() {
    if (g_identifierTable != nullptr) {
        return;
    }
    void* block = GlobalStdAllocator<IdentifierTable>().allocate(1);
    g_identifierTable = ::new (block) IdentifierTable();
    // The empty view is interned first so that it takes index 0, the index s_emptyIdentifier
    // names.
    g_identifierTable->intern(std::string_view());
}

void destroyIdentifierTable() {
    if (g_identifierTable == nullptr) {
        return;
    }
    g_identifierTable->~IdentifierTable();
    GlobalStdAllocator<IdentifierTable>().deallocate(g_identifierTable, 1);
    g_identifierTable = nullptr;
}

Identifier createUniqueId(const char* name) {
    ++s_uniqueIdCounter;
    // The first call, with no buffer, only measures. For example, counter 3 and name "box" give
    // "*3*box", 6 characters, so a 7-character string is filled and resize then drops the
    // terminator before interning.
    const std::int32_t length = zund::FormatString(nullptr, 0, "*%llu*%s",
                                                   static_cast<unsigned long long>(s_uniqueIdCounter), name);
    String text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    zund::FormatString(text.data(), static_cast<std::uint32_t>(text.size()), "*%llu*%s",
                       static_cast<unsigned long long>(s_uniqueIdCounter), name);
    text.resize(text.size() - 1);
    return g_identifierTable->intern(text);
}

} // namespace dwen
