#pragma once

#include "base/Result.h"
#include "engine/resources/ResourceHandle.h"
#include "engine/resources/json/Json.h"
#include "engine/resources/render/Rect.h"
#include "engine/scene/ClassAllocator.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"

#include <cstdint>

namespace dwen {

class BaseScriptObject;

inline constexpr zund::Result kResultUnknownComponentKind = 0x80650004;
inline constexpr zund::Result kResultUnknownLink = 0x80650005;
inline constexpr zund::Result kResultBadScriptProperty = 0x8065000f;
inline constexpr zund::Result kResultBadBlendMode = 0x80000005;
inline constexpr zund::Result kResultTileCount = 0x80650015;

// Nesting of nodes and of script properties beyond this fails the parse (it recurses per level).
inline constexpr std::int32_t kSceneMaxDepth = 64;

// The resource reference whose resolve failed last (main thread, during a scene's finishLoad): the key or
// property it came from, the id, the code, and for a resource of another kind the kind found and the
// kinds that may stand there.
struct ResourceReferenceFailure {
    const char* property = nullptr;
    Identifier id;
    zund::Result code = 0;
    ResourceKind found = ResourceKind::Resource;
    const ResourceKind* allowed = nullptr;
    std::size_t allowedCount = 0;
};
const ResourceReferenceFailure& lastResourceReferenceFailure();
void clearResourceReferenceFailure();
// "\"spriteId\" names spr_x, which is a TextureResource, not a SpriteResource" (or "not in the database",
// "not loaded").
String describeResourceReferenceFailure(const ResourceReferenceFailure& failure);

enum class ScriptPropertyKind : std::int32_t {
    Nil = 0,
    Boolean = 1,
    Number = 2,
    String = 3,
    Identifier = 4,
    ScriptTypeVariable = 5,
    UnlinkedResource = 6,
    Resource = 7,
    WorldNodeLink = 8,
    ComponentLink = 9,
    Table = 10,
    Array = 11,
};

// One member of an object's script table (the empty name inside arrays).
struct ScriptProperty {
    Identifier name;
    ScriptPropertyKind kind = ScriptPropertyKind::Nil;
    bool boolean = false;
    float number = 0.0f;
    String text;
    Identifier identifier;              // kinds 4, 5 (the global's name), 6-9 (the linked id)
    ResourceHandle<Resource> resource;  // kinds 6, 7
    std::int32_t linkIndex = -1;        // kinds 8, 9 after resolution
    Vector<ScriptProperty> entries;     // kinds 10, 11
};

// The resolution context of a scene: where each id of the file landed in the description list.
using SceneIdMap = Map<std::int32_t, std::int32_t>;

// Parsed state of one scene object; instantiation applies it to a fresh object of the same list index.
class BaseScriptObjectDescription {
public:
    virtual ~BaseScriptObjectDescription() = default;
    // The common keys: "scriptType" and "properties".
    virtual zund::Result parse(json::ValueRef object);
    virtual zund::Result resolve(const SceneIdMap& ids);
    // Binds the class and writes the script properties.
    virtual zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target);

    zund::Result applyScriptProperties(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) const;

    bool worldNode = false;
    Identifier scriptType;
    Vector<ScriptProperty> scriptProperties;
    std::int32_t parentIndex = -1;
};

