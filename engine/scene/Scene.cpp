/*
 * Turns scene JSON into a resource that can be instantiated repeatedly. loadFromMemory walks the
 * JSON recursively through parseNode and parseComponent, appending descriptions in pre-order and
 * filling ids_ from file ids to list indices. finishLoad resolves every description against ids_
 * and the resource manager, then drops ids_. instantiate creates one object per description and
 * then applies each description to its object. Node and component descriptions are created and
 * deleted under their own global mutex, g_nodeDescriptionMutex or g_componentDescriptionMutex,
 * because their allocators are shared between threads. The file also registers the description
 * factories and owns the pool that node descriptions are allocated from.
 */
#include "engine/scene/Scene.h"

#include "base/Log.h"
#include "engine/resources/ResourceEntry.h"

#include "engine/scene/Component.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/JsonIdentifier.h"
#include "engine/scene/ObjectPoolAllocator.h"
#include "engine/scene/PoolSizes.h"
#include "engine/scene/ScriptScope.h"
#include "engine/scene/WorldNode.h"

#include "base/DynamicFreeListAllocator.h"

namespace dwen {

namespace {

// One block holds both the chunk allocator and the object pool that draws from it. chunks is
// declared first, so it is constructed before the pool that keeps its address and destroyed after
// it.
struct NodeDescriptionPool {
    NodeDescriptionPool() : pool(&chunks) {}
    zund::DynamicFreeListAllocator chunks;
    ObjectPoolAllocator<WorldNodeDescription> pool;
};

// Stays null until createNodeDescriptionPool succeeds, and is null again after
// destroyNodeDescriptionPool.
NodeDescriptionPool* s_nodeDescriptionPool = nullptr;

// The worldNode flag picks the mutex that was held when the description was created: parseNode
// uses the node mutex, and createComponentDescription uses the component mutex. Deleting under the
// same mutex keeps each shared allocator behind a single lock.
void destroyDescription(BaseScriptObjectDescription* description) {
    if (description->worldNode) {
        pthread_mutex_lock(&g_nodeDescriptionMutex);
        delete description;
        pthread_mutex_unlock(&g_nodeDescriptionMutex);
    } else {
        pthread_mutex_lock(&g_componentDescriptionMutex);
        delete description;
        pthread_mutex_unlock(&g_componentDescriptionMutex);
    }
}

// Destroys the objects of a failed instantiation: every tree whose root has no parent yet (components go
// with their node). The roots are all found before the first is destroyed.
void destroyObjects(const Vector<BaseScriptObjectDescription*>& descriptions, const Vector<BaseScriptObject*>& objects) {
    // objects may be shorter than descriptions when creation stopped early. It is still aligned
    // index for index, because objects are pushed in description order and a failed object is
    // never pushed. A node with no parent is a root: either it is the scene root, or the apply
    // pass never reached the addChild that would attach it.
    Vector<WorldNode*> roots;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (descriptions[i]->worldNode) {
            auto* node = static_cast<WorldNode*>(objects[i]);
            if (node->parent() == nullptr) {
                roots.push_back(node);
            }
        }
    }
    for (WorldNode* root : roots) {
        destroyWorldNodeTree(root);
    }
}

// Capacity comes from the pool table row for this kind, or 128 when there is no row. A selects the
// chunk allocator. SoundListener passes zund::FreeListAllocator, and its table row is Fixed.
template <class T, class A = zund::DynamicFreeListAllocator> zund::Result registerDescriptionFactory(COMPONENT_TYPE kind) {
    const PoolSize* size = findPoolSize(FactoryGroup::ComponentDescription, kind);
    auto* factory = newFactory<ComponentDescriptionFactory<T, A>>(static_cast<int>(kind), zund::GlobalOrDefaultAllocator(),
                                                               size != nullptr ? size->capacity : 128u);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_componentDescriptionFactoryRegistry->registerFactory(factory);
}

} // namespace

// The file must have a rootWorldNode object. It is parsed with parentIndex -1, meaning no parent,
// and depth 0. Whatever failed part-way, destroyDescriptions removes every description and id
// already added, which keeps the header's "no description left" promise.
zund::Result Scene::loadFromMemory(const void* bytes, std::uint32_t size) {
    json::Document document;
    if (!document.parse(static_cast<const char*>(bytes), size, nullptr)) {
        return json::kResultParseFailed;
    }
    json::ValueRef root;
    zund::Result result = json::getMemberObject(document.root(), "rootWorldNode", &root);
    if (result == 0) {
        result = parseNode(root, -1, 0);
    }
    if (result != 0) {
        destroyDescriptions();
    }
    return result;
}

