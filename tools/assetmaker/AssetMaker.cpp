// assetmaker: deterministic test and sample pictures and tones from a short description, one file per line.
//   assetmaker <description file> <output folder>
// Lines (colours as RRGGBBAA hex; '#' starts a comment):
//   solid    <file.png> <width> <height> <colour>
//   checker  <file.png> <width> <height> <cell> <colour> <colour>
//   gradient <file.png> <width> <height> <top colour> <bottom colour>
//   sheet    <file.png> <tile width> <tile height> <colour> [<colour> ...]   (one solid tile per colour, in a row)
//   tone     <file.wav> <frequency Hz> <milliseconds>   (22,050 Hz mono 16-bit sine, 5 ms fade in and out)
#include <stb_image_write.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Upper bound for every picture side and checker cell. A sheet's whole strip is held to it too, so
// the largest buffer is 4096 x 4096 x 4 bytes.
constexpr int kMaxSide = 4096;

// An RGBA picture, four bytes per pixel, row after row. rgba must hold width x height x 4 bytes
// before set is called.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    void set(int x, int y, const std::uint8_t (&colour)[4]) {
        // Byte offset of pixel (x, y). For width 10, pixel (3, 2) starts at (2 x 10 + 3) x 4 = 92,
        // so callers keep x and y inside the picture.
        std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        for (int c = 0; c < 4; ++c) {
            pixel[c] = colour[c];
        }
    }
};

// Takes exactly eight hex digits of either case, in pairs for R, G, B and A: ff8000c0 gives 255,
// 128, 0, 192. A rejected text leaves colour untouched.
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
        // The division only runs once validSide has passed, so it never sees zero. It caps the
        // tiles so the strip stays within 4096 pixels: 16-pixel tiles allow up to 256 colours.
        if (colours.empty() || !validSide(picture.width) || !validSide(picture.height) ||
            colours.size() > static_cast<std::size_t>(kMaxSide / picture.width)) {
            return "a sheet needs a tile size and 1 to " + std::to_string(kMaxSide) + " pixels of tiles";
        }
        // From here width is the whole strip, so three colours of 16-pixel tiles give 48.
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
        // The fields are read before the kind is checked, so an unknown kind is reported as
        // unknown rather than as a bad count.
        if (kind != "solid" && kind != "checker" && kind != "gradient") {
            return "unknown picture kind '" + kind + "'";
        }
        if (!validSide(picture.width) || !validSide(picture.height) || colours.size() != wanted ||
            (kind == "checker" && !validSide(cell))) {
            return "bad size, cell or colour count for '" + kind + "'";
        }
    }
    // Every colour text is parsed before any pixel is filled, so a bad colour ends the line with
    // nothing drawn.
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
            // Solid starts from the first colour and keeps it. Gradient also starts there, then
            // overwrites every channel below.
            const std::array<std::uint8_t, 4>* pick = &parsed[0];
            if (kind == "checker") {
                // Checker alternates on the sum of the cell indexes. With cell 4, pixel (5, 2)
                // lies in cell (1, 0), the sum is 1, and it takes the second colour.
                pick = &parsed[static_cast<std::size_t>((x / cell + y / cell) % 2)];
            } else if (kind == "sheet") {
                // The tile width is recovered from the strip: 48 wide with 3 colours gives
                // 16-pixel tiles, so x = 20 picks colour 1.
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
                    // Half the span is added to round. Height 3 gives span 2, so a channel running
                    // from 0 to 255 comes out 0, 128, 255 on rows 0, 1, 2. A one-row picture has
                    // span 1 and keeps the top colour.
                    colour[c] = static_cast<std::uint8_t>((top * (span - y) + bottom * y + span / 2) / span);
                }
            }
            picture.set(x, y, colour);
        }
    }
    return {};
}

constexpr int kToneRate = 22050;

// Appends the low `bytes` bytes of value, least significant first: 0x5622 with 2 bytes appends 22
// then 56.
void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xffu);
    }
}

