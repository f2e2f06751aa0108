/*
 * Parses, resolves and applies the descriptions that Scene keeps for each node and component. Each
 * description class reads its JSON members in a fixed order and stops at the first error. resolve
 * turns resource ids into handles checked against allowed kinds, and link ids into indices into
 * the scene's flat list. apply sets those values on the created object, always calling its base
 * class first. Script properties become a ScriptProperty tree at parse time and are written into
 * the object's Lua table at apply time. A file-wide record keeps the last failed resource
 * reference for Scene::finishLoad's log.
 */
#include "engine/scene/SceneDescription.h"

#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/resources/RenderTargetResource.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SoundResource.h"
#include "engine/scene/AnimatedSpriteComponent.h"
#include "engine/scene/AnimatorComponent.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/ClickableComponent.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/MeshComponent.h"
#include "engine/scene/SoundComponent.h"
#include "engine/scene/TilemapComponent.h"
#include "engine/scene/Component.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/JsonIdentifier.h"
#include "engine/scene/SpriteComponent.h"
#include "engine/scene/TextureComponent.h"
#include "engine/resources/SpriteResources.h"
#include "engine/resources/TextureResource.h"
#include "engine/scene/WorldNode.h"
#include "engine/scene/animation/SceneAnimation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace dwen {

