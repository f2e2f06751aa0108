/*
 * Maps image type names, pixel format names and file endings to formats, and fills
 * ImageResourceMetaData from a resource entry and its JSON "meta" block. initFromEntry runs first
 * and picks a file format from the path's ending. readJson then reads the "Linux" object, whose
 * "type" can override that format. Only a RAW format also requires a pixel format, width, height
 * and mipmap count. Each lookup is an exact, case-sensitive match against a fixed table.
 */
#include "engine/resources/ImageResourceMetaData.h"

#include "engine/resources/ResourceEntry.h"

#include <cstring>

namespace dwen {

namespace {

struct FileFormatName {
    const char* name;
    ImageFileFormat format;
};

// "JPG" and "JPEG" both give ImageFileFormat::JPG. No other name maps to a format.
constexpr FileFormatName kFileFormatNames[] = {
    {"RAW", ImageFileFormat::RAW}, {"PNG", ImageFileFormat::PNG}, {"WEBP", ImageFileFormat::WEBP},
    {"TGA", ImageFileFormat::TGA}, {"JPG", ImageFileFormat::JPG}, {"JPEG", ImageFileFormat::JPG},
};

// pixelFormatFromName returns the index of the matching name as the pixel format, so each name's
// position in this array is its format number.
constexpr const char* kPixelFormatNames[gfx::kPixelFormatCount] = {
    "R4G4B4A4", "R5G6B5", "R5G5B5A1", "R8G8B8", "R8G8B8A8", "A8", "Z16", "Z24", "Z24S8", "Z32",
};

struct Ending {
    const char* text;
    ImageFileFormat format;
};

constexpr Ending kEndings[] = {
    {".png", ImageFileFormat::PNG}, {".webp", ImageFileFormat::WEBP}, {".tga", ImageFileFormat::TGA},
    {".jpg", ImageFileFormat::JPG}, {".jpeg", ImageFileFormat::JPG},
};

// Takes the length from the caller rather than measuring the text. Example: "a.png" has length 5
// and ".png" has length 4, so the last 4 bytes are compared. A text shorter than the ending fails
// the length test before memcmp runs.
bool EndsWith(const char* text, std::size_t length, const char* ending) {
    const std::size_t endingLength = std::strlen(ending);
    return length >= endingLength && std::memcmp(text + length - endingLength, ending, endingLength) == 0;
}

} // namespace

// On failure *format is left unchanged, which lets callers ignore the result and keep the previous
// format.
zund::Result imageFileFormatFromName(const char* name, ImageFileFormat* format) {
    for (const FileFormatName& row : kFileFormatNames) {
        if (std::strcmp(row.name, name) == 0) {
            *format = row.format;
            return zund::kResultSuccess;
        }
    }
    return zund::kResultInvalidArgument;
}

std::int32_t pixelFormatFromName(const char* name) {
    for (std::int32_t format = 0; format < gfx::kPixelFormatCount; ++format) {
        if (std::strcmp(kPixelFormatNames[format], name) == 0) {
            return format;
        }
    }
    return gfx::kPixelFormatNone;
}

// The first table ending that matches wins. Because matching is case-sensitive, "A.PNG" keeps the
// current format, as does any inline entry.
void ImageResourceMetaData::initFromEntry(const ResourceEntry& entry) {
    if (entry.content.contentType != ResourceContent::kPath) {
        return;
    }
    const String& path = entry.content.path;
    for (const Ending& ending : kEndings) {
        if (EndsWith(path.c_str(), path.size(), ending.text)) {
            fileFormat = ending.format;
            return;
        }
    }
}

zund::Result ImageResourceMetaData::readJson(json::ValueRef meta) {
    json::ValueRef platform;
    // A meta block without a "Linux" object is not an error; the fields keep their defaults or the
    // format set by initFromEntry.
    if (zund::IsFailure(json::getMemberObject(meta, "Linux", &platform))) {
        return zund::kResultSuccess;
    }
    const char* text = nullptr;
    if (zund::IsSuccess(json::getMemberString(platform, "type", &text))) {
        // An unknown or absent "type" is ignored, so the format chosen from the path's ending
        // stays.
        imageFileFormatFromName(text, &fileFormat);
    }
    // Raw pixel data has no header to describe it, so only here are format and size required; any
    // failure returns at once.
    if (fileFormat == ImageFileFormat::RAW) {
        zund::Result result = json::getMemberString(platform, "format", &text);
        if (zund::IsFailure(result)) {
            return result;
        }
        pixelFormat = pixelFormatFromName(text);
        if (pixelFormat == gfx::kPixelFormatNone) {
            return zund::kResultInvalidArgument;
        }
        // Each read assigns result, so the code returned is that of the first read that failed,
        // and later fields are not read.
        if (zund::IsFailure(result = json::getMemberInt(platform, "width", &width)) ||
            zund::IsFailure(result = json::getMemberInt(platform, "height", &height)) ||
            zund::IsFailure(result = json::getMemberUnsignedStrict(platform, "mipmapCount", &mipmapCount))) {
            return result;
        }
    }
    bool keep = false;
    // The flag is overwritten only when the key holds a boolean; otherwise the earlier value
    // stays.
    if (zund::IsSuccess(json::getMemberBool(platform, "keepOnCpuAfterUpload", &keep))) {
        keepOnCpuAfterUpload = keep;
    }
    return zund::kResultSuccess;
}

} // namespace dwen