// Deeper nesting than kSceneMaxDepth is rejected. The node's index is the list size before it is
// pushed, so in pre-order a node comes before its components and its children's subtrees. Example:
// root at 0, its two components at 1 and 2, its first child at 3.
zund::Result Scene::parseNode(json::ValueRef object, std::int32_t parentIndex, std::int32_t depth) {
    if (depth > kSceneMaxDepth) {
        return json::kResultWrongType;
    }
    Identifier id;
    zund::Result result = json::getIdentifierMember(object, "id", &id);
    if (result != 0) {
        return result;
    }
    const auto index = static_cast<std::int32_t>(descriptions_.size());
    // Recorded before the description exists. If a later step fails, the load fails and
    // destroyDescriptions clears ids_. A repeated id overwrites the earlier mapping.
    ids_[id.index] = index;

    // The lock is held while allocating, because WorldNodeDescription's class allocator is the
    // shared pool, which createNodeDescriptionPool and destroyNodeDescriptionPool swap under the
    // same mutex.
    pthread_mutex_lock(&g_nodeDescriptionMutex);
    auto* description = new WorldNodeDescription();
    pthread_mutex_unlock(&g_nodeDescriptionMutex);
    if (description == nullptr) {
        return zund::kResultOutOfMemory;
    }
    description->parentIndex = parentIndex;
    // The description is not in descriptions_ yet, so it has to be destroyed here;
    // destroyDescriptions would not see it.
    if ((result = description->parse(object)) != 0) {
        destroyDescription(description);
        return result;
    }
    descriptions_.push_back(description);

    json::ValueRef components;
    std::uint32_t count = 0;
    // components and children are both required members. Components are parsed first, so their
    // indices directly follow their node, and each gets the node's index as its parent.
    if ((result = json::getMemberArray(object, "components", &components, &count)) != 0) {
        return result;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        json::ValueRef component;
        if ((result = json::getArrayElementOfType(components, i, json::ValueType::Object, &component)) != 0 ||
            (result = parseComponent(component, index)) != 0) {
            return result;
        }
    }
    json::ValueRef children;
    if ((result = json::getMemberArray(object, "children", &children, &count)) != 0) {
        return result;
    }
    // Each child recurses one level deeper, with this node's index as its parent.
    for (std::uint32_t i = 0; i < count; ++i) {
        json::ValueRef child;
        if ((result = json::getArrayElementOfType(children, i, json::ValueType::Object, &child)) != 0 ||
            (result = parseNode(child, index, depth + 1)) != 0) {
            return result;
        }
    }
    return 0;
}

// The id is mapped to the index this component will take when it is pushed. The type string must
// exactly match a name in kComponentKindNames. The description itself comes from the registered
// factory for that kind.
zund::Result Scene::parseComponent(json::ValueRef object, std::int32_t parentIndex) {
    Identifier id;
    zund::Result result = json::getIdentifierMember(object, "id", &id);
    if (result != 0) {
        return result;
    }
    ids_[id.index] = static_cast<std::int32_t>(descriptions_.size());
    const char* type = nullptr;
    if ((result = json::getMemberString(object, "type", &type)) != 0) {
        return result;
    }
    const COMPONENT_TYPE kind = componentKindFromName(type);
    if (kind == COMPONENT_TYPE_INVALID) {
        return kResultUnknownComponentKind;
    }
    ComponentDescription* description = nullptr;
    if ((result = createComponentDescription(kind, &description)) != 0) {
        return result;
    }
    description->parentIndex = parentIndex;
    if ((result = description->parse(object)) != 0) {
        destroyDescription(description);
        return result;
    }
    descriptions_.push_back(description);
    return 0;
}

