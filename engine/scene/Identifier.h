#pragma once

#include "engine/scene/Containers.h"

#include <compare>
#include <cstdint>
#include <pthread.h>
#include <string_view>

namespace dwen {

// An interned name: the dense index of its text in the process's identifier table. Equal names have equal
// identifiers, so names compare and order as integers.
struct Identifier {
    std::int32_t index = 0;

    // The stored text; stays valid until the table is destroyed. Only identifiers the table issued.
    const char* getString() const;

    friend bool operator==(Identifier, Identifier) = default;
    friend auto operator<=>(Identifier, Identifier) = default;
};

// The identifier of the empty text, which the table interns first: "no name".
inline constexpr Identifier s_emptyIdentifier{0};

// Every distinct text once, under a recursive mutex so that any thread may intern or look up. Texts are
// never removed and never move.
class IdentifierTable {
public:
    IdentifierTable();
    ~IdentifierTable();
    IdentifierTable(const IdentifierTable&) = delete;
    IdentifierTable& operator=(const IdentifierTable&) = delete;

    Identifier intern(std::string_view text);
    const char* getString(Identifier identifier);
    std::uint32_t size();

private:
    struct Text {
        const char* bytes;
        std::uint32_t length;
    };
    // Common prefix byte by byte as unsigned, then the shorter text first.
    struct TextLess {
        bool operator()(const Text& a, const Text& b) const;
    };

    pthread_mutex_t mutex_;
    Vector<Text> texts_;
    Map<Text, Identifier, TextLess> identifiers_;
};

// The process-wide table; the engine framework creates it at start and destroys it at shutdown.
extern IdentifierTable* g_identifierTable;
void createIdentifierTable();
void destroyIdentifierTable();

// A fresh identifier "*<n>*<name>" with a process-wide counter that starts at 1 and is never reset. Main
// thread only.
Identifier createUniqueId(const char* name);

} // namespace dwen
