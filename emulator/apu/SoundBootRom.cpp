// The sound CPU's 64-byte boot program. It clears the direct page, posts "ready" ($AA, $BB) in
// ports 0-1, waits for $CC in port 0 and then serves the upload protocol of the main CPU:
//   - a command is a new value (the kick) in port 0 with the address in ports 2-3 and, in port 1,
//     non-zero for a block of bytes or zero for a jump to the address; the kick is echoed in port 0;
//   - each byte of a block arrives in port 1 with its running index (0, 1, ... modulo 256) in
//     port 0; it is stored and the index echoed; any other new value in port 0 is the next kick.
//
//   FFC0  CD EF     start:  mov  x,#$EF
//   FFC2  BD                mov  sp,x
//   FFC3  E8 00             mov  a,#$00
//   FFC5  C6        clear:  mov  (x),a
//   FFC6  1D                dec  x
//   FFC7  D0 FC             bne  clear
//   FFC9  C6                mov  (x),a          ; $00 too
//   FFCA  8F AA F4          mov  $F4,#$AA
//   FFCD  8F BB F5          mov  $F5,#$BB
//   FFD0  F8 F4     ready:  mov  x,$F4
//   FFD2  C8 CC             cmp  x,#$CC
//   FFD4  D0 FA             bne  ready
//   FFD6  BA F6     cmd:    movw ya,$F6         ; destination address
//   FFD8  DA 00             movw $00,ya
//   FFDA  EB F5             mov  y,$F5          ; 0: jump, else block
//   FFDC  D8 F4             mov  $F4,x          ; echo the kick
//   FFDE  F0 19             beq  jump
//   FFE0  8D 00             mov  y,#$00         ; running index
//   FFE2  3E F4     wait:   cmp  x,$F4          ; x = last value seen in port 0
//   FFE4  F0 FC             beq  wait
//   FFE6  F8 F4             mov  x,$F4
//   FFE8  7E F4             cmp  y,$F4
//   FFEA  D0 EA             bne  cmd            ; not the next index: a new command
//   FFEC  E4 F5             mov  a,$F5
//   FFEE  D7 00             mov  [$00]+y,a
//   FFF0  CB F4             mov  $F4,y          ; acknowledge
//   FFF2  FC                inc  y
//   FFF3  D0 ED             bne  wait
//   FFF5  AB 01             inc  $01            ; next 256 bytes
//   FFF7  2F E9             bra  wait
//   FFF9  CD 00     jump:   mov  x,#$00
//   FFFB  1F 00 00          jmp  [!$0000+x]
//   FFFE  C0 FF             .word start         ; reset vector
#include "emulator/apu/SoundCPU.h"

namespace KMRD {

const uint8_t SoundCPU::s_bootRom[64] = {
    0xCD, 0xEF, 0xBD, 0xE8, 0x00, 0xC6, 0x1D, 0xD0, 0xFC, 0xC6, 0x8F, 0xAA, 0xF4, 0x8F, 0xBB, 0xF5,
    0xF8, 0xF4, 0xC8, 0xCC, 0xD0, 0xFA, 0xBA, 0xF6, 0xDA, 0x00, 0xEB, 0xF5, 0xD8, 0xF4, 0xF0, 0x19,
    0x8D, 0x00, 0x3E, 0xF4, 0xF0, 0xFC, 0xF8, 0xF4, 0x7E, 0xF4, 0xD0, 0xEA, 0xE4, 0xF5, 0xD7, 0x00,
    0xCB, 0xF4, 0xFC, 0xD0, 0xED, 0xAB, 0x01, 0x2F, 0xE9, 0xCD, 0x00, 0x1F, 0x00, 0x00, 0xC0, 0xFF,
};

}  // namespace KMRD