// A RIFF/WAVE file of one sine tone at half scale; an error text otherwise.
std::string makeTone(std::istringstream& fields, std::string& wav) {
    double frequency = 0;
    int milliseconds = 0;
    // The negated range test also turns away a NaN frequency, and a missing field leaves the
    // stream failed.
    if (!(fields >> frequency >> milliseconds) || !(frequency >= 20 && frequency <= 10000) || milliseconds <= 0 ||
        milliseconds > 10000) {
        return "a tone needs a frequency of 20 to 10000 Hz and 1 to 10000 ms";
    }
    // The sample count truncates: 100 ms gives 22050 x 100 / 1000 = 2205 samples. At 10000 ms the
    // product is still well inside int range.
    const int count = kToneRate * milliseconds / 1000;
    const int fade = kToneRate / 200;
    constexpr double kPi = 3.14159265358979323846;
    std::string samples;
    for (int i = 0; i < count; ++i) {
        double gain = 0.5;
        // The gain rises linearly from 0 over the first 110 samples and falls to exactly 0 on the
        // last sample.
        if (i < fade) {
            gain *= static_cast<double>(i) / fade;
        } else if (count - 1 - i < fade) {
            gain *= static_cast<double>(count - 1 - i) / fade;
        }
        const double value = gain * std::sin(2.0 * kPi * frequency * i / kToneRate);
        // Half scale peaks near 16384. The int16-to-uint16 cast keeps the two's-complement bits,
        // so -1 is written as FF FF.
        putLe(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767.0))), 2);
    }
    wav = "RIFF";
    // The RIFF size counts everything after this field: 4 bytes of WAVE, 24 of fmt chunk and 8 of
    // data header, hence 36 plus the samples.
    putLe(wav, static_cast<std::uint32_t>(36 + samples.size()), 4);
    wav += "WAVEfmt ";
    putLe(wav, 16, 4);
    putLe(wav, 1, 2); // PCM
    putLe(wav, 1, 2); // mono
    putLe(wav, kToneRate, 4);
    // The byte rate is the rate x 2, since each mono sample has 2 bytes; block align 2 and 16 bits
    // follow.
    putLe(wav, kToneRate * 2, 4);
    putLe(wav, 2, 2);
    putLe(wav, 16, 2);
    wav += "data";
    putLe(wav, static_cast<std::uint32_t>(samples.size()), 4);
    wav += samples;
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
    // Numbers count from 1 for the messages, and skipped blank or comment-only lines still count.
    for (int number = 1; std::getline(description, line); ++number) {
        // Everything from the first '#' is dropped, so no field or file name can hold a '#'.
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
        // The name is checked before the kind, so every line with a kind needs one. Names with '/'
        // or '..' are refused, so each output lands directly in the given folder.
        if (!(fields >> file) || file.find('/') != std::string::npos || file.find("..") != std::string::npos) {
            std::fprintf(stderr, "assetmaker: %s:%d: a plain file name is needed\n", argv[1], number);
            return 1;
        }
        const std::string path = folder + "/" + file;
        // Tones are written as raw bytes. Every other kind goes through makePicture, which reports
        // unknown kinds.
        if (kind == "tone") {
            std::string wav;
            const std::string error = makeTone(fields, wav);
            if (!error.empty()) {
                std::fprintf(stderr, "assetmaker: %s:%d: %s\n", argv[1], number, error.c_str());
                return 1;
            }
            std::ofstream out(path, std::ios::binary);
            // The first failing line ends the run with status 1, and files from earlier lines stay
            // written.
            if (!out.write(wav.data(), static_cast<std::streamsize>(wav.size())) || !out.flush()) {
                std::fprintf(stderr, "assetmaker: cannot write %s\n", path.c_str());
                return 1;
            }
            continue;
        }
        Picture picture;
        const std::string error = makePicture(kind, fields, picture);
        if (!error.empty()) {
            std::fprintf(stderr, "assetmaker: %s:%d: %s\n", argv[1], number, error.c_str());
            return 1;
        }
        // The rows are packed tightly, so the stride is width x 4. stbi_write_png returns 0 when
        // it fails.
        if (stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4) == 0) {
            std::fprintf(stderr, "assetmaker: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