namespace {

// The index is the COMPONENT_TYPE value, so the order must match the enum. Example:
// "MeshComponent" sits at index 8, the same key its pool table row uses.
constexpr const char* kComponentKindNames[kComponentTypeCount] = {
    "SpriteComponent", "AnimatedSpriteComponent", "TextureComponent", "TilemapComponent", "LabelComponent",
    "VideoComponent",  "PhysicsComponent",        "ScriptComponent",  "MeshComponent",    "CameraComponent",
    "AnimatorComponent", "SoundComponent",       "SoundListenerComponent", "ClickableComponent",
    "ParticleSystemComponent",
};

// A camera's targetScreen of 100 in the file is stored as kRenderTargetScreen and turns on reading
// the renderTarget member.
constexpr std::int32_t kTargetScreenRenderTarget = 100;
constexpr std::int32_t kRenderTargetScreen = 2;

// Declared ahead because parseProperty and parseProperties call each other for nested tables and
// arrays.
zund::Result parseProperties(json::ValueRef container, bool named, std::int32_t depth, Vector<ScriptProperty>* out);

// Only object members carry a name. Array elements keep the empty name, which writeProperties
// stores by position. JSON numbers are narrowed to float, so 16777217 becomes 16777216. An object
// is a link when it has both linkType and linkId, a script type variable when it has
// scriptTypeVariable, and otherwise a nested named table.
zund::Result parseProperty(json::ValueRef value, bool named, std::int32_t depth, ScriptProperty* property) {
    if (named) {
        property->name = g_identifierTable->intern(std::string_view(value.value->name, value.value->nameLength()));
    }
    switch (value.value->type()) {
    case json::ValueType::Null:
        property->kind = ScriptPropertyKind::Nil;
        return 0;
    case json::ValueType::Bool:
        property->kind = ScriptPropertyKind::Boolean;
        property->boolean = value.value->payload.boolean;
        return 0;
    case json::ValueType::Number:
        property->kind = ScriptPropertyKind::Number;
        property->number = static_cast<float>(value.value->payload.number);
        return 0;
    case json::ValueType::String:
        property->kind = ScriptPropertyKind::String;
        property->text.assign(value.value->payload.string.text, value.value->payload.string.length);
        return 0;
    case json::ValueType::Array:
        property->kind = ScriptPropertyKind::Array;
        return parseProperties(value, false, depth + 1, &property->entries);
    case json::ValueType::Object:
        break;
    }
    json::ValueRef linkType;
    json::ValueRef linkId;
    // Both members must be present. An object with only one of them falls through and is parsed as
    // an ordinary table.
    if (json::findMember(value, "linkType", &linkType) == 0 && json::findMember(value, "linkId", &linkId) == 0) {
        const char* type = nullptr;
        zund::Result result = json::getMemberString(value, "linkType", &type);
        if (result == 0) {
            result = json::getIdentifierMember(value, "linkId", &property->identifier);
        }
        if (result != 0) {
            return result;
        }
        if (std::strcmp(type, "UnlinkedResource") == 0) {
            property->kind = ScriptPropertyKind::UnlinkedResource;
        } else if (std::strcmp(type, "Resource") == 0) {
            property->kind = ScriptPropertyKind::Resource;
        } else if (std::strcmp(type, "WorldNode") == 0) {
            property->kind = ScriptPropertyKind::WorldNodeLink;
        } else if (std::strcmp(type, "Component") == 0) {
            property->kind = ScriptPropertyKind::ComponentLink;
        } else {
            return kResultBadScriptProperty;
        }
        // The id goes into the handle for all four link kinds. Later only Resource is resolved;
        // UnlinkedResource keeps just the id.
        property->resource.setId(property->identifier);
        return 0;
    }
    json::ValueRef variable;
    if (json::findMember(value, "scriptTypeVariable", &variable) == 0) {
        property->kind = ScriptPropertyKind::ScriptTypeVariable;
        return json::getIdentifierMember(value, "scriptTypeVariable", &property->identifier);
    }
    property->kind = ScriptPropertyKind::Table;
    return parseProperties(value, true, depth + 1, &property->entries);
}

// Nesting is bounded here, because each nested table or array adds one to depth. Children are
// visited by index, for objects as well as arrays. Each entry is appended before it is parsed, so
// a failure leaves a partial entry, which goes away when the caller destroys the description.
zund::Result parseProperties(json::ValueRef container, bool named, std::int32_t depth, Vector<ScriptProperty>* out) {
    if (depth > kSceneMaxDepth) {
        return json::kResultWrongType;
    }
    const std::uint32_t count = container.value->payload.children.count;
    out->reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        json::ValueRef element;
        zund::Result result = json::getArrayElement(container, i, &element);
        if (result != 0) {
            return result;
        }
        out->emplace_back();
        result = parseProperty(element, named, depth, &out->back());
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

// Holds only the most recent failure; each failing resolveReference overwrites it.
ResourceReferenceFailure s_referenceFailure;

// Without a resource manager every reference fails with kResultNoEntry, which the report words as
// "not in the database".
zund::Result resolveResource(ResourceHandle<Resource>* handle) {
    return g_resourceManager != nullptr ? g_resourceManager->resolveResourceHandle(handle) : kResultNoEntry;
}

// The kinds a description's reference may name: each description casts what it holds to the class of
// its kind, so a resource of another kind under the id must fail the load rather than reach the cast.
constexpr ResourceKind kSpriteKinds[] = {ResourceKind::SpriteResource};
constexpr ResourceKind kAnimationKinds[] = {ResourceKind::SpriteAnimationResource};
constexpr ResourceKind kTextureKinds[] = {ResourceKind::TextureResource, ResourceKind::RenderTargetResource};
constexpr ResourceKind kSheetKinds[] = {ResourceKind::SpriteSheet};
constexpr ResourceKind kFontKinds[] = {ResourceKind::FontResource};
constexpr ResourceKind kRenderTargetKinds[] = {ResourceKind::RenderTargetResource};
constexpr ResourceKind kSceneAnimationKinds[] = {ResourceKind::SceneAnimation};

// Resolves the reference of `property`; with allowed kinds, one of them must stand under the id (a wrong
// kind fails with 0x8064000e and leaves the handle unbound). The failure is kept for the scene's report.
zund::Result resolveReference(ResourceHandle<Resource>* handle, const char* property,
                              const ResourceKind* allowed = nullptr, std::size_t allowedCount = 0) {
    // found stays Resource when no kinds are checked. It also stays Resource when the resolved
    // handle has no object or no entry; that value is in none of the allowed lists, so such a
    // reference fails the kind check.
    zund::Result result = resolveResource(handle);
    ResourceKind found = ResourceKind::Resource;
    if (result == 0 && allowedCount != 0) {
        const ResourceEntry* entry = handle->get() != nullptr ? handle->get()->entry() : nullptr;
        found = entry != nullptr ? entry->kind : ResourceKind::Resource;
        if (std::find(allowed, allowed + allowedCount, found) == allowed + allowedCount) {
            handle->reset();
            result = json::kResultWrongType;
        }
    }
    if (result != 0) {
        // The record keeps the property name, id, code and allowed list as given. The names and
        // lists passed in are string literals, interned names and constant arrays.
        s_referenceFailure = {property, handle->id(), result, found, allowed, allowedCount};
    }
    return result;
}

// The empty id gives -1, meaning no link, and pushProperty turns -1 into nil. An id missing from
// the map fails the load. The map must still hold this load's ids, which finishLoad clears only
// after every description has resolved.
zund::Result linkIndex(const SceneIdMap& ids, Identifier id, std::int32_t* index) {
    if (id == s_emptyIdentifier) {
        *index = -1;
        return 0;
    }
    const auto found = ids.find(id.index);
    if (found == ids.end()) {
        return kResultUnknownLink;
    }
    *index = found->second;
    return 0;
}

// Resource properties are resolved without a kind check, UnlinkedResource is not resolved at all,
// link ids become list indices, and nested tables and arrays recurse.
zund::Result resolveProperties(const SceneIdMap& ids, Vector<ScriptProperty>* properties) {
    for (ScriptProperty& property : *properties) {
        zund::Result result = 0;
        switch (property.kind) {
        case ScriptPropertyKind::Resource:
            result = resolveReference(&property.resource, property.name.getString());
            break;
        case ScriptPropertyKind::WorldNodeLink:
        case ScriptPropertyKind::ComponentLink:
            result = linkIndex(ids, property.identifier, &property.linkIndex);
            break;
        case ScriptPropertyKind::Table:
        case ScriptPropertyKind::Array:
            result = resolveProperties(ids, &property.entries);
            break;
        default:
            break;
        }
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

// Pushes the property's Lua value; false when it has none (nil, a link to nothing).
zund::Result pushProperty(lua_State* state, const ScriptProperty& property, const Vector<BaseScriptObject*>& objects);

// Writes the entries into the table on the top of the stack (raw sets).
zund::Result writeProperties(lua_State* state, const Vector<ScriptProperty>& properties,
                             const Vector<BaseScriptObject*>& objects) {
    // position counts every entry, nil ones included, so an array keeps its JSON positions.
    // Example: [1, null, 3] sets t[1] = 1 and t[3] = 3 and leaves t[2] unset. For a named entry
    // the key is pushed and moved under the value, so that rawset at -3 sees table, key, value.
    int position = 0;
    for (const ScriptProperty& property : properties) {
        ++position;
        const zund::Result result = pushProperty(state, property, objects);
        if (result != 0) {
            return result;
        }
        // A nil value sets no key. A named nil property therefore leaves any earlier field in the
        // table as it was.
        if (lua_isnil(state, -1)) {
            lua_pop(state, 1);
            continue;
        }
        if (property.name == s_emptyIdentifier) {
            lua_rawseti(state, -2, position);
        } else {
            lua_pushstring(state, property.name.getString());
            lua_insert(state, -2);
            lua_rawset(state, -3);
        }
    }
    return 0;
}

// On success exactly one value is pushed. On failure nothing is left on the stack: the
// ScriptTypeVariable and Table branches pop what they pushed.
zund::Result pushProperty(lua_State* state, const ScriptProperty& property, const Vector<BaseScriptObject*>& objects) {
    switch (property.kind) {
    case ScriptPropertyKind::Nil:
        lua_pushnil(state);
        return 0;
    case ScriptPropertyKind::Boolean:
        lua_pushboolean(state, property.boolean ? 1 : 0);
        return 0;
    case ScriptPropertyKind::Number:
        lua_pushnumber(state, static_cast<double>(property.number));
        return 0;
    case ScriptPropertyKind::String:
        lua_pushlstring(state, property.text.data(), property.text.size());
        return 0;
    case ScriptPropertyKind::Identifier:
        lua_pushstring(state, property.identifier.getString());
        return 0;
    // The named global must currently be a table, otherwise applying the property fails.
    case ScriptPropertyKind::ScriptTypeVariable:
        lua_getglobal(state, property.identifier.getString());
        if (!lua_istable(state, -1)) {
            lua_pop(state, 1);
            return kResultBadScriptProperty;
        }
        return 0;
    case ScriptPropertyKind::UnlinkedResource:
    case ScriptPropertyKind::Resource: {
        const LuaValue handle = lua::pushResourceHandle(state, property.resource);
        handle.push(state);
        return 0;
    }
    case ScriptPropertyKind::WorldNodeLink:
    case ScriptPropertyKind::ComponentLink:
        // Both -1 (no link) and an index outside this instantiation's list push nil.
        if (property.linkIndex < 0 || static_cast<std::size_t>(property.linkIndex) >= objects.size()) {
            lua_pushnil(state);
        } else {
            objects[static_cast<std::size_t>(property.linkIndex)]->luaValue().push(state);
        }
        return 0;
    case ScriptPropertyKind::Table:
    case ScriptPropertyKind::Array: {
        // If an entry fails, the half-filled table is popped so the caller's stack stays balanced.
        lua_createtable(state, 0, 0);
        const zund::Result result = writeProperties(state, property.entries, objects);
        if (result != 0) {
            lua_pop(state, 1);
        }
        return result;
    }
    }
    // Reached only by a kind with no case above.
    return kResultBadScriptProperty;
}

// Four floats, read in red, green, blue, alpha order by the callers.
zund::Result parseColor(json::ValueRef object, const char* name, float* color) {
    return json::getMemberFloats(object, name, 4, color);
}

// A resource id member; the empty id means none.
zund::Result parseResourceId(json::ValueRef object, const char* name, ResourceHandle<Resource>* handle) {
    Identifier id;
    const zund::Result result = json::getIdentifierMember(object, name, &id);
    if (result == 0) {
        handle->setId(id);
    }
    return result;
}

// A kind reference: the empty id names nothing.
template <std::size_t N>
zund::Result resolveResourceId(ResourceHandle<Resource>* handle, const char* property, const ResourceKind (&allowed)[N]) {
    return handle->id() == s_emptyIdentifier ? 0 : resolveReference(handle, property, allowed, N);
}

} // namespace

const ResourceReferenceFailure& lastResourceReferenceFailure() {
    return s_referenceFailure;
}

void clearResourceReferenceFailure() {
    s_referenceFailure = {};
}

// The text is built in this order of cases: not in the database, not loaded, a code with no kind
// list, and a kind mismatch. A code with no kind list is printed as eight hex digits. A kind
// mismatch names the found kind, then the allowed kinds joined with "or", for example a texture
// reference to a font lists the two texture kinds.
String describeResourceReferenceFailure(const ResourceReferenceFailure& failure) {
    String text = String("\"") + (failure.property != nullptr ? failure.property : "?") + "\" names " +
                  failure.id.getString() + ", which is ";
    if (failure.code == kResultNoEntry) {
        return text + "not in the database";
    }
    if (failure.code == kResultNotLoaded) {
        return text + "not loaded";
    }
    if (failure.allowedCount == 0) {
        char code[16];
        std::snprintf(code, sizeof code, "%08x", failure.code);
        return text + "not usable (" + code + ")";
    }
    text += String("a ") + resourceKindName(failure.found) + ", not a ";
    for (std::size_t i = 0; i < failure.allowedCount; ++i) {
        text += String(i != 0 ? " or " : "") + resourceKindName(failure.allowed[i]);
    }
    return text;
}

// A null or unmatched name gives COMPONENT_TYPE_INVALID. Matching is exact and case-sensitive.
COMPONENT_TYPE componentKindFromName(const char* name) {
    if (name == nullptr) {
        return COMPONENT_TYPE_INVALID;
    }
    for (std::int32_t kind = 0; kind < kComponentTypeCount; ++kind) {
        if (std::strcmp(name, kComponentKindNames[kind]) == 0) {
            return static_cast<COMPONENT_TYPE>(kind);
        }
    }
    return COMPONENT_TYPE_INVALID;
}

// The component-description factories are shared by every thread loading scenes.
// destroyDescription frees under the same mutex.
zund::Result createComponentDescription(COMPONENT_TYPE kind, ComponentDescription** out) {
    if (g_componentDescriptionFactoryRegistry == nullptr) {
        return kResultNoFactoryForKey;
    }
    pthread_mutex_lock(&g_componentDescriptionMutex);
    const zund::Result result = g_componentDescriptionFactoryRegistry->create(kind, out);
    pthread_mutex_unlock(&g_componentDescriptionMutex);
    return result;
}

// scriptType and the properties object are both required. Properties are parsed as named entries
// at depth 0.
zund::Result BaseScriptObjectDescription::parse(json::ValueRef object) {
    zund::Result result = json::getIdentifierMember(object, "scriptType", &scriptType);
    if (result != 0) {
        return result;
    }
    json::ValueRef properties;
    if ((result = json::getMemberObject(object, "properties", &properties)) != 0) {
        return result;
    }
    return parseProperties(properties, true, 0, &scriptProperties);
}

zund::Result BaseScriptObjectDescription::resolve(const SceneIdMap& ids) {
    return resolveProperties(ids, &scriptProperties);
}

// The script class is bound first, so the object's Lua table exists before properties are written
// into it.
zund::Result BaseScriptObjectDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = target->bindScriptClass(scriptType.getString());
    if (result != 0) {
        return result;
    }
    return applyScriptProperties(objects, target);
}

// With no properties the object's table is not even checked. Otherwise it must be a live Lua
// table; it is pushed, filled by raw sets, and popped again.
zund::Result BaseScriptObjectDescription::applyScriptProperties(const Vector<BaseScriptObject*>& objects,
                                                                BaseScriptObject* target) const {
    if (scriptProperties.empty()) {
        return 0;
    }
    const LuaValue& table = target->luaValue();
    lua_State* state = table.state();
    if (state == nullptr || table.type() != LuaValue::Table) {
        return kResultBadScriptProperty;
    }
    table.push(state);
    const zund::Result result = writeProperties(state, scriptProperties, objects);
    lua_pop(state, 1);
    return result;
}

// Sets one property on an object that already exists. It returns 0 without setting anything when
// the object has no Lua table, for script type variables, tables and arrays, or when the value
// cannot be pushed. A link takes its value from the given object array; an index that is out of
// range or points to a null slot leaves value empty.
zund::Result BaseScriptObject::setScriptProperty(const ScriptProperty& property, const BaseScriptObject* const* objects,
                                                std::size_t objectCount) {
    lua_State* state = luaValue_.state();
    if (state == nullptr || luaValue_.type() != LuaValue::Table) {
        return 0;
    }
    LuaValue value;
    switch (property.kind) {
    case ScriptPropertyKind::ScriptTypeVariable:
    case ScriptPropertyKind::Table:
    case ScriptPropertyKind::Array:
        return 0;
    case ScriptPropertyKind::WorldNodeLink:
    case ScriptPropertyKind::ComponentLink:
        if (objects != nullptr && property.linkIndex >= 0 && static_cast<std::size_t>(property.linkIndex) < objectCount &&
            objects[property.linkIndex] != nullptr) {
            value = objects[property.linkIndex]->luaValue();
        }
        break;
    default: {
        const Vector<BaseScriptObject*> none;
        // Link kinds never reach this branch, so an empty object list is enough for pushProperty.
        if (pushProperty(state, property, none) != 0) {
            return 0;
        }
        value = LuaValue::fromStack(state, -1);
        lua_pop(state, 1);
        break;
    }
    }
    luaValue_.setFieldProtected(property.name.getString(), value);
    return 0;
}

// Every member is required, in this order. transform holds six floats.
zund::Result WorldNodeDescription::parse(json::ValueRef object) {
    zund::Result result = BaseScriptObjectDescription::parse(object);
    if (result == 0) {
        result = json::getIdentifierMember(object, "name", &name);
    }
    if (result == 0) {
        result = json::getMemberFloats(object, "transform", 6, transform);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "enabled", &enabled);
    }
    if (result == 0) {
        result = json::getMemberInt(object, "zIndex", &zIndex);
    }
    if (result == 0) {
        result = json::getMemberInt(object, "category", &category);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "visible", &visible);
    }
    if (result == 0) {
        result = parseColor(object, "color", color);
    }
    return result;
}