// The failure record is cleared first, so any record found afterwards belongs to this scene.
// Resolution stops at the first failing description. A resource failure is logged only when its
// stored code equals the returned result, so an unknown-link failure is not reported with a stale
// record. On failure ids_ is kept; unload clears it.
zund::Result Scene::finishLoad() {
    clearResourceReferenceFailure();
    for (BaseScriptObjectDescription* description : descriptions_) {
        const zund::Result result = description->resolve(ids_);
        if (result != 0) {
            // A reference to a resource that is missing or of the wrong kind is named with its key.
            const ResourceReferenceFailure& failure = lastResourceReferenceFailure();
            if (failure.property != nullptr && failure.code == result) {
                const ResourceEntry* own = entry();
                const String name = own != nullptr ? String(" ") + own->id.getString() + " (" + own->content.path + ")"
                                                   : String();
                zund::Log("Scene%s: %s\n", name.c_str(), describeResourceReferenceFailure(failure).c_str());
            }
            return result;
        }
    }
    ids_.clear();
    return 0;
}

// Always succeeds; the same cleanup runs from the destructor.
zund::Result Scene::unload() {
    destroyDescriptions();
    return 0;
}

// Each description is deleted under its own mutex through destroyDescription.
void Scene::destroyDescriptions() {
    for (BaseScriptObjectDescription* description : descriptions_) {
        destroyDescription(description);
    }
    // The list's block goes too: an unloaded scene holds no memory.
    Vector<BaseScriptObjectDescription*>().swap(descriptions_);
    ids_.clear();
}

// Objects are built in two passes. The first pass creates every object in list order: nodes
// through WorldNode::create, and components through the factory, followed by their script object
// and attachment to their node. The second pass applies each description, which binds the script
// class, writes properties and links each node to its parent. Because every object exists before
// any apply runs, property links and listeners may name any index, earlier or later in the list.
zund::Result Scene::instantiate(WorldNode** root) {
    *root = nullptr;
    if (descriptions_.empty()) {
        return 0;
    }
    // Each instantiation has its own list: a script run by one may instantiate the same scene again. A
    // script run by a description may also destroy a component the list still holds.
    const ScriptScope scope;
    Vector<BaseScriptObject*> objects;
    objects.reserve(descriptions_.size());
    zund::Result result = 0;
    for (const BaseScriptObjectDescription* description : descriptions_) {
        if (description->worldNode) {
            WorldNode* node = nullptr;
            result = WorldNode::create(&node);
            if (result != 0) {
                // A failed create may still hand back a node. It is not in objects yet, so it is
                // destroyed here.
                if (node != nullptr) {
                    destroyWorldNodeTree(node);
                }
                break;
            }
            objects.push_back(node);
            continue;
        }
        const auto* componentDescription = static_cast<const ComponentDescription*>(description);
        Component* component = nullptr;
        if ((result = g_componentFactoryRegistry->create(componentDescription->kind, &component)) != 0) {
            break;
        }
        // A component is not in objects until it is attached, so on either failure it is destroyed
        // on its own before the loop stops.
        if ((result = component->createScriptObject()) != 0) {
            destroyComponent(component);
            break;
        }
        // parentIndex of a component description is always a node index set by parseNode, and
        // pre-order places that node earlier in objects.
        auto* node = static_cast<WorldNode*>(objects[static_cast<std::size_t>(description->parentIndex)]);
        if ((result = node->addComponent(component)) != 0) {
            destroyComponent(component);
            break;
        }
        objects.push_back(component);
    }
    if (result == 0) {
        // Apply runs in list order, so a parent node's description is applied before its child's.
        // The child's apply then calls addChild on the parent.
        for (std::size_t i = 0; i < descriptions_.size(); ++i) {
            if ((result = descriptions_[i]->apply(objects, objects[i])) != 0) {
                break;
            }
        }
    }
    // Components already attached to nodes are destroyed along with the trees.
    if (result != 0) {
        destroyObjects(descriptions_, objects);
        return result;
    }
    *root = static_cast<WorldNode*>(objects[0]);
    return 0;
}

// The pool table's Resource row for Scene gives the capacity (64), and the same value is the
// fallback.
zund::Result registerSceneFactory() {
    constexpr auto kKind = static_cast<std::uint32_t>(ResourceKind::Scene);
    const PoolSize* size = findPoolSize(FactoryGroup::Resource, static_cast<std::int32_t>(kKind));
    auto* factory = newFactory<ResourceFactory<Resource, Scene>>(kKind, zund::GlobalOrDefaultAllocator(),
                                                                  size != nullptr ? size->capacity : 64u);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_resourceFactoryRegistry->registerFactory(factory);
}

