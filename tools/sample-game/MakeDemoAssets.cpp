// make-demo-assets OUTPUT_DIR: writes the tiles, maps, palettes, HDMA tables, samples and tunes of
// the demo cartridges as flat files the cartridge sources include with .incbin.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/sample-game/DemoAssets.h"

namespace {

using Bytes = std::vector<uint8_t>;
using PixelRule = std::function<int(int x, int y)>;

// Set once by main before any asset is built; every name writeFile gets is joined to it with a
// slash.
std::string g_outputDir;

// Opens the file for binary output, truncating it, and checks the stream only after the write, so
// a failure to open or to write prints one message and returns false.
bool writeFile(const std::string& name, const Bytes& bytes) {
    std::ofstream file(g_outputDir + "/" + name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) std::fprintf(stderr, "make-demo-assets: cannot write %s/%s\n", g_outputDir.c_str(), name.c_str());
    return bool(file);
}

// Appends the low 16 bits little-endian: 0x1234 gives 0x34 then 0x12, and -1 gives 0xFF 0xFF.
void putWord(Bytes& out, int value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// One 8x8 tile in the console's planar layout: plane pairs of 16 bytes, row by row.
void putTile(Bytes& out, int bitsPerPixel, const PixelRule& pixel) {
    // A 4 bpp tile is two pairs, 32 bytes; a 2 bpp font tile is one pair, 16 bytes.
    for (int pair = 0; pair < bitsPerPixel / 2; ++pair) {
        for (int y = 0; y < 8; ++y) {
            // Within each row the lower plane's byte comes first, then the upper plane's.
            for (int plane = 2 * pair; plane < 2 * pair + 2; ++plane) {
                uint8_t row = 0;
                // Shifting left per pixel puts x 0 in bit 7, the left pixel; bits of the rule's
                // value above the tile's planes are never read.
                for (int x = 0; x < 8; ++x) row = uint8_t(row << 1 | ((pixel(x, y) >> plane) & 1));
                out.push_back(row);
            }
        }
    }
}

// Sample blocks of filter 0: each block takes the smallest shift its 16 samples fit in.
Bytes encodeSampleBlocks(const std::vector<int>& samples) {
    Bytes out;
    // Each block reads 16 samples from start, so the sample count has to be a multiple of 16.
    for (size_t start = 0; start < samples.size(); start += 16) {
        int largest = 0;
        for (size_t k = start; k < start + 16; ++k) largest = std::max(largest, std::abs(samples[k]));
        // The shift is the smallest with 7 << shift at least the block's largest magnitude, capped
        // at 12: for a peak of 12000, 7 << 10 = 7168 is too small and 7 << 11 = 14336 fits, so
        // shift 11.
        int shift = 0;
        while (shift < 12 && (7 << shift) < largest) ++shift;
        // Only the block holding the final sample gets the end flags, so playback runs through
        // every block before looping.
        const bool last = start + 16 >= samples.size();
        out.push_back(uint8_t(shift << 4 | (last ? 3 : 0)));  // the last block ends and loops
        auto nibble = [&](size_t k) {
            // Rounds sample / 2^shift: 12000 / 2048 = 5.86 gives 6.
            const int n = int(std::lround(double(samples[k]) / (1 << shift)));
            // Clamps to the signed 4-bit range and keeps the low nibble, so -1 becomes 15 and -8
            // becomes 8.
            return std::clamp(n, -8, 7) & 15;
        };
        // Two samples per byte, the earlier in the high nibble, so each block is 9 bytes: the
        // header plus eight.
        for (size_t k = start; k < start + 16; k += 2) out.push_back(uint8_t(nibble(k) << 4 | nibble(k + 1)));
    }
    return out;
}

// Samples one period of shape at t = k / kLoopSamples, from 0 up to just under 1, so the loop
// joins without repeating its first point.
std::vector<int> waveform(const std::function<double(double)>& shape, double amplitude) {
    std::vector<int> s(demo::kLoopSamples);
    for (int k = 0; k < demo::kLoopSamples; ++k) s[size_t(k)] = int(std::lround(amplitude * shape(double(k) / demo::kLoopSamples)));
    return s;
}

// An upload block for the boot program: destination word, length word, bytes.
void putBlock(Bytes& out, int address, const Bytes& bytes) {
    putWord(out, address);
    // The length is only a 16-bit word, so a block holds at most 65535 bytes.
    putWord(out, int(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// setUp passes the sound chip only the high byte of this address, so it has to stay a multiple of
// 0x100.
constexpr int kDirectoryAt = 0x0300;
constexpr int kSamplesAt = 0x1000;
// The two encoded samples have to end below this address, or the sample and tune blocks would
// overlap.
constexpr int kTuneAt = 0x2000;

// Directory (sample 0 a sine, sample 1 a triangle) and sample blocks, then the tune.
Bytes soundBlocks(const Bytes& tune) {
    const Bytes sine = encodeSampleBlocks(waveform([](double t) { return std::sin(2 * M_PI * t); }, 12000));
    const Bytes triangle = encodeSampleBlocks(
        waveform([](double t) { return t < 0.5 ? 4 * t - 1 : 3 - 4 * t; }, 12000));
    Bytes directory;
    // Each directory entry is a start word then a loop word; both are equal, so each sample loops
    // from its first block.
    putWord(directory, kSamplesAt);
    putWord(directory, kSamplesAt);
    putWord(directory, kSamplesAt + int(sine.size()));
    putWord(directory, kSamplesAt + int(sine.size()));
    // The triangle follows the sine directly, which is where the second directory entry points.
    Bytes samples = sine;
    samples.insert(samples.end(), triangle.begin(), triangle.end());
    Bytes out;
    putBlock(out, kDirectoryAt, directory);
    putBlock(out, kSamplesAt, samples);
    putBlock(out, kTuneAt, tune);
    return out;
}

// Tune stream of the sound driver: (register, value) pairs, $FF ends a step, $FE starts over.
struct Tune {
    Bytes bytes;
    // Both numbers are cut to a byte; the registers used in this file stay at or below 0x7F, so
    // none reads as the $FF or $FE marker.
    void write(int reg, int value) {
        bytes.push_back(uint8_t(reg));
        bytes.push_back(uint8_t(value));
    }
    // A voice's registers sit at voice << 4: voice 3's pitch goes to 0x32 (low byte) and 0x33
    // (high byte).
    void pitch(int voice, uint16_t p) {
        write(voice << 4 | 2, p & 0xFF);
        write(voice << 4 | 3, p >> 8);
    }
    // The same volume goes to x0 and x1, so both sides are equal; x4 takes the directory entry and
    // x5 to x7 the envelope.
    void voice(int v, int volume, int sample, int adsr1, int adsr2, int gain) {
        write(v << 4 | 0, volume);
        write(v << 4 | 1, volume);
        write(v << 4 | 4, sample);
        write(v << 4 | 5, adsr1);
        write(v << 4 | 6, adsr2);
        write(v << 4 | 7, gain);
    }
    void endStep() { bytes.push_back(0xFF); }
    void end() { bytes.push_back(0xFE); }
};

// Main volume, echo (delay 4 x 16 ms at $D000, feedback 0x40, FIR C0 alone), directory, noise.
void setUp(Tune& t, int echoVoices, int noiseVoices) {
    const std::pair<int, int> writes[] = {
        {0x0C, 0x60}, {0x1C, 0x60}, {0x2C, 0x30}, {0x3C, 0x30}, {0x0D, 0x40}, {0x7D, 0x04}, {0x6D, 0xD0},
        {0x0F, 0x7F}, {0x1F, 0x00}, {0x2F, 0x00}, {0x3F, 0x00}, {0x4F, 0x00}, {0x5F, 0x00}, {0x6F, 0x00},
        {0x7F, 0x00}, {0x5D, kDirectoryAt >> 8}, {0x2D, 0x00}, {0x3D, noiseVoices}, {0x4D, echoVoices},
        {0x6C, 0x1A}, {0x5C, 0x00}};
    // Written in the listed order, which puts the 0x5C = 0 write after every other.
    for (const auto& [reg, value] : writes) t.write(reg, value);
}

Bytes mode1Tune() {
    Tune t;
    // Echo on voices 0 to 6 (0x7F) and noise on voice 7 (0x80), the voice set up below with the
    // noise envelope.
    setUp(t, 0x7F, 0x80);
    // Voices 0 to 2 hold the chord on sample 0, the sine, and are keyed on only at step 0.
    for (int v = 0; v < 3; ++v) {
        t.voice(v, 0x28, 0, 0x8F, 0xE0, 0);  // chord: fast attack, held at full level
        t.pitch(v, demo::pitchFor(demo::noteHz(demo::kChordSemitones[size_t(v)])));
    }
    t.voice(3, 0x30, 1, 0x00, 0x00, 0x60);   // bass: direct GAIN
    t.voice(4, 0x14, 0, 0x8F, 0x2A, 0);      // arpeggio: plucked (sustain level 1, sustain rate 10)
    t.voice(5, 0x10, 0, 0x8F, 0x2A, 0);
    t.voice(6, 0x10, 1, 0x8F, 0x2A, 0);
    t.voice(7, 0x08, 0, 0xFF, 0x1F, 0);      // noise: fast decay to nothing
    // The bass changes every two steps (step / 2 % 2): steps 0 and 1 play C3, 2 and 3 G2, 4 and 5
    // C3 again.
    const int bass[2] = {-21, -26};           // C3, G2
    const int arpeggio[3] = {15, 19, 22};     // C6, E6, G6
    for (int step = 0; step < demo::kMode1Steps; ++step) {
        if (step < demo::kMode1RestStep) {
            // Bit n of the key-on mask keys voice n: bass (0x08) and arpeggio (0x10) sound on
            // every step before the rest.
            int keys = 0x08 | 0x10;
            t.pitch(3, demo::pitchFor(demo::noteHz(bass[step / 2 % 2])));
            t.pitch(4, demo::pitchFor(demo::noteHz(arpeggio[step % 3])));
            if (step % 4 == 2) {
                t.pitch(5, demo::pitchFor(demo::noteHz(12)));  // A5
                keys |= 0x20;
            }
            // Voice 6 sounds on steps 5, 13, 21; odd steps add the noise voice, so step 5 keys
            // 0x18 | 0x40 | 0x80 = 0xD8.
            if (step % 8 == 5) {
                t.pitch(6, demo::pitchFor(demo::noteHz(17)));  // D6
                keys |= 0x40;
            }
            if (step % 2 == 1) keys |= 0x80;
            // Step 0 also keys the chord: 0x18 | 0x07 = 0x1F, since step 0 is even and matches
            // neither extra voice.
            if (step == 0) keys |= 0x07;
            // Key-off is cleared in each step before the key-on write.
            t.write(0x5C, 0x00);
            t.write(0x4C, keys);
        } else if (step == demo::kMode1RestStep) {
            // The rest step keys off every voice; later steps up to kMode1Steps write only their
            // $FF, so the echo is heard alone.
            t.write(0x5C, 0xFF);
        }
        t.endStep();
    }
    t.end();  // each round starts again with the set-up, which releases key-off
    return t.bytes;
}

Bytes mode7Tune() {
    Tune t;
    // No echo and no noise; only voice 0 plays, re-keyed at each scale note's pitch.
    setUp(t, 0x00, 0x00);
    t.voice(0, 0x40, 0, 0x8F, 0xE0, 0);
    for (size_t step = 0; step < demo::kScaleSemitones.size(); ++step) {
        t.pitch(0, demo::pitchFor(demo::noteHz(demo::kScaleSemitones[step])));
        t.write(0x4C, 0x01);
        t.endStep();
    }
    t.end();
    return t.bytes;
}

// 8x8 glyphs of the text line, one byte a row (bit 7 on the left).
constexpr uint8_t kGlyphs[][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                                // space
    {0x7C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x7C, 0},           // D
    {0x7E, 0x60, 0x60, 0x7C, 0x60, 0x60, 0x7E, 0},           // E
    {0x63, 0x77, 0x7F, 0x6B, 0x63, 0x63, 0x63, 0},           // M
    {0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3C, 0},           // O
    {0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x7E, 0},           // 1
};
// A character's index here is its tile in the font, so kGlyphs has to keep this order; space is 0,
// which the BG3 map writes as an empty word.
constexpr const char kGlyphOrder[] = " DEMO1";
constexpr const char kTextLine[] = "DEMO MODE 1";
// The 11 characters of the text fill columns 10 to 20 of row 26.
constexpr int kTextRow = 26;
constexpr int kTextColumn = 10;

bool writeMode1() {
    Bytes bgTiles;
    // Tile 0 is all colour 0, so map words of 0 show nothing.
    putTile(bgTiles, 4, [](int, int) { return 0; });
    // Colour 1 on the bottom row and on half-height verticals at x 0 (top half) and x 4 (bottom
    // half), colour 2 elsewhere.
    putTile(bgTiles, 4, [](int x, int y) { return (y == 7 || (x == 0 && y < 4) || (x == 4 && y >= 4)) ? 1 : 2; });
    // Where diamondPixel is non-zero the colour is 2 plus its value; elsewhere 0.
    putTile(bgTiles, 4, [](int x, int y) { return demo::diamondPixel(x, y) ? 2 + demo::diamondPixel(x, y) : 0; });
    // 2x2 cells alternate with empty ones; filled cells take colour 5 or 6 by the pixel column's
    // parity.
    putTile(bgTiles, 4, [](int x, int y) { return ((x >> 1) + (y >> 1)) & 1 ? 5 + (x & 1) : 0; });

    Bytes font;
    // Only colours 0 and 1; six glyphs of 16 bytes give 96 bytes.
    for (const auto& glyph : kGlyphs) putTile(font, 2, [&](int x, int y) { return glyph[y] >> (7 - x) & 1; });

    Bytes spriteTiles;
    // Sprite tiles sit 16 to a row, so the 16x16 ball starting at tile 2 spans tiles 2, 3, 18 and
    // 19, and ballPixel gets coordinates 0 to 15.
    for (int tile = 0; tile < 32; ++tile) {
        const int column = tile & 15, row = tile >> 4;
        putTile(spriteTiles, 4, [&](int x, int y) {
            if (tile == 0) return demo::diamondPixel(x, y);
            if (column == 2 || column == 3) return demo::ballPixel((column - 2) * 8 + x, row * 8 + y);
            return 0;
        });
    }

    Bytes palette(512, 0);
    auto set = [&](int index, uint16_t value) {
        palette[size_t(2 * index)] = uint8_t(value);
        palette[size_t(2 * index + 1)] = uint8_t(value >> 8);
    };
    set(5, demo::colour(31, 31, 31));  // text (BG3 palette 1)
    set(6, demo::colour(4, 4, 4));
    // Colours 33 to 47, with colour 0 of the palette left 0: k 1 gives colour(13, 8, 4) and k 15
    // colour(27, 15, 4).
    for (int k = 1; k < 16; ++k) set(32 + k, demo::colour(12 + k, 8 + k / 2, 4));     // BG1 palette 2
    for (int k = 1; k < 16; ++k) set(48 + k, demo::colour(2, 6 + k, 10 + k));        // BG2 palette 3
    // Sprite palettes start at colour 128, 16 each; only colours 1 to 3 are filled.
    for (int p = 0; p < 8; ++p)
        for (int k = 1; k < 4; ++k) set(128 + 16 * p + k, demo::spriteColour(p, k));

    Bytes bg1Map, bg2Map, bg3Map;
    for (int row = 0; row < 32; ++row) {
        for (int column = 0; column < 32; ++column) {
            // Rows 0 to 7 alternate tiles 2 and 1 like a checkerboard, palette 2 in bits 10 to 12:
            // row 0 gives 0x0802 at column 0 and 0x0801 at column 1.
            putWord(bg1Map, row < 8 ? (((row + column) & 1) ? 1 : 2) | 2 << 10 : 0);
            // Rows 4 to 17 are tile 3 in palette 3, the word 0x0C03.
            putWord(bg2Map, row >= 4 && row < 18 ? 3 | 3 << 10 : 0);
            int glyph = 0;
            const int at = column - kTextColumn;
            if (row == kTextRow && at >= 0 && at < int(sizeof kTextLine - 1))
                glyph = int(std::string(kGlyphOrder).find(kTextLine[at]));
            // Glyph 0 writes an empty word; others add palette 1 and bit 13, so M (glyph 3) gives
            // 0x2403.
            putWord(bg3Map, glyph ? glyph | 1 << 10 | 0x2000 : 0);
        }
    }

    // Colour 0 of every line: $2121 = 0 from one channel, the colour word from the other.
    Bytes gradient, zeros;
    // An HDMA line count fits in 7 bits, so 224 lines take two runs of 112; header 0xF0 is 0x80 |
    // 112, one entry per line.
    for (int half = 0; half < 2; ++half) {
        gradient.push_back(0xF0);
        zeros.push_back(0xF0);
        for (int y = 112 * half; y < 112 * half + 112; ++y) {
            putWord(gradient, demo::gradientColour(y));
            zeros.push_back(0);
        }
    }
    // A 0 header ends each table.
    gradient.push_back(0);
    zeros.push_back(0);

    Bytes oam, speeds;
    for (int i = 0; i < 128; ++i) {
        if (i < demo::kSpriteCount) {
            const demo::SpriteStart s = demo::spriteStart(i);
            // x keeps only its low 8 bits; tile 2 is the ball's first tile and 0 the diamond; 0x30
            // sets bits 4 and 5 and the palette goes in bits 1 to 3.
            oam.insert(oam.end(), {uint8_t(s.x), uint8_t(s.y), uint8_t(s.large ? 2 : 0), uint8_t(0x30 | s.palette << 1)});
            speeds.push_back(uint8_t(s.speed));
        } else {
            // Unused sprites sit at y 240, below the 224 lines shown.
            oam.insert(oam.end(), {0, 0xF0, 0, 0});
        }
    }
    // The 32-byte high table holds two bits per sprite, four sprites per byte; only the upper bit
    // (size) is set, so a large sprite 5 sets 0x08 in byte 1.
    for (int group = 0; group < 32; ++group) {
        uint8_t bits = 0;
        for (int k = 0; k < 4; ++k) {
            const int i = 4 * group + k;
            if (i < demo::kSpriteCount && demo::spriteStart(i).large) bits |= uint8_t(2 << (2 * k));
        }
        oam.push_back(bits);
    }

    // The && chain stops at the first failed write, leaving later files unwritten.
    return writeFile("m1_bgtiles.bin", bgTiles) && writeFile("m1_font.bin", font) &&
           writeFile("m1_objtiles.bin", spriteTiles) && writeFile("m1_palette.bin", palette) &&
           writeFile("m1_bg1map.bin", bg1Map) && writeFile("m1_bg2map.bin", bg2Map) &&
           writeFile("m1_bg3map.bin", bg3Map) && writeFile("m1_gradient.bin", gradient) &&
           writeFile("m1_zeros.bin", zeros) && writeFile("m1_oam.bin", oam) && writeFile("m1_speeds.bin", speeds) &&
           writeFile("m1_sound.bin", soundBlocks(mode1Tune()));
}

bool writeMode7() {
    // 128 by 128 tile numbers, one byte each, row by row.
    Bytes map;
    for (int ty = 0; ty < 128; ++ty)
        for (int tx = 0; tx < 128; ++tx) map.push_back(demo::planeTile(tx, ty));
    // Four tiles of 64 bytes, one byte per pixel, row by row.
    Bytes tiles;
    for (int tile = 0; tile < 4; ++tile)
        for (int py = 0; py < 8; ++py)
            for (int px = 0; px < 8; ++px) tiles.push_back(demo::planeTilePixel(tile, px, py));
    Bytes palette;
    for (int k = 0; k < 256; ++k) putWord(palette, demo::planeColour(k));

    // Per bank: 16 entries, each the A/B table (to $211B-$211C) then the C/D table ($211D-$211E).
    for (int bank = 0; bank < demo::kMode7Entries / demo::kMode7EntriesPerBank; ++bank) {
        // Each of an entry's two tables is two halves of 1 + 112 x 4 bytes plus a final 0, 899
        // bytes, so an entry takes 1798.
        Bytes tables;
        for (int e = 0; e < demo::kMode7EntriesPerBank; ++e) {
            const int entry = bank * demo::kMode7EntriesPerBank + e;
            for (int pair = 0; pair < 2; ++pair) {
                for (int half = 0; half < 2; ++half) {
                    tables.push_back(0xF0);
                    for (int y = 112 * half; y < 112 * half + 112; ++y) {
                        const demo::Mode7Matrix m = demo::mode7Matrix(entry, y);
                        // Negative matrix values go out as 16-bit two's complement.
                        putWord(tables, pair == 0 ? m.a : m.c);
                        putWord(tables, pair == 0 ? m.b : m.d);
                    }
                }
                tables.push_back(0);
            }
        }
        // Banks are written in turn as m7_tables0.bin, m7_tables1.bin and on; a failure returns
        // before the map and tiles are written.
        if (!writeFile("m7_tables" + std::to_string(bank) + ".bin", tables)) return false;
    }
    return writeFile("m7_map.bin", map) && writeFile("m7_tiles.bin", tiles) && writeFile("m7_palette.bin", palette) &&
           writeFile("m7_sound.bin", soundBlocks(mode7Tune()));
}

} // namespace

int main(int argc, char** argv) {
    // Exit 2 for a wrong argument count, apart from 1 for a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-assets OUTPUT_DIR\n");
        return 2;
    }
    g_outputDir = argv[1];
    // Mode 1's files are written first; if any of them fails, writeMode7 does not run.
    return writeMode1() && writeMode7() ? 0 : 1;
}