// The local matrix is set and then decomposed, and the cached world transform, z index and color
// are refreshed after their inputs change. The parent exists because every object was created
// before the apply pass.
zund::Result WorldNodeDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    zund::Result result = BaseScriptObjectDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    auto* node = static_cast<WorldNode*>(target);
    // The six floats go into the affine matrix in file order.
    node->setLocalMatrix(zund::Affine2x3{{transform[0], transform[1], transform[2], transform[3], transform[4], transform[5]}});
    node->decomposeLocalMatrix();
    node->invalidateWorldTransform();
    node->setEnabled(enabled);
    node->setCategory(category);
    node->setName(name);
    node->setZIndex(zIndex);
    node->updateWorldZIndex();
    node->setVisible(visible);
    node->setColor(Color{color[0], color[1], color[2], color[3]});
    node->updateWorldColor();
    if (parentIndex >= 0) {
        return static_cast<WorldNode*>(objects[static_cast<std::size_t>(parentIndex)])->addChild(node);
    }
    return 0;
}

// Adds only enabled, which ComponentDescription::apply passes to setEnabled.
zund::Result ComponentDescription::parse(json::ValueRef object) {
    const zund::Result result = BaseScriptObjectDescription::parse(object);
    if (result != 0) {
        return result;
    }
    return json::getMemberBool(object, "enabled", &enabled);
}

