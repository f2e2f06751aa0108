#pragma once
// The 256 default handlers as one table, for tests that run whole programs or sweep every opcode.
// Power-on builds the real table; until its own code exists these tests install this one.
//
// Handler families that are not written yet stand as kNotWritten; the tests that need them skip
// with the list of missing opcodes. When a family lands, its entries become H(xx).

#include <string>

#include "emulator/cpu/System.h"

namespace KMRD::test {

inline constexpr CPU::Handler kNotWritten = nullptr;

#define H(op) &CPU::do##op
#define N kNotWritten
inline const CPU::Handler kDefaultHandlers[256] = {
    H(00), N,     H(02), N,     N,     N,     N,     N,     H(08), N,     N,     H(0B), N,     N,     N,     N,
    H(10), N,     N,     N,     N,     N,     N,     N,     H(18), N,     N,     H(1B), N,     N,     N,     N,
    H(20), N,     H(22), N,     N,     N,     N,     N,     H(28), N,     N,     H(2B), N,     N,     N,     N,
    H(30), N,     N,     N,     N,     N,     N,     N,     H(38), N,     N,     H(3B), N,     N,     N,     N,
    H(40), N,     H(42), N,     H(44), N,     N,     N,     H(48), N,     N,     H(4B), H(4C), N,     N,     N,
    H(50), N,     N,     N,     H(54), N,     N,     N,     H(58), N,     H(5A), H(5B), H(5C), N,     N,     N,
    H(60), N,     H(62), N,     H(64), N,     N,     N,     H(68), N,     N,     H(6B), H(6C), N,     N,     N,
    H(70), N,     N,     N,     H(74), N,     N,     N,     H(78), N,     H(7A), H(7B), H(7C), N,     N,     N,
    H(80), H(81), H(82), H(83), H(84), H(85), H(86), H(87), H(88), N,     H(8A), H(8B), H(8C), H(8D), H(8E), H(8F),
    H(90), H(91), H(92), H(93), H(94), H(95), H(96), H(97), H(98), H(99), H(9A), H(9B), H(9C), H(9D), H(9E), H(9F),
    H(A0), H(A1), H(A2), H(A3), H(A4), H(A5), H(A6), H(A7), H(A8), H(A9), H(AA), H(AB), H(AC), H(AD), H(AE), H(AF),
    H(B0), H(B1), H(B2), H(B3), H(B4), H(B5), H(B6), H(B7), H(B8), H(B9), H(BA), H(BB), H(BC), H(BD), H(BE), H(BF),
    N,     N,     H(C2), N,     N,     N,     N,     N,     H(C8), N,     H(CA), H(CB), N,     N,     N,     N,
    H(D0), N,     N,     N,     H(D4), N,     N,     N,     H(D8), N,     H(DA), H(DB), H(DC), N,     N,     N,
    N,     N,     H(E2), N,     N,     N,     N,     N,     H(E8), N,     H(EA), H(EB), N,     N,     N,     N,
    H(F0), N,     N,     N,     H(F4), N,     N,     N,     H(F8), N,     H(FA), H(FB), H(FC), N,     N,     N,
};
#undef N
#undef H

// The opcodes whose default handler is still missing, as "$01 $03 ...", or empty.
inline std::string missingDefaultHandlers() {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int op = 0; op < 256; ++op) {
        if (kDefaultHandlers[op]) continue;
        if (!text.empty()) text += ' ';
        text += '$';
        text += digits[op >> 4];
        text += digits[op & 15];
    }
    return text;
}

inline void installDefaultHandlers() {
    for (int op = 0; op < 256; ++op) CPU::s_opcodeDispatch[op] = kDefaultHandlers[op];
}

}  // namespace KMRD::test
