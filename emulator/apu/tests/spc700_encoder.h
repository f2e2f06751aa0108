// Small sound-CPU encoder for tests: an instruction pattern as it appears in the opcode table
// ("MOV A,dp", "CBNE dp+X,rel", "TCALL 3") plus its operands in the order the pattern names them.
// The table below is this test's own transcription of the opcode table, independent of the emulator.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace spc700test {

// clang-format off
inline constexpr std::array<const char*, 256> kOpcodePatterns = {
  // 0x
  "NOP", "TCALL 0", "SET1 dp.0", "BBS dp.0,rel", "OR A,dp", "OR A,!abs", "OR A,(X)", "OR A,[dp+X]",
  "OR A,#imm", "OR dp,dp", "OR1 C,mem.bit", "ASL dp", "ASL !abs", "PUSH PSW", "TSET1 !abs", "BRK",
  // 1x
  "BPL rel", "TCALL 1", "CLR1 dp.0", "BBC dp.0,rel", "OR A,dp+X", "OR A,!abs+X", "OR A,!abs+Y", "OR A,[dp]+Y",
  "OR dp,#imm", "OR (X),(Y)", "DECW dp", "ASL dp+X", "ASL A", "DEC X", "CMP X,!abs", "JMP [!abs+X]",
  // 2x
  "CLRP", "TCALL 2", "SET1 dp.1", "BBS dp.1,rel", "AND A,dp", "AND A,!abs", "AND A,(X)", "AND A,[dp+X]",
  "AND A,#imm", "AND dp,dp", "OR1 C,/mem.bit", "ROL dp", "ROL !abs", "PUSH A", "CBNE dp,rel", "BRA rel",
  // 3x
  "BMI rel", "TCALL 3", "CLR1 dp.1", "BBC dp.1,rel", "AND A,dp+X", "AND A,!abs+X", "AND A,!abs+Y", "AND A,[dp]+Y",
  "AND dp,#imm", "AND (X),(Y)", "INCW dp", "ROL dp+X", "ROL A", "INC X", "CMP X,dp", "CALL !abs",
  // 4x
  "SETP", "TCALL 4", "SET1 dp.2", "BBS dp.2,rel", "EOR A,dp", "EOR A,!abs", "EOR A,(X)", "EOR A,[dp+X]",
  "EOR A,#imm", "EOR dp,dp", "AND1 C,mem.bit", "LSR dp", "LSR !abs", "PUSH X", "TCLR1 !abs", "PCALL up",
  // 5x
  "BVC rel", "TCALL 5", "CLR1 dp.2", "BBC dp.2,rel", "EOR A,dp+X", "EOR A,!abs+X", "EOR A,!abs+Y", "EOR A,[dp]+Y",
  "EOR dp,#imm", "EOR (X),(Y)", "CMPW YA,dp", "LSR dp+X", "LSR A", "MOV X,A", "CMP Y,!abs", "JMP !abs",
  // 6x
  "CLRC", "TCALL 6", "SET1 dp.3", "BBS dp.3,rel", "CMP A,dp", "CMP A,!abs", "CMP A,(X)", "CMP A,[dp+X]",
  "CMP A,#imm", "CMP dp,dp", "AND1 C,/mem.bit", "ROR dp", "ROR !abs", "PUSH Y", "DBNZ dp,rel", "RET",
  // 7x
  "BVS rel", "TCALL 7", "CLR1 dp.3", "BBC dp.3,rel", "CMP A,dp+X", "CMP A,!abs+X", "CMP A,!abs+Y", "CMP A,[dp]+Y",
  "CMP dp,#imm", "CMP (X),(Y)", "ADDW YA,dp", "ROR dp+X", "ROR A", "MOV A,X", "CMP Y,dp", "RETI",
  // 8x
  "SETC", "TCALL 8", "SET1 dp.4", "BBS dp.4,rel", "ADC A,dp", "ADC A,!abs", "ADC A,(X)", "ADC A,[dp+X]",
  "ADC A,#imm", "ADC dp,dp", "EOR1 C,mem.bit", "DEC dp", "DEC !abs", "MOV Y,#imm", "POP PSW", "MOV dp,#imm",
  // 9x
  "BCC rel", "TCALL 9", "CLR1 dp.4", "BBC dp.4,rel", "ADC A,dp+X", "ADC A,!abs+X", "ADC A,!abs+Y", "ADC A,[dp]+Y",
  "ADC dp,#imm", "ADC (X),(Y)", "SUBW YA,dp", "DEC dp+X", "DEC A", "MOV X,SP", "DIV YA,X", "XCN A",
  // Ax
  "EI", "TCALL 10", "SET1 dp.5", "BBS dp.5,rel", "SBC A,dp", "SBC A,!abs", "SBC A,(X)", "SBC A,[dp+X]",
  "SBC A,#imm", "SBC dp,dp", "MOV1 C,mem.bit", "INC dp", "INC !abs", "CMP Y,#imm", "POP A", "MOV (X)+,A",
  // Bx
  "BCS rel", "TCALL 11", "CLR1 dp.5", "BBC dp.5,rel", "SBC A,dp+X", "SBC A,!abs+X", "SBC A,!abs+Y", "SBC A,[dp]+Y",
  "SBC dp,#imm", "SBC (X),(Y)", "MOVW YA,dp", "INC dp+X", "INC A", "MOV SP,X", "DAS A", "MOV A,(X)+",
  // Cx
  "DI", "TCALL 12", "SET1 dp.6", "BBS dp.6,rel", "MOV dp,A", "MOV !abs,A", "MOV (X),A", "MOV [dp+X],A",
  "CMP X,#imm", "MOV !abs,X", "MOV1 mem.bit,C", "MOV dp,Y", "MOV !abs,Y", "MOV X,#imm", "POP X", "MUL YA",
  // Dx
  "BNE rel", "TCALL 13", "CLR1 dp.6", "BBC dp.6,rel", "MOV dp+X,A", "MOV !abs+X,A", "MOV !abs+Y,A", "MOV [dp]+Y,A",
  "MOV dp,X", "MOV dp+Y,X", "MOVW dp,YA", "MOV dp+X,Y", "DEC Y", "MOV A,Y", "CBNE dp+X,rel", "DAA A",
  // Ex
  "CLRV", "TCALL 14", "SET1 dp.7", "BBS dp.7,rel", "MOV A,dp", "MOV A,!abs", "MOV A,(X)", "MOV A,[dp+X]",
  "MOV A,#imm", "MOV X,!abs", "NOT1 mem.bit", "MOV Y,dp", "MOV Y,!abs", "NOTC", "POP Y", "SLEEP",
  // Fx
  "BEQ rel", "TCALL 15", "CLR1 dp.7", "BBC dp.7,rel", "MOV A,dp+X", "MOV A,!abs+X", "MOV A,!abs+Y", "MOV A,[dp]+Y",
  "MOV X,dp", "MOV X,dp+Y", "MOV dp,dp", "MOV Y,dp+X", "INC Y", "MOV Y,A", "DBNZ Y,rel", "STOP",
};
// clang-format on