zund::Result ComponentDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = BaseScriptObjectDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    static_cast<Component*>(target)->setEnabled(enabled);
    return 0;
}

// blendMode must lie in 0..6 and is checked only after every member has been read. Wrap modes are
// read only when hasWrapModes_ is set; otherwise the two wrap-mode fields keep their existing
// values.
zund::Result VisualComponentDescription::parse(json::ValueRef object) {
    zund::Result result = ComponentDescription::parse(object);
    if (result == 0) {
        result = json::getMemberInt(object, "minFilterMode", &minFilterMode);
    }
    if (result == 0) {
        result = json::getMemberInt(object, "magFilterMode", &magFilterMode);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "visible", &visible);
    }
    if (result == 0) {
        result = parseColor(object, "color", color);
    }
    if (result == 0) {
        result = json::getMemberInt(object, "layer", &layer);
    }
    if (result == 0) {
        result = json::getMemberInt(object, "blendMode", &blendMode);
    }
    if (result != 0) {
        return result;
    }
    if (blendMode < 0 || blendMode > 6) {
        return kResultBadBlendMode;
    }
    if (!hasWrapModes_) {
        return 0;
    }
    result = json::getMemberInt(object, "horizontalWrapMode", &horizontalWrapMode);
    if (result == 0) {
        result = json::getMemberInt(object, "verticalWrapMode", &verticalWrapMode);
    }
    return result;
}