class WorldNodeDescription final : public BaseScriptObjectDescription {
    DWEN_CLASS_ALLOCATOR(WorldNodeDescription)

public:
    WorldNodeDescription() { worldNode = true; }
    zund::Result parse(json::ValueRef object) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    float transform[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    bool enabled = true;
    std::int32_t category = 0;
    Identifier name;
    std::int32_t zIndex = 0;
    bool visible = true;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class ComponentDescription : public BaseScriptObjectDescription {
public:
    explicit ComponentDescription(COMPONENT_TYPE componentKind) : kind(componentKind) {}
    // The common keys, then "enabled".
    zund::Result parse(json::ValueRef object) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    COMPONENT_TYPE kind;
    bool enabled = true;
};

class ScriptComponentDescription final : public ComponentDescription {
    DWEN_CLASS_ALLOCATOR(ScriptComponentDescription)

public:
    ScriptComponentDescription() : ComponentDescription(COMPONENT_TYPE_SCRIPT) {}
};

// The keys every drawn kind shares. Kinds without wrap keys store 3 (clamp), which samples as repeat.
class VisualComponentDescription : public ComponentDescription {
public:
    explicit VisualComponentDescription(COMPONENT_TYPE componentKind, bool hasWrapModes)
        : ComponentDescription(componentKind), hasWrapModes_(hasWrapModes) {}
    zund::Result parse(json::ValueRef object) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    std::int32_t blendMode = 0;
    bool visible = true;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t layer = 0;
    std::int32_t minFilterMode = 0;
    std::int32_t magFilterMode = 0;
    std::int32_t horizontalWrapMode = 3;
    std::int32_t verticalWrapMode = 3;

private:
    bool hasWrapModes_;
};

class SpriteComponentDescription final : public VisualComponentDescription {
    DWEN_CLASS_ALLOCATOR(SpriteComponentDescription)

public:
    SpriteComponentDescription() : VisualComponentDescription(COMPONENT_TYPE_SPRITE, false) {}
    zund::Result parse(json::ValueRef object) override;
    zund::Result resolve(const SceneIdMap& ids) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    ResourceHandle<Resource> sprite;
    float size[2] = {0.0f, 0.0f};
    bool hFlip = false;
    bool vFlip = false;
};

class TextureComponentDescription final : public VisualComponentDescription {
    DWEN_CLASS_ALLOCATOR(TextureComponentDescription)

public:
    TextureComponentDescription() : VisualComponentDescription(COMPONENT_TYPE_TEXTURE, true) {}
    zund::Result parse(json::ValueRef object) override;
    zund::Result resolve(const SceneIdMap& ids) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    ResourceHandle<Resource> texture;
    float size[2] = {0.0f, 0.0f};
    float pivot[2] = {0.0f, 0.0f};
    float uvOffset[2] = {0.0f, 0.0f};
    float uvRepeat[2] = {1.0f, 1.0f};
};

class AnimatedSpriteComponentDescription final : public VisualComponentDescription {
    DWEN_CLASS_ALLOCATOR(AnimatedSpriteComponentDescription)

public:
    AnimatedSpriteComponentDescription() : VisualComponentDescription(COMPONENT_TYPE_ANIMATED_SPRITE, false) {}
    zund::Result parse(json::ValueRef object) override;
    zund::Result resolve(const SceneIdMap& ids) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    ResourceHandle<Resource> animation;
    bool looped = false;
    bool hFlip = false;
    bool vFlip = false;
};

class TilemapComponentDescription final : public VisualComponentDescription {
    DWEN_CLASS_ALLOCATOR(TilemapComponentDescription)

public:
    TilemapComponentDescription() : VisualComponentDescription(COMPONENT_TYPE_TILEMAP, false) {}
    zund::Result parse(json::ValueRef object) override;
    // The sheet is always resolved; tile names become sheet indices (-1 for a name the sheet lacks).
    zund::Result resolve(const SceneIdMap& ids) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    ResourceHandle<Resource> spriteSheet;
    float tileSizeScreen[2] = {0.0f, 0.0f};
    float tileSizeTexture[2] = {0.0f, 0.0f};
    std::int32_t gridWidth = 0;
    std::int32_t gridHeight = 0;
    Vector<Identifier> tileNames;  // until resolve
    Vector<std::int16_t> tiles;
};

class MeshComponentDescription final : public VisualComponentDescription {
    DWEN_CLASS_ALLOCATOR(MeshComponentDescription)

public:
    MeshComponentDescription() : VisualComponentDescription(COMPONENT_TYPE_MESH, true) {}
    zund::Result parse(json::ValueRef object) override;
    zund::Result resolve(const SceneIdMap& ids) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    ResourceHandle<Resource> texture;
};

// Label texts keep at most this many bytes, cut at a character boundary.
inline constexpr std::size_t kLabelTextMaxBytes = 255;

class LabelComponentDescription final : public VisualComponentDescription {
    DWEN_CLASS_ALLOCATOR(LabelComponentDescription)

public:
    LabelComponentDescription() : VisualComponentDescription(COMPONENT_TYPE_LABEL, false) {}
    // "@ID" is the localized string ID, "@@text" the plain text "@text".
    zund::Result parse(json::ValueRef object) override;
    zund::Result resolve(const SceneIdMap& ids) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    String text;
    bool localized = false;
    ResourceHandle<Resource> font;
    bool wordWrap = false;
    std::int32_t wrapWidth = 0;
    std::uint32_t layoutFlags = 0;  // anchors and alignment
    float gradientTop[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float gradientBottom[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool monospaced = false;
    bool shadow = false;
    float shadowColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float shadowOffset[2] = {0.0f, 0.0f};
};

// The longest prefix of at most `limit` bytes that does not end inside a UTF-8 sequence.
std::size_t utf8PrefixLength(const char* text, std::size_t length, std::size_t limit);

class CameraComponentDescription final : public ComponentDescription {
    DWEN_CLASS_ALLOCATOR(CameraComponentDescription)

public:
    CameraComponentDescription() : ComponentDescription(COMPONENT_TYPE_CAMERA) {}
    zund::Result parse(json::ValueRef object) override;
    zund::Result resolve(const SceneIdMap& ids) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    float viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::int32_t order = 0;
    bool clearScreen = false;
    float clearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::uint32_t categoryMask = 0;
    std::int32_t targetScreen = 0;
    ResourceHandle<Resource> renderTarget;
};

class AnimatorComponentDescription final : public ComponentDescription {
    DWEN_CLASS_ALLOCATOR(AnimatorComponentDescription)

public:
    AnimatorComponentDescription() : ComponentDescription(COMPONENT_TYPE_ANIMATOR) {}
    zund::Result parse(json::ValueRef object) override;
    // The animation (an id of another kind fails with 0x8064000e) and the listener's list index.
    zund::Result resolve(const SceneIdMap& ids) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    bool looped = false;
    ResourceHandle<Resource> animation;
    std::int32_t timeMs = 0;
    float speed = 1.0f;
    Identifier listener;
    std::int32_t listenerIndex = -1;
};

class ClickableComponentDescription final : public ComponentDescription {
    DWEN_CLASS_ALLOCATOR(ClickableComponentDescription)

public:
    ClickableComponentDescription() : ComponentDescription(COMPONENT_TYPE_CLICKABLE) {}
    // "shape" type 0 reads "width" and "height", 1 "radius"; any other type is a wrong value.
    zund::Result parse(json::ValueRef object) override;
    zund::Result resolve(const SceneIdMap& ids) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    std::int32_t layer = 0;
    float center[2] = {0.0f, 0.0f};
    std::int32_t shape = 0;
    float size[2] = {0.0f, 0.0f};
    Identifier listener;
    std::int32_t listenerIndex = -1;
};

class SoundComponentDescription final : public ComponentDescription {
    DWEN_CLASS_ALLOCATOR(SoundComponentDescription)

public:
    SoundComponentDescription() : ComponentDescription(COMPONENT_TYPE_SOUND) {}
    zund::Result parse(json::ValueRef object) override;
    zund::Result resolve(const SceneIdMap& ids) override;
    zund::Result apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) override;

    ResourceHandle<Resource> sound;
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    std::int32_t priority = 128;
    float pan = 0.0f;
    bool autoPlay = false;
    bool positional = false;
    float minDistance = 0.0f;
    float maxDistance = 100.0f;
    bool stopWhenDisabled = true;
};

// Kept in a fixed pool of 64; the common keys only.
class SoundListenerComponentDescription final : public ComponentDescription {
    DWEN_CLASS_ALLOCATOR(SoundListenerComponentDescription)

public:
    SoundListenerComponentDescription() : ComponentDescription(COMPONENT_TYPE_SOUND_LISTENER) {}
};

// Exact, case-sensitive kind name ("SpriteComponent" ...); -1 for any other text.
COMPONENT_TYPE componentKindFromName(const char* name);

// A description of the kind: 0x80650001 for a kind without a description class yet, 0x80000007 without
// memory.
zund::Result createComponentDescription(COMPONENT_TYPE kind, ComponentDescription** out);

} // namespace dwen
