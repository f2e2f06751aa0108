/*
 * Writes a small boot package to disk for tests: init.json, dependencies.json naming one scene
 * resource, and the start-up script. Every file goes through WriteText, which creates missing
 * directories first.
 */
#include "engine/testing/BootPackage.h"

#include <filesystem>
#include <fstream>

namespace dwen::testing {

namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(path, std::ios::binary) << text;
}

// kMinimalSceneJson as the text of a JSON string.
std::string EscapedMinimalScene() {
    std::string escaped;
    for (const char c : std::string(kMinimalSceneJson)) {
        // Quotes and backslashes gain a backslash and newlines become spaces, because the scene is
        // placed inside a JSON string value.
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        escaped += c == '\n' ? ' ' : c;
    }
    return escaped;
}

} // namespace

void InstallBootPackage(const std::string& root, const std::string& mainScript, const std::string& sceneType) {
    const std::filesystem::path base(root);
    WriteText(base / "init.json", R"({"engineFormat": 9, "defaultScene": "scene", "luaScripts": ["/main"],
  "localizationRootPath": "text", "localizationStringFilePath": "strings.json",
  "localePathFormats": ["<LANGUAGE>"]})");
    // The scene's content is the escaped minimal scene only for "Scene"; any other type gets an
    // empty object.
    WriteText(base / "dependencies.json",
              R"({"resources": [{"id": "scene", "type": ")" + sceneType + R"(", "contentType": 1, "content": ")" +
                  (sceneType == "Scene" ? EscapedMinimalScene() : std::string("{}")) + R"(", "groupId": "g"}],
  "resourceGroups": [{"id": "g", "resourceCount": 1, "minRefCount": 0}]})");
    WriteText(base / "resources" / "main", mainScript);
}

} // namespace dwen::testing