// The layer is set only when it differs, which avoids recomputing the world z index. The world
// color is recomputed after both color and visibility are set.
zund::Result VisualComponentDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = ComponentDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    auto* visual = static_cast<VisualComponent*>(target);
    visual->setColor(Color{color[0], color[1], color[2], color[3]});
    visual->setVisible(visible);
    visual->updateWorldColor();
    visual->setBlendPreset(blendMode);
    if (visual->layer() != layer) {
        visual->setLayer(layer);
        visual->updateWorldZIndex();
    }
    visual->setSamplerState(minFilterMode, magFilterMode, horizontalWrapMode, verticalWrapMode);
    return 0;
}

// Adds spriteId, a two-float size and the two flip flags.
zund::Result SpriteComponentDescription::parse(json::ValueRef object) {
    zund::Result result = VisualComponentDescription::parse(object);
    if (result == 0) {
        result = parseResourceId(object, "spriteId", &sprite);
    }
    if (result == 0) {
        result = json::getMemberFloats(object, "size", 2, size);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "hFlip", &hFlip);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "vFlip", &vFlip);
    }
    return result;
}

// The sprite must resolve to a SpriteResource unless its id is empty.
zund::Result SpriteComponentDescription::resolve(const SceneIdMap& ids) {
    const zund::Result result = VisualComponentDescription::resolve(ids);
    return result != 0 ? result : resolveResourceId(&sprite, "spriteId", kSpriteKinds);
}

zund::Result SpriteComponentDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = VisualComponentDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    auto* component = static_cast<SpriteComponent*>(target);
    // The sprite is null when no id was given.
    component->setSprite(static_cast<SpriteResource*>(sprite.get()));
    component->quad().setSize(size[0], size[1]);
    component->quad().setFlipHorizontal(hFlip);
    component->quad().setFlipVertical(vFlip);
    return 0;
}

zund::Result TextureComponentDescription::parse(json::ValueRef object) {
    zund::Result result = VisualComponentDescription::parse(object);
    if (result == 0) {
        result = parseResourceId(object, "textureId", &texture);
    }
    if (result == 0) {
        result = json::getMemberFloats(object, "size", 2, size);
    }
    if (result == 0) {
        result = json::getMemberFloats(object, "pivot", 2, pivot);
    }
    if (result == 0) {
        result = json::getMemberFloats(object, "uvOffset", 2, uvOffset);
    }
    if (result == 0) {
        result = json::getMemberFloats(object, "uvRepeat", 2, uvRepeat);
    }
    return result;
}

zund::Result TextureComponentDescription::resolve(const SceneIdMap& ids) {
    const zund::Result result = VisualComponentDescription::resolve(ids);
    return result != 0 ? result : resolveResourceId(&texture, "textureId", kTextureKinds);
}

zund::Result TextureComponentDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = VisualComponentDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    auto* component = static_cast<TextureComponent*>(target);
    component->setTexture(static_cast<TextureResource*>(texture.get()));
    // The rect spans from the offset to the offset plus the repeat. Example: uvOffset (0.25, 0)
    // and uvRepeat (2, 1) give (0.25, 0) to (2.25, 1).
    component->setTextureRect(uvOffset[0], uvOffset[1], uvOffset[0] + uvRepeat[0], uvOffset[1] + uvRepeat[1]);
    component->setSize(size[0], size[1]);
    component->setPivot(pivot[0], pivot[1]);
    return 0;
}

// categoryMask and targetScreen must be unsigned numbers. renderTarget is optional and is read
// only when targetScreen is 100.
zund::Result CameraComponentDescription::parse(json::ValueRef object) {
    zund::Result result = ComponentDescription::parse(object);
    if (result == 0) {
        result = json::getMemberFloats(object, "viewportRect", 4, viewport);
    }
    if (result == 0) {
        result = json::getMemberInt(object, "order", &order);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "clearScreen", &clearScreen);
    }
    if (result == 0) {
        result = parseColor(object, "clearColor", clearColor);
    }
    if (result == 0) {
        result = json::getMemberUnsignedStrict(object, "categoryMask", &categoryMask);
    }
    std::uint32_t screen = 0;
    if (result == 0) {
        result = json::getMemberUnsignedStrict(object, "targetScreen", &screen);
    }
    if (result != 0) {
        return result;
    }
    targetScreen = static_cast<std::int32_t>(screen);
    // Only the value 100 is rewritten; any other screen number is kept as read.
    if (screen == kTargetScreenRenderTarget) {
        targetScreen = kRenderTargetScreen;
        json::ValueRef target;
        if (json::findMember(object, "renderTarget", &target) == 0) {
            Identifier id;
            if ((result = json::getIdentifier(target, &id)) != 0) {
                return result;
            }
            renderTarget.setId(id);
        }
    }
    return 0;
}

// Resolved only when an id was given, and then it must be a RenderTargetResource.
zund::Result CameraComponentDescription::resolve(const SceneIdMap& ids) {
    const zund::Result result = ComponentDescription::resolve(ids);
    if (result != 0 || renderTarget.id() == s_emptyIdentifier) {
        return result;
    }
    return resolveResourceId(&renderTarget, "renderTarget", kRenderTargetKinds);
}

zund::Result CameraComponentDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = ComponentDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    auto* camera = static_cast<CameraComponent*>(target);
    camera->setTargetScreen(targetScreen);
    camera->setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    camera->setOrder(order);
    camera->setClear(clearScreen, Color{clearColor[0], clearColor[1], clearColor[2], clearColor[3]});
    camera->setCategoryMask(categoryMask);
    // The render target is null for cameras without one.
    camera->setRenderTarget(static_cast<RenderTargetResource*>(renderTarget.get()));
    return 0;
}

// time is read as whole milliseconds. listener is an id into the scene, which resolve turns into
// an index.
zund::Result AnimatorComponentDescription::parse(json::ValueRef object) {
    zund::Result result = ComponentDescription::parse(object);
    if (result == 0) {
        result = json::getMemberBool(object, "looped", &looped);
    }
    Identifier id;
    if (result == 0 && (result = json::getIdentifierMember(object, "animation", &id)) == 0) {
        animation.setId(id);
    }
    if (result == 0) {
        result = json::getMemberInt(object, "time", &timeMs);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "speed", &speed);
    }
    if (result == 0) {
        result = json::getIdentifierMember(object, "listener", &listener);
    }
    return result;
}

