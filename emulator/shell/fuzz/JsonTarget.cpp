// Fuzz target json: the bytes as a document, read under every combination of the three flags.
#include <string>

#include "emulator/shell/fuzz/FuzzTarget.h"
#include "emulator/shell/json/JsonNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);   // the reader stops at the first NUL
    for (uint32_t flags = 0; flags < 8; ++flags) {
        char message[63];
        JsonNode* root = nullptr;
        parseJsonDocument(text.c_str(), message, sizeof message, flags, root);
        JsonNode::DeleteOwned(root);
    }
    return 0;
}
