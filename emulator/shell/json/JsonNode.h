#pragma once
// The tree a JSON document is read into, and the allocation functions it uses.

#include <cstddef>
#include <cstdint>

#include "emulator/shell/json/JsonReader.h"

// Every node, child array and string comes from jsonAllocate (malloc by default; the tag is passed on) and
// goes back through jsonFree.
extern void* (*jsonAllocate)(size_t size, int32_t tag);
void jsonFree(void* block);

struct JsonString {
    char* data = nullptr;   // zero-terminated; null when empty
    uint32_t length = 0;
};

struct JsonNode {
    int32_t type = 0;   // JsonToken
    JsonString name;    // empty for array elements
    uint32_t line = 0, column = 0;
    int64_t integerValue = 0;
    double realValue = 0.0;
    JsonString stringValue;
    int32_t tag = 0;
    JsonNode** children = nullptr;
    uint32_t childCount = 0, childCapacity = 0;

    static void Init(JsonNode& node, int32_t tag);
    static int32_t Read(JsonNode& node, JsonReader& reader);
    // The first child whose name is exactly key.
    static const JsonNode* FindMember(const JsonNode& node, const char* key);
    static int32_t DecodeString(const JsonRawText& raw, JsonString& target, int32_t tag);
    static void Destroy(JsonNode& node);
    static void DeleteOwned(JsonNode*& holder);
    static void DeleteOwned(JsonNode**& holder);
};

// Reads a document whose top level is an object or an array. On success root holds the tree (free it with
// JsonNode::DeleteOwned) and 0 is returned; otherwise the error code, root null, the message in the buffer.
int32_t parseJsonDocument(const char* text, char* errorBuffer, uint32_t errorSize, uint32_t flags, JsonNode*& root);