zund::Result AnimatorComponentDescription::resolve(const SceneIdMap& ids) {
    zund::Result result = ComponentDescription::resolve(ids);
    if (result == 0) {
        result = resolveResourceId(&animation, "animation", kSceneAnimationKinds);
    }
    // An empty listener id gives index -1, and apply then sets no listener.
    return result != 0 ? result : linkIndex(ids, listener, &listenerIndex);
}

zund::Result AnimatorComponentDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = ComponentDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    auto* animator = static_cast<AnimatorComponent*>(target);
    animator->looped = looped;
    animator->setSceneAnimation(static_cast<SceneAnimation*>(animation.get()));
    animator->speed = speed;
    // Milliseconds become seconds: 1500 gives 1.5.
    animator->setCurrentTime(static_cast<float>(timeMs) / 1000.0f);
    // A listener is set only for an index inside this instantiation's object list.
    if (listenerIndex >= 0 && static_cast<std::size_t>(listenerIndex) < objects.size()) {
        animator->setEventListener(objects[static_cast<std::size_t>(listenerIndex)]);
    }
    return 0;
}

// The shape object's type selects the fields read. A box reads width and height into size[0] and
// size[1], a circle reads only radius into size[0] and leaves size[1] as it was, and any other
// type fails.
zund::Result ClickableComponentDescription::parse(json::ValueRef object) {
    zund::Result result = ComponentDescription::parse(object);
    if (result == 0) {
        result = json::getMemberInt(object, "layer", &layer);
    }
    if (result == 0) {
        result = json::getMemberFloats(object, "center", 2, center);
    }
    if (result == 0) {
        result = json::getIdentifierMember(object, "clickCallbackComponent", &listener);
    }
    json::ValueRef shapeObject;
    if (result == 0) {
        result = json::getMemberObject(object, "shape", &shapeObject);
    }
    if (result == 0) {
        result = json::getMemberInt(shapeObject, "type", &shape);
    }
    if (result != 0) {
        return result;
    }
    switch (shape) {
    case ClickableComponent::kShapeBox:
        result = json::getMemberFloat(shapeObject, "width", &size[0]);
        return result != 0 ? result : json::getMemberFloat(shapeObject, "height", &size[1]);
    case ClickableComponent::kShapeCircle:
        return json::getMemberFloat(shapeObject, "radius", &size[0]);
    default:
        return json::kResultWrongType;
    }
}

// The click listener id becomes an index in the same way as the animator's listener.
zund::Result ClickableComponentDescription::resolve(const SceneIdMap& ids) {
    const zund::Result result = ComponentDescription::resolve(ids);
    return result != 0 ? result : linkIndex(ids, listener, &listenerIndex);
}

// As in VisualComponentDescription::apply, the layer and world z index are updated only on change.
// The listener is set only when its index is in range.
zund::Result ClickableComponentDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = ComponentDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    auto* clickable = static_cast<ClickableComponent*>(target);
    if (clickable->layer() != layer) {
        clickable->setLayer(layer);
        clickable->updateWorldZIndex();
    }
    clickable->setCenter(center[0], center[1]);
    clickable->setShape(shape, size[0], size[1]);
    if (listenerIndex >= 0 && static_cast<std::size_t>(listenerIndex) < objects.size()) {
        clickable->setClickListener(objects[static_cast<std::size_t>(listenerIndex)]);
    }
    return 0;
}

// Every member is required, read in this order.
zund::Result SoundComponentDescription::parse(json::ValueRef object) {
    zund::Result result = ComponentDescription::parse(object);
    if (result == 0) {
        result = parseResourceId(object, "soundId", &sound);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "loop", &loop);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "volume", &volume);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "pitch", &pitch);
    }
    if (result == 0) {
        result = json::getMemberInt(object, "priority", &priority);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "pan", &pan);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "autoPlay", &autoPlay);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "positional", &positional);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "minDistance", &minDistance);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "maxDistance", &maxDistance);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "stopWhenDisabled", &stopWhenDisabled);
    }
    return result;
}

zund::Result SoundComponentDescription::resolve(const SceneIdMap& ids) {
    const zund::Result result = ComponentDescription::resolve(ids);
    // Any kind resolves: a sound component given another kind plays nothing (apply checks the class).
    return result != 0 || sound.id() == s_emptyIdentifier ? result : resolveReference(&sound, "soundId");
}

zund::Result SoundComponentDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = ComponentDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    auto* component = static_cast<SoundComponent*>(target);
    // An id naming a resource of another kind gives no sound.
    component->setSound(dynamic_cast<SoundResource*>(sound.get()));
    SoundPlayParams& parameters = component->parameters();
    parameters.loop = loop ? 1 : 0;
    parameters.volume = volume;
    parameters.pitch = pitch;
    parameters.priority = static_cast<std::uint32_t>(priority);
    parameters.pan = pan;
    // Voice parameters are applied after all five play parameters have been written.
    component->applyVoiceParameters();
    component->autoPlay = autoPlay;
    component->setMinDistance(minDistance);
    component->setMaxDistance(maxDistance);
    component->setPositional(positional);
    component->stopWhenDisabled = stopWhenDisabled;
    return 0;
}


// text[limit] can be read because length > limit here. Example: limit 4, with "ab" followed by a
// three-byte character in bytes 2 to 4. Bytes 4 and 3 are continuation bytes, byte 2 is the lead,
// so the length is 2 and the result is "ab".
std::size_t utf8PrefixLength(const char* text, std::size_t length, std::size_t limit) {
    if (length <= limit) {
        return length;
    }
    std::size_t end = limit;
    // Step back over continuation bytes: the cut lands before the lead byte of a split character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0u) == 0x80u) {
        --end;
    }
    return end;
}

