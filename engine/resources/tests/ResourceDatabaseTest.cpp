/*
 * Tests the manager's database loading and path lookups, using JSON written into the fixture's
 * temporary directory. kDatabase mixes root-relative paths, inline content, scheme paths,
 * metadata, dependencies and groups, and the first test checks how each of these is stored. The
 * second test shows that one bad entry rolls back the whole database, including valid entries read
 * before it. The third covers script-side creation from a path, which makes entries and groups
 * outside any database and binds no object. Kinds get factories only through the fixture: raw
 * resources, the gated kind under SpriteSheet, and the sound metadata.
 */
#include "engine/resources/tests/ResourceFixture.h"

namespace dwen {
namespace {

class ResourceDatabase : public testing::ResourceTest {};

// The group counts match the members listed. The entry "raw" depends on "inline" three times and
// on "sheet" with a refCount of 0, and only "sound" carries a meta object.
constexpr const char* kDatabase = R"json({
  "resources": [
    {"id": "raw", "type": "RawResource", "path": "data/raw.bin", "groupId": "g1",
     "dependencies": [{"id": "inline", "refCount": 3}, {"id": "sheet", "refCount": 0}]},
    {"id": "inline", "type": "RawResource", "contentType": 1, "content": "hello", "groupId": "g2"},
    {"id": "sheet", "type": "SpriteSheet", "path": "/img/a.png", "groupId": "g2"},
    {"id": "sound", "type": "SoundResource", "path": "file://x/y.ogg", "groupId": "g3", "meta": {"volume": 0.5}},
    {"id": "plain", "type": "Resource", "path": "http://host/p", "groupId": "g3"},
    {"id": "camera", "type": "CameraCaptureResource", "path": "Img/A.PNG", "groupId": "g3"}
  ],
  "resourceGroups": [
    {"id": "g1", "resourceCount": 1, "minRefCount": 0},
    {"id": "g2", "resourceCount": 2, "minRefCount": 1},
    {"id": "g3", "resourceCount": 3, "minRefCount": 0}
  ]
})json";

TEST_F(ResourceDatabase, LoadsEntriesGroupsDependenciesAndMetadata) {
    // A zero result means the whole file loaded.
    ASSERT_EQ(loadDatabase(kDatabase), 0u);
    EXPECT_EQ(manager().entries().size(), 6u);
    const ResourceEntry* raw = entry("raw");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->kind, ResourceKind::RawResource);
    // The root is the fixture's temporary directory, so "data/raw.bin" is stored as directory_ +
    // "/data/raw.bin".
    EXPECT_EQ(raw->content.path, (directory_ + "/data/raw.bin").c_str());
    EXPECT_EQ(raw->group, manager().findGroup(id("g1")));
    // Loading only records the entry; no object exists until a request is made, so the state stays
    // NoObject.
    EXPECT_EQ(raw->state, ResourceState::NoObject);
    EXPECT_EQ(entry("sheet")->content.path, (directory_ + "/img/a.png").c_str());
    EXPECT_EQ(entry("sound")->content.path, "file://x/y.ogg");
    const ResourceEntry* inlined = entry("inline");
    EXPECT_EQ(inlined->content.contentType, 1u);
    // With contentType 1, the "content" string is kept as the entry's bytes instead of a path.
    EXPECT_EQ(std::string(inlined->content.bytes.begin(), inlined->content.bytes.end()), "hello");
    ASSERT_NE(entry("sound")->metadata, nullptr);
    // The meta object was read by TestMetaData, the metadata kind the fixture registers, which
    // picked out "volume".
    EXPECT_FLOAT_EQ(static_cast<testing::TestMetaData*>(entry("sound")->metadata)->volume, 0.5f);
    // Dependencies are keyed by the depending entry's id and keep the order in which the JSON
    // lists them.
    const auto& dependencies = manager().dependencies().at(id("raw"));
    ASSERT_EQ(dependencies.size(), 2u);
    EXPECT_EQ(dependencies[0].id, id("inline"));
    EXPECT_EQ(dependencies[0].refCount, 3);
    const ResourceGroup* g2 = manager().findGroup(id("g2"));
    EXPECT_EQ(g2->resourceCount, 2);
    EXPECT_EQ(g2->minRefCount, 1);
    // minRefCount is read from the JSON, but refCount starts at 0 because nothing has been
    // requested yet.
    EXPECT_EQ(g2->refCount, 0);
    // Kinds without a factory load into the database but cannot be requested.
    EXPECT_EQ(manager().requestResource(id("plain"), nullptr), 0x80650001u);
    EXPECT_EQ(manager().requestResource(id("camera"), nullptr), 0x80650001u);
    // An id that is absent from the database gets a different code from a kind that has no
    // factory.
    EXPECT_EQ(manager().requestResource(id("nothing"), nullptr), 0x80650008u);
    // Case-insensitive, inline entries never.
    EXPECT_EQ(manager().findEntryByPath((directory_ + "/IMG/a.PNG").c_str()), entry("sheet"));
    // "hello" is inline content, not a path, so it is never matched.
    EXPECT_EQ(manager().findEntryByPath("hello"), nullptr);
}

