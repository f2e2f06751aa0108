/*
 * Builds graphics coprocessor machine code into a byte vector, one chained call per instruction,
 * each returning the emitter so calls can follow one another. Mode variants write their prefix
 * byte ($3D, $3E or $3F) and then the same base opcode as the plain form. The origin fixes the
 * address of the first byte, so the current address and every branch displacement are reckoned
 * where the bytes will run. Labels let a branch be emitted before or after its target is known:
 * unbound uses are recorded and patched when the label is bound, and each one must fall within a
 * signed 8-bit reach.
 */
#pragma once
// Graphics coprocessor programs for tests and benchmarks, emitted as bytes by instruction name.
// Instructions of modes 1-3 are emitted with their mode prefix; the bare forms (`to`, `from`,
// `pair`, `mode1`...) emit single prefixes. Branch targets are labels, bound before or after use.

#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace KMRD::test {

// Each enumerator value is the branch opcode byte itself; branch() writes it unchanged and follows
// it with the displacement byte.
enum class RzpCondition : uint8_t {
    Always = 0x05,
    SignEqualsOverflow = 0x06,
    SignDiffersOverflow = 0x07,
    NotZero = 0x08,
    Zero = 0x09,
    Plus = 0x0A,
    Minus = 0x0B,
    CarryClear = 0x0C,
    CarrySet = 0x0D,
    OverflowClear = 0x0E,
    OverflowSet = 0x0F,
};

class RzpEmitter {
public:
    // A label starts unbound at -1; branches to it before bind() store 0 and record that byte's
    // index in uses, and bind() fills every recorded byte in and empties the list, so later
    // branches are patched at once.
    struct Label {
        int address = -1;
        std::vector<size_t> uses;  // displacement bytes waiting for the address
    };

    // The origin is the address the first byte will occupy; labels and displacements assume the
    // bytes are placed there.
    explicit RzpEmitter(uint16_t origin = 0) : origin_(origin) {}

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // The sum wraps to 16 bits, so origin $FFFE with 3 bytes emitted gives $0001.
    uint16_t here() const { return uint16_t(origin_ + bytes_.size()); }

    RzpEmitter& raw(std::initializer_list<uint8_t> values) {
        bytes_.insert(bytes_.end(), values);
        return *this;
    }

    // Prefixes.
    RzpEmitter& to(int n) { return raw({uint8_t(0x10 | n)}); }
    // The register number is ORed into the low nibble of the opcode, so n must be 0-15 here and in
    // every emitter taking n.
    RzpEmitter& from(int n) { return raw({uint8_t(0xB0 | n)}); }
    RzpEmitter& pair(int n) { return raw({uint8_t(0x20 | n)}); }
    RzpEmitter& mode1() { return raw({0x3D}); }
    RzpEmitter& mode2() { return raw({0x3E}); }
    RzpEmitter& mode3() { return raw({0x3F}); }
    // With a pending pair prefix, `to` and `from` move registers.
    RzpEmitter& move(int destination, int source) { return pair(source).to(destination); }
    // Emits $20|destination and then $B0|source, so moveWithFlags(3, 5) gives $23 $B5.
    RzpEmitter& moveWithFlags(int destination, int source) { return pair(destination).from(source); }

    // Control.
    RzpEmitter& stop() { return raw({0x00}); }
    RzpEmitter& nop() { return raw({0x01}); }
    RzpEmitter& cacheBase() { return raw({0x02}); }
    RzpEmitter& branch(RzpCondition condition, int8_t displacement) {
        return raw({uint8_t(condition), uint8_t(displacement)});
    }
    RzpEmitter& branch(RzpCondition condition, Label& target) {
        // The displacement goes in as 0 first, and at is its index, so patch can overwrite it now
        // or when the label is bound.
        raw({uint8_t(condition), 0});
        const size_t at = bytes_.size() - 1;
        // For an already bound label, with origin 0, target $0000 and the branch at bytes 4-5, the
        // displacement is 0 - 6 = -6, stored as $FA.
        if (target.address >= 0)
            patch(at, target.address);
        else
            target.uses.push_back(at);
        return *this;
    }
    RzpEmitter& bind(Label& label) {
        label.address = here();
        // A forward use works the same way: a branch at bytes 0-1 with the label bound at here() =
        // 10 gets 10 - 2 = 8.
        for (const size_t at : label.uses) patch(at, label.address);
        label.uses.clear();
        return *this;
    }
    RzpEmitter& loop() { return raw({0x3C}); }
    // link and jump emit the same byte, $90|n; only the register range noted beside each tells
    // them apart.
    RzpEmitter& link(int n) { return raw({uint8_t(0x90 | n)}); }  // 1-4
    RzpEmitter& jump(int n) { return raw({uint8_t(0x90 | n)}); }  // R8-R13
    RzpEmitter& longJump(int n) { return mode1().raw({uint8_t(0x90 | n)}); }

    // Registers and immediates.
    RzpEmitter& loadByteImmediate(int n, int8_t value) { return raw({uint8_t(0xA0 | n), uint8_t(value)}); }
    // The value goes out low byte first, so value $1234 into R2 emits $F2 $34 $12.
    RzpEmitter& loadWordImmediate(int n, uint16_t value) {
        return raw({uint8_t(0xF0 | n), uint8_t(value), uint8_t(value >> 8)});
    }
    RzpEmitter& increment(int n) { return raw({uint8_t(0xD0 | n)}); }
    RzpEmitter& decrement(int n) { return raw({uint8_t(0xE0 | n)}); }