// Adds the animation id, looping and the two flip flags.
zund::Result AnimatedSpriteComponentDescription::parse(json::ValueRef object) {
    zund::Result result = VisualComponentDescription::parse(object);
    if (result == 0) {
        result = parseResourceId(object, "animation", &animation);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "looped", &looped);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "hFlip", &hFlip);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "vFlip", &vFlip);
    }
    return result;
}

// The animation must resolve to a SpriteAnimationResource unless its id is empty.
zund::Result AnimatedSpriteComponentDescription::resolve(const SceneIdMap& ids) {
    const zund::Result result = VisualComponentDescription::resolve(ids);
    return result != 0 ? result : resolveResourceId(&animation, "animation", kAnimationKinds);
}

zund::Result AnimatedSpriteComponentDescription::apply(const Vector<BaseScriptObject*>& objects,
                                                       BaseScriptObject* target) {
    const zund::Result result = VisualComponentDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    auto* component = static_cast<AnimatedSpriteComponent*>(target);
    component->state().looped = looped;
    component->setAnimation(static_cast<SpriteAnimationResource*>(animation.get()));
    component->state().quad.setFlipHorizontal(hFlip);
    component->state().quad.setFlipVertical(vFlip);
    return 0;
}

// tiles must be an array of exactly gridWidth × gridHeight strings, for example 12 for a 4 × 3
// grid. The names are interned here and matched against the sheet in resolve.
zund::Result TilemapComponentDescription::parse(json::ValueRef object) {
    zund::Result result = VisualComponentDescription::parse(object);
    if (result == 0) {
        result = parseResourceId(object, "spriteSheet", &spriteSheet);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "tileWidthScreen", &tileSizeScreen[0]);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "tileHeightScreen", &tileSizeScreen[1]);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "tileWidthTexture", &tileSizeTexture[0]);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "tileHeightTexture", &tileSizeTexture[1]);
    }
    if (result == 0) {
        result = json::getMemberInt(object, "tileGridWidth", &gridWidth);
    }
    if (result == 0) {
        result = json::getMemberInt(object, "tileGridHeight", &gridHeight);
    }
    json::ValueRef names;
    std::uint32_t count = 0;
    if (result == 0) {
        result = json::getMemberArray(object, "tiles", &names, &count);
    }
    if (result != 0) {
        return result;
    }
    // Computed wide: a negative or huge grid can never match an array's length.
    if (gridWidth < 0 || gridHeight < 0 ||
        static_cast<std::int64_t>(gridWidth) * static_cast<std::int64_t>(gridHeight) != static_cast<std::int64_t>(count)) {
        return kResultTileCount;
    }
    tileNames.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        json::ValueRef name;
        if ((result = json::getArrayElementOfType(names, i, json::ValueType::String, &name)) != 0) {
            return result;
        }
        tileNames.push_back(g_identifierTable->intern(
            std::string_view(name.value->payload.string.text, name.value->payload.string.length)));
    }
    return 0;
}

// The sheet reference goes straight to resolveReference, with SpriteSheet as the only allowed
// kind. Each tile name becomes the sheet's sprite index, and tileNames is released afterwards, so
// this conversion happens once per load.
zund::Result TilemapComponentDescription::resolve(const SceneIdMap& ids) {
    zund::Result result = VisualComponentDescription::resolve(ids);
    if (result == 0) {
        result = resolveReference(&spriteSheet, "spriteSheet", kSheetKinds, std::size(kSheetKinds));
    }
    if (result != 0) {
        return result;
    }
    const auto* sheet = static_cast<const SpriteSheet*>(spriteSheet.get());
    tiles.clear();
    tiles.reserve(tileNames.size());
    for (const Identifier name : tileNames) {
        const std::int32_t index = sheet != nullptr ? sheet->spriteIndex(name) : -1;
        // A name the sheet lacks, or an index above INT16_MAX (for example 40000), is stored as
        // -1.
        tiles.push_back(static_cast<std::int16_t>(index >= 0 && index <= INT16_MAX ? index : -1));
    }
    Vector<Identifier>().swap(tileNames);
    return 0;
}

// Tiles are laid out row by row, with i = row × gridWidth + column. Example: width 4, tile 5 goes
// to column 1, row 1. The i bound stops early when fewer tiles than cells are stored.
zund::Result TilemapComponentDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = VisualComponentDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    auto* component = static_cast<TilemapComponent*>(target);
    component->setSpriteSheet(static_cast<SpriteSheet*>(spriteSheet.get()));
    component->setTileSize(tileSizeScreen[0], tileSizeScreen[1]);
    component->setTextureTileSize(tileSizeTexture[0], tileSizeTexture[1]);
    component->setTileGridSize(gridWidth, gridHeight);
    std::size_t i = 0;
    for (std::int32_t row = 0; row < gridHeight; ++row) {
        for (std::int32_t column = 0; column < gridWidth && i < tiles.size(); ++column) {
            component->setTile(column, row, tiles[i++]);
        }
    }
    return 0;
}

// Beyond the visual fields only a texture id is read. Vertices come from scripts through
// MeshComponent.
zund::Result MeshComponentDescription::parse(json::ValueRef object) {
    const zund::Result result = VisualComponentDescription::parse(object);
    return result != 0 ? result : parseResourceId(object, "textureId", &texture);
}

zund::Result MeshComponentDescription::resolve(const SceneIdMap& ids) {
    const zund::Result result = VisualComponentDescription::resolve(ids);
    return result != 0 ? result : resolveResourceId(&texture, "textureId", kTextureKinds);
}

// Only the texture is applied; a null texture is passed when no id was given.
zund::Result MeshComponentDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = VisualComponentDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    static_cast<MeshComponent*>(target)->setTexture(static_cast<TextureResource*>(texture.get()));
    return 0;
}

