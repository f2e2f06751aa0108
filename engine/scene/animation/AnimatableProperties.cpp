// The animatable properties of nodes and every component kind. Each setter has the side effects of the
// object's own operation; the plain-field rows only store.
#include "engine/resources/RenderTargetResource.h"
#include "engine/resources/SoundResource.h"
#include "engine/resources/ResourceEntry.h"
#include "engine/resources/SpriteResources.h"
#include "engine/resources/TextureResource.h"
#include "engine/resources/text/FontResource.h"
#include "engine/scene/AnimatedSpriteComponent.h"
#include "engine/scene/AnimatorComponent.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/ClickableComponent.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/MeshComponent.h"
#include "engine/scene/SoundComponent.h"
#include "engine/scene/SpriteComponent.h"
#include "engine/scene/TextureComponent.h"
#include "engine/scene/TilemapComponent.h"
#include "engine/scene/VisualComponent.h"
#include "engine/scene/WorldNode.h"
#include "engine/scene/animation/AnimatablePropertyRegistry.h"
#include "engine/scene/animation/SceneAnimation.h"

namespace dwen {

namespace {

using T = BASE_OBJECT_TYPE;

// Type-erased adapter stored in the registry. The template arguments fix both casts, so the caller
// must pass an object of Target (or a class derived from it) and a pointer to a real Value. The
// Identifier argument is ignored.
template <class Target, class Value, auto Apply>
void typedSetter(BaseScriptObject* target, const void* value, Identifier) {
    Apply(*static_cast<Target*>(target), *static_cast<const Value*>(value));
}

// Records the value type from PropertyValueTypeOf<Value>, so the registered type always matches
// what typedSetter reads. Apply must be usable as a template argument: a function or a captureless
// lambda.
template <class Target, class Value, auto Apply>
void add(AnimatablePropertyRegistry& registry, T type, const char* name) {
    registry.add(type, name, PropertyValueTypeOf<Value>::value, &typedSetter<Target, Value, Apply>);
}

// A key's resource cast to the class a setter takes: null stays null; a resource of another kind (the
// file may name any id) is not written at all.
template <class R> bool resourceAs(const ResourceValue& value, std::initializer_list<ResourceKind> kinds, R** out) {
    Resource* resource = value.get();
    if (resource == nullptr) {
        *out = nullptr;
        return true;
    }
    // A resource without an entry has no known kind, so it is rejected like a resource of the
    // wrong kind.
    if (resource->entry() == nullptr) {
        return false;
    }
    // Any listed kind is accepted; the Texture rows list both TextureResource and
    // RenderTargetResource.
    for (const ResourceKind kind : kinds) {
        if (resource->entry()->kind == kind) {
            *out = static_cast<R*>(resource);
            return true;
        }
    }
    return false;
}

// Components are taken in order r, g, b, a, so v[3] becomes alpha.
Color toColor(const Float4& v) { return Color{v[0], v[1], v[2], v[3]}; }

void registerNodeProperties(AnimatablePropertyRegistry& r) {
    constexpr T node = T::WORLD_NODE;
    add<WorldNode, bool, [](WorldNode& n, const bool& v) { n.setEnabled(v); }>(r, node, "Enabled");
    add<WorldNode, Float2, [](WorldNode& n, const Float2& v) { n.setLocalPosition(v[0], v[1]); }>(r, node, "LocalPosition");
    add<WorldNode, float, [](WorldNode& n, const float& v) { n.setLocalPositionX(v); }>(r, node, "LocalPositionX");
    add<WorldNode, float, [](WorldNode& n, const float& v) { n.setLocalPositionY(v); }>(r, node, "LocalPositionY");
    add<WorldNode, float, [](WorldNode& n, const float& v) { n.setLocalRotation(v); }>(r, node, "LocalRotation");
    add<WorldNode, Float2, [](WorldNode& n, const Float2& v) { n.setLocalScale(v[0], v[1]); }>(r, node, "LocalScale");
    add<WorldNode, float, [](WorldNode& n, const float& v) { n.setLocalScaleX(v); }>(r, node, "LocalScaleX");
    add<WorldNode, float, [](WorldNode& n, const float& v) { n.setLocalScaleY(v); }>(r, node, "LocalScaleY");
    // The local z-index is stored first and the derived world z-index is recomputed from it in the
    // same call.
    add<WorldNode, std::int32_t, [](WorldNode& n, const std::int32_t& v) {
        n.setZIndex(v);
        n.updateWorldZIndex();
    }>(r, node, "ZIndex");
    // Shifts the local index by the gap between the wanted and current world index. With local 2
    // and world 5, a key of 7 sets local 2 + 7 - 5 = 4; the offset of 3 between local and world is
    // kept, so the world index becomes 7.
    add<WorldNode, std::int32_t, [](WorldNode& n, const std::int32_t& v) {
        n.setZIndex(n.zIndex() + v - n.worldZIndex());
        n.updateWorldZIndex();
    }>(r, node, "WorldZIndex");
    add<WorldNode, bool, [](WorldNode& n, const bool& v) { n.setVisible(v); }>(r, node, "Visible");
    add<WorldNode, Float4, [](WorldNode& n, const Float4& v) {
        n.setColor(toColor(v));
        n.updateWorldColor();
    }>(r, node, "Color");
    // Keeps the current r, g and b and replaces only a, then recomputes the world color as the
    // Color row does.
    add<WorldNode, float, [](WorldNode& n, const float& v) {
        Color color = n.color();
        color.a = v;
        n.setColor(color);
        n.updateWorldColor();
    }>(r, node, "Alpha");
}

// Casts to Component, so every type passed here must derive from it.
void registerEnabled(AnimatablePropertyRegistry& r, T type) {
    add<Component, bool, [](Component& c, const bool& v) { c.setEnabled(v); }>(r, type, "Enabled");
}

// Maps are kept per exact type and nothing is inherited, so registerAnimatableProperties calls
// this once for each visual type.
void registerVisualProperties(AnimatablePropertyRegistry& r, T type) {
    registerEnabled(r, type);
    using V = VisualComponent;
    add<V, bool, [](V& c, const bool& v) { c.setVisible(v); }>(r, type, "Visible");
    add<V, std::int32_t, [](V& c, const std::int32_t& v) { c.setLayer(v); }>(r, type, "Layer");
    // ZIndex is a second name for the layer setter, so tracks using either name write the same
    // value.
    add<V, std::int32_t, [](V& c, const std::int32_t& v) { c.setLayer(v); }>(r, type, "ZIndex");
    // The setter is called only when the value differs from the current world z-index.
    add<V, std::int32_t, [](V& c, const std::int32_t& v) {
        if (v != c.worldZIndex()) {
            c.setWorldZIndex(v);
        }
    }>(r, type, "WorldZIndex");
    add<V, Float4, [](V& c, const Float4& v) { c.setColor(toColor(v)); }>(r, type, "Color");
    // Channels 0 to 3 are r, g, b and a, in the same order toColor uses; Alpha here is channel 3.
    add<V, float, [](V& c, const float& v) { c.setColorChannel(0, v); }>(r, type, "ColorR");
    add<V, float, [](V& c, const float& v) { c.setColorChannel(1, v); }>(r, type, "ColorG");
    add<V, float, [](V& c, const float& v) { c.setColorChannel(2, v); }>(r, type, "ColorB");
    add<V, float, [](V& c, const float& v) { c.setColorChannel(3, v); }>(r, type, "Alpha");
    add<V, std::int32_t, [](V& c, const std::int32_t& v) { c.setBlendPreset(v); }>(r, type, "BlendPreset");
}

void registerSpriteProperties(AnimatablePropertyRegistry& r) {
    constexpr T animated = T::ANIMATED_SPRITE;
    using A = AnimatedSpriteComponent;
    // A resource of another kind leaves the current animation untouched. A null resource is passed
    // on and clears it.
    add<A, ResourceValue, [](A& c, const ResourceValue& v) {
        SpriteAnimationResource* animation = nullptr;
        if (resourceAs(v, {ResourceKind::SpriteAnimationResource}, &animation)) {
            c.setAnimation(animation);
        }
    }>(r, animated, "SpriteAnimation");
    // The animated sprite's flips are written on the quad inside its state object, not through a
    // method of the component.
    add<A, bool, [](A& c, const bool& v) { c.state().quad.setFlipHorizontal(v); }>(r, animated, "FlipHorizontal");
    add<A, bool, [](A& c, const bool& v) { c.state().quad.setFlipVertical(v); }>(r, animated, "FlipVertical");

    constexpr T sprite = T::SPRITE_COMPONENT;
    using S = SpriteComponent;
    add<S, ResourceValue, [](S& c, const ResourceValue& v) {
        SpriteResource* resource = nullptr;
        if (resourceAs(v, {ResourceKind::SpriteResource}, &resource)) {
            c.setSprite(resource);
        }
    }>(r, sprite, "Sprite");
    add<S, Float2, [](S& c, const Float2& v) { c.quad().setSize(v[0], v[1]); }>(r, sprite, "Size");
    add<S, bool, [](S& c, const bool& v) { c.quad().setFlipHorizontal(v); }>(r, sprite, "FlipHorizontal");
    add<S, bool, [](S& c, const bool& v) { c.quad().setFlipVertical(v); }>(r, sprite, "FlipVertical");
}

void registerTextureProperties(AnimatablePropertyRegistry& r) {
    constexpr T mesh = T::MESH;
    // Meshes and texture components both accept a texture or a render target for their Texture
    // row.
    add<MeshComponent, ResourceValue, [](MeshComponent& c, const ResourceValue& v) {
        TextureResource* texture = nullptr;
        if (resourceAs(v, {ResourceKind::TextureResource, ResourceKind::RenderTargetResource}, &texture)) {
            c.setTexture(texture);
        }
    }>(r, mesh, "Texture");

    constexpr T type = T::TEXTURE_COMPONENT;
    using C = TextureComponent;
    add<C, ResourceValue, [](C& c, const ResourceValue& v) {
        TextureResource* texture = nullptr;
        if (resourceAs(v, {ResourceKind::TextureResource, ResourceKind::RenderTargetResource}, &texture)) {
            c.setTexture(texture);
        }
    }>(r, type, "Texture");
    add<C, Float2, [](C& c, const Float2& v) { c.setSize(v[0], v[1]); }>(r, type, "Size");
    // Width and Height read the other dimension back first, so it stays unchanged.
    add<C, float, [](C& c, const float& v) { c.setSize(v, c.height()); }>(r, type, "Width");
    add<C, float, [](C& c, const float& v) { c.setSize(c.width(), v); }>(r, type, "Height");
    add<C, Float2, [](C& c, const Float2& v) { c.setPivot(v[0], v[1]); }>(r, type, "Pivot");
    // Moves the rect's top-left corner and keeps its width and height. With left 0, top 0, right
    // 2, bottom 1 and a key of (0.5, 0.25), the rect becomes 0.5, 0.25 to 2.5, 1.25.
    add<C, Float2, [](C& c, const Float2& v) {
        c.setTextureRect(v[0], v[1], v[0] + (c.right() - c.left()), v[1] + (c.bottom() - c.top()));
    }>(r, type, "TextureOffset");
    add<C, float, [](C& c, const float& v) {
        c.setTextureRect(v, c.top(), v + (c.right() - c.left()), c.bottom());
    }>(r, type, "TextureOffsetX");
    add<C, float, [](C& c, const float& v) {
        c.setTextureRect(c.left(), v, c.right(), v + (c.bottom() - c.top()));
    }>(r, type, "TextureOffsetY");
    // Keeps the top-left corner and sets the extent from it. With left 0.5 and top 0.25, a key of
    // (3, 2) sets right to 3.5 and bottom to 2.25.
    add<C, Float2, [](C& c, const Float2& v) {
        c.setTextureRect(c.left(), c.top(), c.left() + v[0], c.top() + v[1]);
    }>(r, type, "TextureRepeat");
    add<C, float, [](C& c, const float& v) {
        c.setTextureRect(c.left(), c.top(), c.left() + v, c.bottom());
    }>(r, type, "TextureRepeatX");
    add<C, float, [](C& c, const float& v) {
        c.setTextureRect(c.left(), c.top(), c.right(), c.top() + v);
    }>(r, type, "TextureRepeatY");
}

void registerTilemapProperties(AnimatablePropertyRegistry& r) {
    constexpr T type = T::TILEMAP;
    using C = TilemapComponent;
    add<C, Float2, [](C& c, const Float2& v) { c.setTileSize(v[0], v[1]); }>(r, type, "TileSizeScreen");
    add<C, Float2, [](C& c, const Float2& v) { c.setTextureTileSize(v[0], v[1]); }>(r, type, "TileSizeTexture");
    // The grid size is read from integer keys, while both tile sizes use float pairs.
    add<C, Int2, [](C& c, const Int2& v) { c.setTileGridSize(v[0], v[1]); }>(r, type, "TileGridSize");
}

void registerLabelProperties(AnimatablePropertyRegistry& r) {
    constexpr T type = T::LABEL;
    using L = LabelComponent;
    // The key holds an interned identifier, and its string is handed to setText.
    add<L, Identifier, [](L& c, const Identifier& v) { c.setText(v.getString()); }>(r, type, "Text");
    add<L, ResourceValue, [](L& c, const ResourceValue& v) {
        FontResource* font = nullptr;
        if (resourceAs(v, {ResourceKind::FontResource}, &font)) {
            c.setFontResource(font);
        }
    }>(r, type, "FontResource");
    // The signed key is reinterpreted as unsigned, so -1 sets all 32 flag bits. Layout is marked
    // dirty only when the flags change, so repeated equal keys do not trigger a new layout.
    add<L, std::int32_t, [](L& c, const std::int32_t& v) {
        if (c.layout.flags != static_cast<std::uint32_t>(v)) {
            c.layout.flags = static_cast<std::uint32_t>(v);
            c.layout.dirty = true;
        }
    }>(r, type, "Flags");
    add<L, std::int32_t, [](L& c, const std::int32_t& v) { c.setWrapWidth(v); }>(r, type, "WrapWidth");
    add<L, Float2, [](L& c, const Float2& v) { c.setTextScale(v[0], v[1]); }>(r, type, "TextScale");
    add<L, std::int32_t, [](L& c, const std::int32_t& v) {
        // Same rule as Flags: the layout becomes dirty only when the spacing actually changes.
        if (c.layout.characterSpacing != v) {
            c.layout.characterSpacing = v;
            c.layout.dirty = true;
        }
    }>(r, type, "CharacterSpacingOffset");
    add<L, std::int32_t, [](L& c, const std::int32_t& v) {
        if (c.layout.lineSpacing != v) {
            c.layout.lineSpacing = v;
            c.layout.dirty = true;
        }
    }>(r, type, "LineHeightOffset");
    add<L, Float2, [](L& c, const Float2& v) {
        c.textOffsetX = v[0];
        c.textOffsetY = v[1];
    }>(r, type, "TextOffset");
    // The color rows take the four components in the same order as toColor.
    add<L, Float4, [](L& c, const Float4& v) { c.topColor = {v[0], v[1], v[2], v[3]}; }>(r, type, "TopColor");
    add<L, Float4, [](L& c, const Float4& v) { c.bottomColor = {v[0], v[1], v[2], v[3]}; }>(r, type, "BottomColor");
    add<L, bool, [](L& c, const bool& v) { c.shadow = v; }>(r, type, "HasShadow");
    add<L, Float4, [](L& c, const Float4& v) { c.shadowColor = {v[0], v[1], v[2], v[3]}; }>(r, type, "ShadowColor");
    add<L, Float2, [](L& c, const Float2& v) {
        c.shadowOffsetX = v[0];
        c.shadowOffsetY = v[1];
    }>(r, type, "ShadowOffset");
}

void registerCameraProperties(AnimatablePropertyRegistry& r) {
    constexpr T type = T::CAMERA;
    using C = CameraComponent;
    registerEnabled(r, type);
    add<C, std::int32_t, [](C& c, const std::int32_t& v) { c.setTargetScreen(v); }>(r, type, "TargetScreen");
    add<C, Float4, [](C& c, const Float4& v) { c.setViewport(v[0], v[1], v[2], v[3]); }>(r, type, "ViewportRect");
    add<C, std::int32_t, [](C& c, const std::int32_t& v) { c.setOrder(v); }>(r, type, "Order");
    // ClearScreen and ClearColor share one setter that takes both values, so each row reads the
    // other's current value back to keep it unchanged.
    add<C, bool, [](C& c, const bool& v) { c.setClear(v, c.clearColor()); }>(r, type, "ClearScreen");
    add<C, Float4, [](C& c, const Float4& v) { c.setClear(c.clearScreen(), toColor(v)); }>(r, type, "ClearColor");
    // The mask bits come from the file as a signed int and are reinterpreted as unsigned.
    add<C, std::int32_t, [](C& c, const std::int32_t& v) {
        c.setCategoryMask(static_cast<std::uint32_t>(v));
    }>(r, type, "CategoryMask");
    add<C, ResourceValue, [](C& c, const ResourceValue& v) {
        RenderTargetResource* target = nullptr;
        if (resourceAs(v, {ResourceKind::RenderTargetResource}, &target)) {
            c.setRenderTarget(target);
        }
    }>(r, type, "RenderTarget");
}

void registerAnimatorProperties(AnimatablePropertyRegistry& r) {
    constexpr T type = T::ANIMATOR;
    using C = AnimatorComponent;
    registerEnabled(r, type);
    // Only a resource whose entry is of kind SceneAnimation is accepted; a null resource clears
    // the animation.
    add<C, ResourceValue, [](C& c, const ResourceValue& v) {
        SceneAnimation* animation = nullptr;
        if (resourceAs(v, {ResourceKind::SceneAnimation}, &animation)) {
            c.setSceneAnimation(animation);
        }
    }>(r, type, "SceneAnimation");
    add<C, bool, [](C& c, const bool& v) { c.looped = v; }>(r, type, "Loop");
}

// Shared by the Layer and ZIndex rows. Unchanged values are skipped; otherwise the layer is set
// and the world z-index is recomputed.
void setClickableLayer(ClickableComponent& c, const std::int32_t& v) {
    if (c.layer() != v) {
        c.setLayer(v);
        c.updateWorldZIndex();
    }
}

void registerSoundAndClickableProperties(AnimatablePropertyRegistry& r) {
    registerEnabled(r, T::SOUND);
    add<SoundComponent, ResourceValue, [](SoundComponent& c, const ResourceValue& v) {
        SoundResource* sound = nullptr;
        if (resourceAs(v, {ResourceKind::SoundResource}, &sound)) {
            c.setSound(sound);
        }
    }>(r, T::SOUND, "SoundResource");

    constexpr T type = T::CLICKABLE;
    registerEnabled(r, type);
    add<ClickableComponent, std::int32_t, setClickableLayer>(r, type, "Layer");
    add<ClickableComponent, std::int32_t, setClickableLayer>(r, type, "ZIndex");
    // Same arithmetic as the node's WorldZIndex row: with layer 1, world 4 and a key of 6, the
    // layer becomes 1 + 6 - 4 = 3.
    add<ClickableComponent, std::int32_t, [](ClickableComponent& c, const std::int32_t& v) {
        if (v != c.worldZIndex()) {
            setClickableLayer(c, c.layer() + v - c.worldZIndex());
        }
    }>(r, type, "WorldZIndex");
    add<ClickableComponent, Float2, [](ClickableComponent& c, const Float2& v) { c.setCenter(v[0], v[1]); }>(
        r, type, "Center");
}

} // namespace

// No name is registered twice for the same type here, so the call order decides no row. Types
// without a map entry simply have no animatable properties.
void registerAnimatableProperties(AnimatablePropertyRegistry& registry) {
    registerNodeProperties(registry);
    registerEnabled(registry, T::COMPONENT);
    registerEnabled(registry, T::SCRIPT);
    registerEnabled(registry, T::SOUND_LISTENER);
    // Each exact visual type gets its own copy of the shared rows, because find looks up only the
    // object's exact type.
    for (const T visual : {T::VISUAL_COMPONENT, T::ANIMATED_SPRITE, T::LABEL, T::MESH, T::TILEMAP,
                           T::TEXTURE_COMPONENT, T::SPRITE_COMPONENT}) {
        registerVisualProperties(registry, visual);
    }
    registerSpriteProperties(registry);
    registerTextureProperties(registry);
    registerTilemapProperties(registry);
    registerLabelProperties(registry);
    registerCameraProperties(registry);
    registerAnimatorProperties(registry);
    registerSoundAndClickableProperties(registry);
}

} // namespace dwen
