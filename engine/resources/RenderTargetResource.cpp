/*
 * Reads a render target's width and height from JSON in loadFromMemory, then creates the target in
 * finishLoad; unload destroys it.
 */
#include "engine/resources/RenderTargetResource.h"

#include "engine/resources/ResourceManager.h"
#include "engine/resources/json/Json.h"

namespace dwen {

zund::Result RenderTargetResource::loadFromMemory(const void* bytes, std::uint32_t size) {
    json::Document document;
    if (!document.parse(static_cast<const char*>(bytes), size, nullptr)) {
        return kResultDatabaseNotJson;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    zund::Result result = json::getMemberInt(document.root(), "width", &width);
    // The size is stored only after both reads succeed, so a failed load leaves the earlier size
    // in place.
    if (zund::IsFailure(result) ||
        zund::IsFailure(result = json::getMemberInt(document.root(), "height", &height))) {
        return result;
    }
    target_.width = width;
    target_.height = height;
    return zund::kResultSuccess;
}

zund::Result RenderTargetResource::finishLoad() {
    return target_.create();
}

zund::Result RenderTargetResource::unload() {
    return target_.destroy();
}

} // namespace dwen
