#pragma once
// Shorthands for the StateSaver field tables (only the table sources include this). `s` is the
// console record inside each locate function; record tables name the first record's members.

#include <cstdint>

#include "emulator/cpu/System.h"
#include "emulator/shell/state/StateSaverFields.h"

namespace statesaver {

template <typename T>
uint8_t* bytesOf(T& value) {
    return reinterpret_cast<uint8_t*>(&value);
}

// Never defined: it only names members inside sizeof in the shorthands below.
extern KMRD::System& s;

} // namespace statesaver

#define SAVER_LOCATE(expression) [](KMRD::System & s [[maybe_unused]]) { return bytesOf(expression); }

// One value of `width` stream bytes, held in a member of at most that size.
#define ONE(W, expression)                                                                            \
    ::statesaver::Field{.kind = ::statesaver::FieldKind::Value, .width = W, .count = 1,                \
                        .hostSize = sizeof(expression), .stride = sizeof(expression),                      \
                        .locate = SAVER_LOCATE(expression)}
// `n` values from an array element on.
#define ARRAY(W, n, expression)                                                                       \
    ::statesaver::Field{.kind = ::statesaver::FieldKind::Value, .width = W, .count = n,                \
                        .hostSize = sizeof(expression), .stride = sizeof(expression),                      \
                        .locate = SAVER_LOCATE(expression)}
// The low `width` bytes of a wider member.
#define LOW(W, expression)                                                                            \
    ::statesaver::Field{.kind = ::statesaver::FieldKind::Value, .width = W, .count = 1, .hostSize = W, \
                        .stride = W, .locate = SAVER_LOCATE(expression)}
// `n` raw bytes from a byte pointer.
#define BYTES(n, pointer)                                                                                 \
    ::statesaver::Field{.kind = ::statesaver::FieldKind::Value, .width = 1, .count = n, .hostSize = 1,     \
                        .stride = 1,                                                                       \
                        .locate = [](KMRD::System & s [[maybe_unused]]) {                                   \
                            return reinterpret_cast<uint8_t*>(pointer);                                    \
                        }}
// `n` positions of `width` bytes with no value of ours.
#define NONE(W, n) ::statesaver::Field{.kind = ::statesaver::FieldKind::Value, .width = W, .count = n}
// The access times of one map's pages.
#define ACCESS_TIMES(map, expression)                                                                     \
    ::statesaver::Field{.kind = ::statesaver::FieldKind::Value, .width = 2, .base = map,                  \
                        .flags = ::statesaver::kAccessTime, .count = KMRD::kPageCount, .hostSize = 2,     \
                        .stride = 2, .locate = SAVER_LOCATE(expression)}
#define RELATIVE(B, expression)                                                                        \
    ::statesaver::Field{.kind = ::statesaver::FieldKind::Relative, .base = B, .count = 1,               \
                        .stride = sizeof(void*), .locate = SAVER_LOCATE(expression)}
#define RELATIVES(B, n, expression)                                                                    \
    ::statesaver::Field{.kind = ::statesaver::FieldKind::Relative, .base = B, .count = n,               \
                        .stride = sizeof(void*), .locate = SAVER_LOCATE(expression)}
#define PAGES(map, expression)                                                                            \
    ::statesaver::Field{.kind = ::statesaver::FieldKind::PageTable, .base = map, .count = KMRD::kPageCount, \
                        .stride = sizeof(uintptr_t), .locate = SAVER_LOCATE(expression)}
#define RECORDS(n, recordBytes, table)                                                                    \
    ::statesaver::Field{.kind = ::statesaver::FieldKind::Record, .count = n, .stride = uint32_t(recordBytes), \
                        .sub = table}

// A field with flags added.
inline constexpr statesaver::Field withFlags(statesaver::Field field, uint8_t flags) {
    field.flags = uint8_t(field.flags | flags);
    return field;
}
#define FLAGGED(field, flags) withFlags(field, flags)

// A value field whose restored elements must pass `predicate` (host order), or the stream is refused.
inline constexpr statesaver::Field withAccepts(statesaver::Field field, bool (*predicate)(const uint8_t*)) {
    field.accepts = predicate;
    return field;
}
#define ACCEPTING(field, predicate) withAccepts(field, predicate)

// A field that only streams of `version` on carry.
inline constexpr statesaver::Field withSince(statesaver::Field field, uint8_t version) {
    field.sinceVersion = version;
    return field;
}
#define SINCE(field, version) withSince(field, version)