// How one operand token of a pattern is encoded.
enum class OperandKind { None, Byte, Relative, Word };

// Tokens must match the table's spelling exactly; "dp.N" bit forms and "up" are one byte, and any
// token not listed (A, (X), the TCALL number) takes no bytes.
inline OperandKind operandKind(std::string_view token) {
    if (token == "rel") return OperandKind::Relative;
    if (token == "!abs" || token == "!abs+X" || token == "!abs+Y" || token == "[!abs+X]" ||
        token == "mem.bit" || token == "/mem.bit")
        return OperandKind::Word;
    if (token == "dp" || token == "dp+X" || token == "dp+Y" || token == "[dp+X]" || token == "[dp]+Y" ||
        token == "#imm" || token == "up" || token.starts_with("dp."))
        return OperandKind::Byte;
    return OperandKind::None; // registers, (X), (Y), (X)+, the TCALL number
}

// Operand tokens of a pattern, in the order the pattern names them.
inline std::vector<std::string_view> operandTokens(std::string_view pattern) {
    // Splits the text after the first space at each comma, e.g. "CBNE dp+X,rel" gives "dp+X" and
    // "rel", "TCALL 3" gives "3", and "NOP" gives nothing.
    std::vector<std::string_view> tokens;
    const size_t space = pattern.find(' ');
    if (space == std::string_view::npos) return tokens;
    std::string_view rest = pattern.substr(space + 1);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        tokens.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    return tokens;
}

// dp,dp and dp,#imm put the source (or the immediate) first in memory.
inline bool sourceFirst(std::string_view pattern) {
    // Callers give the destination first; for these two forms the encoder swaps, so MOV dp,#imm
    // with $F1, $01 comes out as $8F $01 $F1.
    return pattern.ends_with(" dp,dp") || pattern.ends_with(" dp,#imm");
}

// Word operands are two bytes, Byte and Relative operands one, None none.
inline int operandBytes(OperandKind kind) {
    return kind == OperandKind::Word ? 2 : kind == OperandKind::None ? 0 : 1;
}

// Linear search of the 256 patterns, so the text must match exactly, spacing and case included;
// anything else throws.
inline int opcodeOf(std::string_view pattern) {
    for (int opcode = 0; opcode < 256; ++opcode)
        if (pattern == kOpcodePatterns[opcode]) return opcode;
    throw std::invalid_argument("unknown instruction pattern: " + std::string(pattern));
}

// Instruction length in bytes, opcode included.
inline int instructionLength(uint8_t opcode) {
    // E.g. "CBNE dp+X,rel" is 1 + 1 + 1 = 3 bytes and "OR1 C,mem.bit" is 1 + 2 = 3.
    int length = 1;
    for (std::string_view token : operandTokens(kOpcodePatterns[opcode]))
        length += operandBytes(operandKind(token));
    return length;
}

// Packs a 13-bit address with the bit number in the top three bits, e.g. memBit($1234, 5) = $1234
// | $A000 = $B234.
inline uint16_t memBit(uint16_t address, int bit) {
    return uint16_t((address & 0x1FFF) | (bit << 13));
}

