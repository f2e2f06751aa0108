// assetmaker: deterministic test and sample pictures from a short description, one picture per line.
//   assetmaker <description file> <output folder>
// Lines (colours as RRGGBBAA hex; '#' starts a comment):
//   solid    <file.png> <width> <height> <colour>
//   checker  <file.png> <width> <height> <cell> <colour> <colour>
//   gradient <file.png> <width> <height> <top colour> <bottom colour>
//   sheet    <file.png> <tile width> <tile height> <colour> [<colour> ...]   (one solid tile per colour, in a row)
#include <stb_image_write.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMaxSide = 4096;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    void set(int x, int y, const std::uint8_t (&colour)[4]) {
        std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        for (int c = 0; c < 4; ++c) {
            pixel[c] = colour[c];
        }
    }
};

bool parseColour(const std::string& text, std::uint8_t (&colour)[4]) {
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    for (int c = 0; c < 4; ++c) {
        colour[c] = static_cast<std::uint8_t>(std::stoul(text.substr(static_cast<std::size_t>(c) * 2, 2), nullptr, 16));
    }
    return true;
}

bool validSide(int side) { return side > 0 && side <= kMaxSide; }

// Fills `picture` from one description line; an error text otherwise.
std::string makePicture(const std::string& kind, std::istringstream& fields, Picture& picture) {
    std::vector<std::string> colours;
    int cell = 0;
    if (kind == "sheet") {
        fields >> picture.width >> picture.height;
        for (std::string colour; fields >> colour;) {
            colours.push_back(colour);
        }
        if (colours.empty() || !validSide(picture.width) || !validSide(picture.height) ||
            colours.size() > static_cast<std::size_t>(kMaxSide / picture.width)) {
            return "a sheet needs a tile size and 1 to " + std::to_string(kMaxSide) + " pixels of tiles";
        }
        picture.width *= static_cast<int>(colours.size());
    } else {
        fields >> picture.width >> picture.height;
        if (kind == "checker") {
            fields >> cell;
        }
        for (std::string colour; fields >> colour;) {
            colours.push_back(colour);
        }
        const std::size_t wanted = kind == "solid" ? 1 : 2;
        if (kind != "solid" && kind != "checker" && kind != "gradient") {
            return "unknown picture kind '" + kind + "'";
        }
        if (!validSide(picture.width) || !validSide(picture.height) || colours.size() != wanted ||
            (kind == "checker" && !validSide(cell))) {
            return "bad size, cell or colour count for '" + kind + "'";
        }
    }
    std::vector<std::array<std::uint8_t, 4>> parsed;
    for (const std::string& text : colours) {
        std::uint8_t colour[4];
        if (!parseColour(text, colour)) {
            return "bad colour '" + text + "' (RRGGBBAA)";
        }
        parsed.push_back({colour[0], colour[1], colour[2], colour[3]});
    }
    picture.rgba.assign(static_cast<std::size_t>(picture.width) * picture.height * 4, 0);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t colour[4];
            const std::array<std::uint8_t, 4>* pick = &parsed[0];
            if (kind == "checker") {
                pick = &parsed[static_cast<std::size_t>((x / cell + y / cell) % 2)];
            } else if (kind == "sheet") {
                pick = &parsed[static_cast<std::size_t>(x / (picture.width / static_cast<int>(parsed.size())))];
            }
            for (int c = 0; c < 4; ++c) {
                colour[c] = (*pick)[static_cast<std::size_t>(c)];
            }
            if (kind == "gradient") {
                // Row centres from top to bottom colour, rounded to nearest.
                const int span = picture.height > 1 ? picture.height - 1 : 1;
                for (int c = 0; c < 4; ++c) {
                    const int top = parsed[0][static_cast<std::size_t>(c)];
                    const int bottom = parsed[1][static_cast<std::size_t>(c)];
                    colour[c] = static_cast<std::uint8_t>((top * (span - y) + bottom * y + span / 2) / span);
                }
            }
            picture.set(x, y, colour);
        }
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: assetmaker <description file> <output folder>\n");
        return 1;
    }
    std::ifstream description(argv[1]);
    if (!description) {
        std::fprintf(stderr, "assetmaker: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    std::string line;
    for (int number = 1; std::getline(description, line); ++number) {
        const std::size_t comment = line.find('#');
        if (comment != std::string::npos) {
            line.erase(comment);
        }
        std::istringstream fields(line);
        std::string kind;
        std::string file;
        if (!(fields >> kind)) {
            continue;
        }
        if (!(fields >> file) || file.find('/') != std::string::npos || file.find("..") != std::string::npos) {
            std::fprintf(stderr, "assetmaker: %s:%d: a plain file name is needed\n", argv[1], number);
            return 1;
        }
        Picture picture;
        const std::string error = makePicture(kind, fields, picture);
        if (!error.empty()) {
            std::fprintf(stderr, "assetmaker: %s:%d: %s\n", argv[1], number, error.c_str());
            return 1;
        }
        const std::string path = folder + "/" + file;
        if (stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4) == 0) {
            std::fprintf(stderr, "assetmaker: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