// Each row is a bad entry placed after a valid entry "a". The rows cover an unknown type,
// contentType 2, contentType 1 with a path but no content, a missing groupId, a meta object on the
// raw kind, and a dependency without a refCount.
TEST_F(ResourceDatabase, AFailedLoadLeavesNothing) {
    struct Case {
        const char* resource;
        zund::Result code;
    } cases[] = {
        {R"({"id": "b", "type": "Bitmap", "path": "p", "groupId": "g"})", 0x8065000d},
        {R"({"id": "b", "type": "RawResource", "contentType": 2, "path": "p", "groupId": "g"})", 0x8064000e},
        {R"({"id": "b", "type": "RawResource", "contentType": 1, "path": "p", "groupId": "g"})", 0x8064000d},
        {R"({"id": "b", "type": "RawResource", "path": "p"})", 0x8064000d},
        {R"({"id": "b", "type": "RawResource", "path": "p", "groupId": "g", "meta": {}})", 0x80650001},
        {R"({"id": "b", "type": "RawResource", "path": "p", "groupId": "g", "dependencies": [{"id": "a"}]})", 0x8064000d},
    };
    for (const Case& row : cases) {
        // Every database starts with the valid entry "a", so each row also shows that entries read
        // before the failure are discarded.
        const std::string text = std::string(R"({"resources": [{"id": "a", "type": "RawResource", "path": "p", "groupId": "g"}, )") +
                                 row.resource + R"(], "resourceGroups": []})";
        EXPECT_EQ(loadDatabase(text), row.code) << row.resource;
        ResourceEntry* found = nullptr;
        // "a" must be gone after the failed load, so the load is all or nothing across entries,
        // groups and dependencies.
        EXPECT_EQ(manager().getEntry(id("a"), &found), 0x80650008u);
        EXPECT_TRUE(manager().entries().empty());
        EXPECT_TRUE(manager().groups().empty());
        EXPECT_TRUE(manager().dependencies().empty());
    }
    // Text that is not JSON fails at parsing with its own code, before any entry is read.
    EXPECT_EQ(loadDatabase("{not json"), 0x8064000cu);
    // This goes straight to the manager with a path that was never written, so the file-open
    // failure code comes back unchanged.
    EXPECT_EQ(manager().loadDatabase((directory_ + "/missing.json").c_str()), 0x80000008u);
}

// Two script creations from the same path get distinct ids. Each gets its own one-entry group, so
// the manager ends with two entries and two groups.
TEST_F(ResourceDatabase, ScriptCreationsFromOnePathMakeTwoEntriesAndGroups) {
    const Map<String, String> options;
    const ResourceHandle<Resource> first = manager().createRawResourceFromPath("a/b.bin", options, ResourceKind::RawResource);
    const ResourceHandle<Resource> second = manager().createRawResourceFromPath("a/b.bin", options, ResourceKind::RawResource);
    EXPECT_NE(first.id(), second.id());
    // Creation makes only the entry, so the handle has no object bound.
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(manager().entries().size(), 2u);
    EXPECT_EQ(manager().groups().size(), 2u);
    ResourceEntry* made = nullptr;
    ASSERT_EQ(manager().getEntry(first.id(), &made), 0u);
    // Script paths are stored as given; only database paths are joined to resourceRoot.
    EXPECT_EQ(made->content.path, "a/b.bin"); // not joined to the root
    EXPECT_EQ(made->group->resourceCount, 1);
    // The get twin finds the existing entry, unbound while its group is not loaded.
    const ResourceHandle<Resource> again = manager().getFromPath("A/B.BIN", options, ResourceKind::RawResource);
    EXPECT_EQ(again.id(), first.id());
    EXPECT_EQ(again.get(), nullptr);
}

} // namespace
} // namespace dwen