namespace {

// Null slots in names are skipped. Text matching no name contributes flag 0.
std::uint32_t anchorFlag(const char* text, const char* const (&names)[4], const std::uint32_t (&flags)[4]) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (names[i] != nullptr && std::strcmp(text, names[i]) == 0) {
            return flags[i];
        }
    }
    return 0;
}

} // namespace

// The text is cut to kLabelTextMaxBytes at a UTF-8 character boundary. A leading '@' marks a
// localization key, and a doubled '@' escapes it. Example: "@title" becomes the key "title", "@@x"
// becomes the plain text "@x", and "@" alone becomes an empty localized key.
zund::Result LabelComponentDescription::parse(json::ValueRef object) {
    zund::Result result = VisualComponentDescription::parse(object);
    const char* raw = nullptr;
    std::uint32_t rawLength = 0;
    if (result == 0) {
        result = json::getMemberString(object, "text", &raw, &rawLength);
    }
    if (result == 0) {
        result = parseResourceId(object, "fontResource", &font);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "wordWrap", &wordWrap);
    }
    if (result == 0) {
        result = json::getMemberInt(object, "wrapWidth", &wrapWidth);
    }
    const char* horizontal = nullptr;
    const char* vertical = nullptr;
    const char* alignment = nullptr;
    if (result == 0) {
        result = json::getMemberString(object, "horizontalAnchor", &horizontal);
    }
    if (result == 0) {
        result = json::getMemberString(object, "verticalAnchor", &vertical);
    }
    if (result == 0) {
        result = json::getMemberString(object, "alignment", &alignment);
    }
    if (result == 0) {
        result = parseColor(object, "gradientcolortop", gradientTop);
    }
    if (result == 0) {
        result = parseColor(object, "gradientcolorbottom", gradientBottom);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "monospaced", &monospaced);
    }
    if (result == 0) {
        result = json::getMemberBool(object, "has_shadow", &shadow);
    }
    if (result == 0) {
        result = parseColor(object, "shadowcolor", shadowColor);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "shadowoffsetx", &shadowOffset[0]);
    }
    if (result == 0) {
        result = json::getMemberFloat(object, "shadowoffsety", &shadowOffset[1]);
    }
    if (result != 0) {
        return result;
    }
    text.assign(raw, utf8PrefixLength(raw, rawLength, kLabelTextMaxBytes));
    if (!text.empty() && text[0] == '@') {
        text.erase(0, 1);
        localized = text.empty() || text[0] != '@';
    }
    // Example: "Center", "Baseline" and "Left" give TEXTLAYOUT_HCENTER | TEXTLAYOUT_VBASELINE |
    // TEXTLAYOUT_ALIGNLEFT.
    layoutFlags = anchorFlag(horizontal, {"Left", "Center", "Right", nullptr},
                             {TEXTLAYOUT_HLEFT, TEXTLAYOUT_HCENTER, TEXTLAYOUT_HRIGHT, 0}) |
                  anchorFlag(vertical, {"Top", "Center", "Bottom", "Baseline"},
                             {TEXTLAYOUT_VTOP, TEXTLAYOUT_VCENTER, TEXTLAYOUT_VBOTTOM, TEXTLAYOUT_VBASELINE}) |
                  anchorFlag(alignment, {"Left", "Center", "Right", "Justify"},
                             {TEXTLAYOUT_ALIGNLEFT, TEXTLAYOUT_ALIGNCENTER, TEXTLAYOUT_ALIGNRIGHT,
                              TEXTLAYOUT_ALIGNJUSTIFY});
    return 0;
}

// The font must resolve to a FontResource unless its id is empty.
zund::Result LabelComponentDescription::resolve(const SceneIdMap& ids) {
    const zund::Result result = VisualComponentDescription::resolve(ids);
    return result != 0 ? result : resolveResourceId(&font, "fontResource", kFontKinds);
}

// kPlacementFlags is every bit except TEXTLAYOUT_MONOSPACED. The label keeps its own monospaced
// bit, and all other bits are replaced by layoutFlags. The monospaced bit is then toggled
// separately when it differs from the description. The layout is marked dirty only when its flags
// actually change.
zund::Result LabelComponentDescription::apply(const Vector<BaseScriptObject*>& objects, BaseScriptObject* target) {
    const zund::Result result = VisualComponentDescription::apply(objects, target);
    if (result != 0) {
        return result;
    }
    auto* label = static_cast<LabelComponent*>(target);
    label->setFontResource(static_cast<FontResource*>(font.get()));
    constexpr std::uint32_t kPlacementFlags = ~static_cast<std::uint32_t>(TEXTLAYOUT_MONOSPACED);
    const std::uint32_t flags = (label->layout.flags & ~kPlacementFlags) | layoutFlags;
    if (flags != label->layout.flags) {
        label->layout.flags = flags;
        label->layout.dirty = true;
    }
    // With word wrap off the label gets kInfiniteWrapWidth, whatever wrapWidth was read.
    label->setWrapWidth(wordWrap ? wrapWidth : kInfiniteWrapWidth);
    std::copy(std::begin(gradientTop), std::end(gradientTop), label->topColor.begin());
    std::copy(std::begin(gradientBottom), std::end(gradientBottom), label->bottomColor.begin());
    label->shadow = shadow;
    std::copy(std::begin(shadowColor), std::end(shadowColor), label->shadowColor.begin());
    label->shadowOffsetX = shadowOffset[0];
    label->shadowOffsetY = shadowOffset[1];
    if (monospaced != ((label->layout.flags & TEXTLAYOUT_MONOSPACED) != 0)) {
        label->layout.flags ^= TEXTLAYOUT_MONOSPACED;
        label->layout.dirty = true;
    }
    // A localized label receives the key through setLocalizedText and also keeps it in stringId.
    if (localized) {
        label->setLocalizedText(text.c_str());
        label->stringId = text;
    } else {
        label->setText(text.c_str());
    }
    return 0;
}

} // namespace dwen