// A missing registry is reported as out of memory. Factories are registered in a fixed order, and
// registration stops at the first failure. Kinds named in kComponentKindNames but absent here
// (Video, Physics, ParticleSystem) get no description factory.
zund::Result registerComponentDescriptionFactories() {
    if (g_componentDescriptionFactoryRegistry == nullptr) {
        return zund::kResultOutOfMemory;
    }
    zund::Result result = registerDescriptionFactory<ScriptComponentDescription>(COMPONENT_TYPE_SCRIPT);
    if (result == 0) {
        result = registerDescriptionFactory<CameraComponentDescription>(COMPONENT_TYPE_CAMERA);
    }
    if (result == 0) {
        result = registerDescriptionFactory<SpriteComponentDescription>(COMPONENT_TYPE_SPRITE);
    }
    if (result == 0) {
        result = registerDescriptionFactory<TextureComponentDescription>(COMPONENT_TYPE_TEXTURE);
    }
    if (result == 0) {
        result = registerDescriptionFactory<AnimatedSpriteComponentDescription>(COMPONENT_TYPE_ANIMATED_SPRITE);
    }
    if (result == 0) {
        result = registerDescriptionFactory<TilemapComponentDescription>(COMPONENT_TYPE_TILEMAP);
    }
    if (result == 0) {
        result = registerDescriptionFactory<MeshComponentDescription>(COMPONENT_TYPE_MESH);
    }
    if (result == 0) {
        result = registerDescriptionFactory<LabelComponentDescription>(COMPONENT_TYPE_LABEL);
    }
    if (result == 0) {
        result = registerDescriptionFactory<AnimatorComponentDescription>(COMPONENT_TYPE_ANIMATOR);
    }
    if (result == 0) {
        result = registerDescriptionFactory<SoundComponentDescription>(COMPONENT_TYPE_SOUND);
    }
    if (result == 0) {
        result = registerDescriptionFactory<SoundListenerComponentDescription, zund::FreeListAllocator>(
            COMPONENT_TYPE_SOUND_LISTENER);
    }
    if (result == 0) {
        result = registerDescriptionFactory<ClickableComponentDescription>(COMPONENT_TYPE_CLICKABLE);
    }
    return result;
}

// Calling it again after success does nothing. The block comes from the global allocator and is
// built with placement new. The chunk allocator is then sized to hold
// kWorldNodeDescriptionsPerChunk elements of one description plus its link word each. If
// initialisation fails, the half-built pool is destroyed and freed.
zund::Result createNodeDescriptionPool() {
    if (s_nodeDescriptionPool != nullptr) {
        return 0;
    }
    void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(NodeDescriptionPool),
                                            alignof(NodeDescriptionPool), 0);
    if (block == nullptr) {
        return zund::kResultOutOfMemory;
    }
    auto* made = new (block) NodeDescriptionPool();
    const zund::Result result = made->chunks.Initialize(
        zund::GlobalOrDefaultAllocator(), ObjectPoolAllocator<WorldNodeDescription>::kElementSize,
        kWorldNodeDescriptionsPerChunk);
    if (zund::IsFailure(result)) {
        zund::DestroyAndFree(made, zund::GlobalOrDefaultAllocator());
        return result;
    }
    // Published under the node mutex, so a parseNode on a worker thread sees either the old
    // allocator or the complete new one.
    pthread_mutex_lock(&g_nodeDescriptionMutex);
    s_nodeDescriptionPool = made;
    WorldNodeDescription::s_allocator = &made->pool;
    pthread_mutex_unlock(&g_nodeDescriptionMutex);
    return 0;
}

// The class allocator is detached under the lock. The pool is freed after unlocking, because no
// new description can reach it by then.
void destroyNodeDescriptionPool() {
    if (s_nodeDescriptionPool == nullptr) {
        return;
    }
    pthread_mutex_lock(&g_nodeDescriptionMutex);
    WorldNodeDescription::s_allocator = nullptr;
    NodeDescriptionPool* pool = s_nodeDescriptionPool;
    s_nodeDescriptionPool = nullptr;
    pthread_mutex_unlock(&g_nodeDescriptionMutex);
    zund::DestroyAndFree(pool, zund::GlobalOrDefaultAllocator());
}

} // namespace dwen