    // Arithmetic and logic: Rn forms, then the constant (n) forms.
    RzpEmitter& add(int n) { return raw({uint8_t(0x50 | n)}); }
    // addWithCarry(3) is two bytes, $3D $53: the mode prefix, then the base add opcode.
    RzpEmitter& addWithCarry(int n) { return mode1().raw({uint8_t(0x50 | n)}); }
    RzpEmitter& addConstant(int n) { return mode2().raw({uint8_t(0x50 | n)}); }
    RzpEmitter& addConstantWithCarry(int n) { return mode3().raw({uint8_t(0x50 | n)}); }
    RzpEmitter& subtract(int n) { return raw({uint8_t(0x60 | n)}); }
    RzpEmitter& subtractWithBorrow(int n) { return mode1().raw({uint8_t(0x60 | n)}); }
    RzpEmitter& subtractConstant(int n) { return mode2().raw({uint8_t(0x60 | n)}); }
    RzpEmitter& compare(int n) { return mode3().raw({uint8_t(0x60 | n)}); }
    RzpEmitter& andRegister(int n) { return raw({uint8_t(0x70 | n)}); }
    RzpEmitter& orRegister(int n) { return raw({uint8_t(0xC0 | n)}); }
    RzpEmitter& xorRegister(int n) { return mode1().raw({uint8_t(0xC0 | n)}); }
    RzpEmitter& invert() { return raw({0x4F}); }
    RzpEmitter& merge() { return raw({0x70}); }
    RzpEmitter& shiftRight() { return raw({0x03}); }
    RzpEmitter& rotateLeft() { return raw({0x04}); }
    RzpEmitter& rotateRight() { return raw({0x97}); }
    RzpEmitter& arithmeticShiftRight() { return raw({0x96}); }
    RzpEmitter& halve() { return mode1().raw({0x96}); }
    RzpEmitter& swapBytes() { return raw({0x4D}); }
    RzpEmitter& signExtend() { return raw({0x95}); }
    RzpEmitter& lowByte() { return raw({0x9E}); }
    RzpEmitter& highByte() { return raw({0xC0}); }
    RzpEmitter& multiplySigned(int n) { return raw({uint8_t(0x80 | n)}); }
    RzpEmitter& multiplyUnsigned(int n) { return mode1().raw({uint8_t(0x80 | n)}); }
    RzpEmitter& multiplyUnsignedConstant(int n) { return mode3().raw({uint8_t(0x80 | n)}); }
    RzpEmitter& fractionalMultiply() { return raw({0x9F}); }
    RzpEmitter& longMultiply() { return mode1().raw({0x9F}); }

    // Memory.
    RzpEmitter& storeWord(int n) { return raw({uint8_t(0x30 | n)}); }
    RzpEmitter& storeByte(int n) { return mode1().raw({uint8_t(0x30 | n)}); }
    RzpEmitter& loadWord(int n) { return raw({uint8_t(0x40 | n)}); }
    RzpEmitter& loadByte(int n) { return mode1().raw({uint8_t(0x40 | n)}); }
    RzpEmitter& storeBack() { return raw({0x90}); }
    // The half byte is emitted as given, as the only operand after $3D $A0|n.
    RzpEmitter& loadShort(int n, uint8_t half) { return mode1().raw({uint8_t(0xA0 | n), half}); }
    RzpEmitter& storeShort(int n, uint8_t half) { return mode2().raw({uint8_t(0xA0 | n), half}); }
    RzpEmitter& loadAddress(int n, uint16_t address) {
        return mode1().raw({uint8_t(0xF0 | n), uint8_t(address), uint8_t(address >> 8)});
    }
    RzpEmitter& storeAddress(int n, uint16_t address) {
        return mode2().raw({uint8_t(0xF0 | n), uint8_t(address), uint8_t(address >> 8)});
    }
    RzpEmitter& romByte() { return raw({0xEF}); }
    RzpEmitter& romByteHigh() { return mode1().raw({0xEF}); }
    RzpEmitter& romByteLow() { return mode2().raw({0xEF}); }
    RzpEmitter& romByteSigned() { return mode3().raw({0xEF}); }
    RzpEmitter& ramBank() { return mode2().raw({0xDF}); }
    RzpEmitter& romBank() { return mode3().raw({0xDF}); }

    // Colour and pixels.
    RzpEmitter& plot() { return raw({0x4C}); }
    RzpEmitter& readPixel() { return mode1().raw({0x4C}); }
    RzpEmitter& colour() { return raw({0x4E}); }
    RzpEmitter& plotOption() { return mode1().raw({0x4E}); }
    RzpEmitter& colourFromRom() { return raw({0xDF}); }

private:
    // A displacement counts from the byte after the delay slot's predecessor: X + 2.
    void patch(size_t at, int target) {
        // origin_ + at + 1 is the address just past the displacement byte, the point the offset
        // counts from.
        const int displacement = target - int(origin_ + at + 1);
        // In builds without NDEBUG the assert halts on a target outside the signed 8-bit span.
        assert(displacement >= -128 && displacement <= 127);
        bytes_[at] = uint8_t(int8_t(displacement));
    }

    uint16_t origin_;
    std::vector<uint8_t> bytes_;
};

}  // namespace KMRD::test