// An operand value or the name of a label (for rel and word operands).
struct Arg {
    // Both constructors are implicit, so an argument list can mix numbers and label names, e.g.
    // {0x10, "loop"}.
    Arg(int number) : value(number) {}
    Arg(const char* name) : label(name) {}
    int value = 0;
    std::string label;
};

class Encoder {
public:
    // The origin is the address of the first emitted byte; every later address is derived from it.
    explicit Encoder(uint16_t origin) : origin_(origin) {}

    // Looks up the opcode, pairs each byte-taking token with an argument, reorders them for
    // source-first forms, then appends the opcode and operand bytes; a label operand gets
    // placeholder bytes that finish() patches. Returns *this so calls chain.
    Encoder& emit(std::string_view pattern, std::initializer_list<Arg> args = {}) {
        const int opcode = opcodeOf(pattern);
        std::vector<std::string_view> tokens;
        for (std::string_view token : operandTokens(pattern))
            if (operandKind(token) != OperandKind::None) tokens.push_back(token);
        // Register tokens take no argument, so only tokens that encode bytes count against the
        // argument list.
        if (tokens.size() != args.size())
            throw std::invalid_argument("wrong operand count for " + std::string(pattern));
        std::vector<std::pair<OperandKind, Arg>> operands;
        auto arg = args.begin();
        for (std::string_view token : tokens)
            operands.emplace_back(operandKind(token), *arg++);
        if (sourceFirst(pattern)) std::swap(operands[0], operands[1]);

        const uint16_t start = here();
        // Address of the following instruction, the base every relative displacement is measured
        // from; it is taken from the table, so it matches the bytes appended below.
        const uint16_t next = uint16_t(start + instructionLength(uint8_t(opcode)));
        bytes_.push_back(uint8_t(opcode));
        for (auto& [kind, operand] : operands) {
            // The offset is taken before any operand byte is appended, so it indexes the operand's
            // first byte.
            if (!operand.label.empty()) fixups_.push_back({bytes_.size(), kind, next, operand.label});
            const int value = operand.value;
            if (kind == OperandKind::Relative) {
                // A numeric rel argument is an absolute target turned into a displacement here; a
                // labelled one gets a 0 placeholder.
                bytes_.push_back(operand.label.empty() ? relative(value, next) : 0);
            } else if (kind == OperandKind::Word) {
                bytes_.push_back(uint8_t(value));
                bytes_.push_back(uint8_t(value >> 8));
            } else {
                bytes_.push_back(uint8_t(value));
            }
        }
        return *this;
    }

    Encoder& label(const std::string& name) {
        // The label binds the current address; uses before or after it both work, since references
        // are resolved only in finish().
        labels_.emplace_back(name, here());
        return *this;
    }

    Encoder& data(std::initializer_list<uint8_t> bytes) {
        // Raw bytes, appended with no lookup and no fixups.
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }

    // The 16-bit cast wraps, e.g. origin $FFF0 with $20 bytes emitted gives $0010.
    uint16_t here() const { return uint16_t(origin_ + bytes_.size()); }
    uint16_t origin() const { return origin_; }

    uint16_t addressOf(const std::string& name) const {
        for (const auto& [labelName, address] : labels_)
            if (labelName == name) return address;
        throw std::invalid_argument("unknown label: " + name);
    }

    // The program bytes with every label reference resolved.
    std::vector<uint8_t> finish() const {
        // Patches a copy, so finish() can be called more than once and further emits stay
        // possible; an unknown label throws here.
        std::vector<uint8_t> out = bytes_;
        for (const Fixup& fixup : fixups_) {
            const uint16_t target = addressOf(fixup.label);
            if (fixup.kind == OperandKind::Relative) {
                out[fixup.offset] = relative(target, fixup.next);
            } else if (fixup.kind == OperandKind::Word) {
                out[fixup.offset] = uint8_t(target);
                out[fixup.offset + 1] = uint8_t(target >> 8);
            } else {
                // A byte operand naming a label gets the low byte of its address.
                out[fixup.offset] = uint8_t(target);
            }
        }
        return out;
    }

private:
    // A pending label reference: where its bytes start, how to encode them, and the
    // next-instruction address a branch is relative to.
    struct Fixup {
        size_t offset;
        OperandKind kind;
        uint16_t next;
        std::string label;
    };

    static uint8_t relative(int target, uint16_t next) {
        // The difference is taken mod $10000 and then read as signed, so branches across $FFFF
        // work: target $0071 from next $FFF2 gives +127; anything outside -128..127 throws.
        const int displacement = int16_t(uint16_t(target - next));
        if (displacement < -128 || displacement > 127) throw std::invalid_argument("branch out of range");
        return uint8_t(displacement);
    }

    uint16_t origin_;
    // The program bytes in order; the first one sits at origin_.
    std::vector<uint8_t> bytes_;
    // Names with their addresses in binding order; addressOf returns the first match.
    std::vector<std::pair<std::string, uint16_t>> labels_;
    std::vector<Fixup> fixups_;
};

} // namespace spc700test
