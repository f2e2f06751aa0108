; The accelerator copies a 64-byte ROM pattern through every load and store addressing mode (32 KiB of
; BW-RAM, chip kind 6). It runs from its reset in emulation mode (8-bit A, X and Y; D = 0 and DBR = 0,
; so the direct page and bank 0 reach I-RAM at $0000-$07FF and the BW-RAM window at $6000-$7FFF shows
; BW-RAM's first 8 KiB; S = $01FF, also in I-RAM), in straight-line code.
;
; The pattern: p[n] = (29 n + 5) mod 256, except p[n] = 0 where n mod 16 = 5 (n = 5, 21, 37, 53).
; No byte is $FF, which the main CPU first writes over every destination.
;
; Copy plan (what I-RAM and BW-RAM hold at the end; I-RAM offsets are the accelerator's bank-0
; addresses, the main CPU sees them at $3000 + offset):
;   I-RAM $0040-$007F  p[0..63]   stage 1, from ROM: every load that reaches ROM (immediate, abs,
;                                 abs,X, abs,Y, long, long,X and the six pointer modes with pointers
;                                 into ROM) into stores of every mode but sr,S; STZ writes the zeros
;   I-RAM $0201-$0204  p[0..3]    stage 2, from stage 1 by LDA dp and dp,X into STA sr,S
;   BW-RAM $0100-$013F p[0..63]   stage 3, from stages 1 and 2: the loads that reach only I-RAM (dp,
;                                 dp,X, dp,Y, sr,S) into stores through the window ($6100 + n) and the
;                                 linear banks ($40:0100 + n)
; Then the accelerator posts message 1 and holds itself; the main CPU marks $7E:0FFF with $D5.
;
; Scratch pointers (I-RAM): $00 -> p+7, $08 -> $0047, $0A -> p, $0C -> $0040, $10 -> p+9,
; $12 -> $0049, $14 -> $00:p+10, $17 -> $00:004A, $1A -> $00:p, $1D -> $00:0040, $20 -> $610A,
; $22 -> $6100, $24 -> $610C, $26 -> $40:010D, $29 -> $40:0100; for (sr,S),Y: $0210 -> p,
; $0212 -> $0040, $0214 -> $6100.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "kx1.inc"

STAGE1   = $0040
STAGE2   = $0201
WINDOW   = $6100          ; BW-RAM $0100 through the window
LINEAR   = $400100        ; BW-RAM $0100 in bank $40
DONE     = $7E0FFF

.segment "RODATA"

pattern:
.repeat 64, n
  .if (n .mod 16) = 5
        .byte 0
  .else
        .byte (n * 29 + 5) & $FF
  .endif
.endrep

.segment "CODE"

; ---- the main CPU: destinations to $FF, the accelerator started, its message awaited

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$FF
        ldx #$0000
@fill:  sta $3000 + STAGE1,x
        sta f:LINEAR,x
        inx
        cpx #64
        bne @fill
        sta $3000 + STAGE2
        sta $3000 + STAGE2 + 1
        sta $3000 + STAGE2 + 2
        sta $3000 + STAGE2 + 3

        kx1_start kx1_entry
        kx1_wait_message 1

        lda #$D5
        sta f:DONE
done:   bra done

other:
        rti

; ---- the accelerator

.a8
.i8

; A 16-bit pointer at `at`, stored byte by byte.
.macro pointer16 at, value
        lda #<(value)
        sta a:at
        lda #>(value)
        sta a:at + 1
.endmacro

; A 24-bit pointer at `at`.
.macro pointer24 at, value
        pointer16 at, value
        lda #^(value)
        sta a:at + 2
.endmacro

kx1_entry:
        pointer16 $00, pattern + 7
        pointer16 $08, STAGE1 + 7
        pointer16 $0A, pattern
        pointer16 $0C, STAGE1
        pointer16 $10, pattern + 9
        pointer16 $12, STAGE1 + 9
        pointer24 $14, pattern + 10
        pointer24 $17, STAGE1 + 10
        pointer24 $1A, pattern
        pointer24 $1D, STAGE1
        pointer16 $20, WINDOW + 10
        pointer16 $22, WINDOW
        pointer16 $24, WINDOW + 12
        pointer24 $26, LINEAR + 13
        pointer24 $29, LINEAR
        pointer16 $0210, pattern
        pointer16 $0212, STAGE1
        pointer16 $0214, WINDOW

; Stage 1: ROM to I-RAM $0040 + n.
        lda #(0 * 29 + 5) & $FF         ; LDA #
        sta z:STAGE1 + 0                ; STA dp
        lda a:pattern + 1               ; LDA abs
        sta a:STAGE1 + 1                ; STA abs
        ldx #2
        lda a:pattern,x                 ; LDA abs,X
        sta z:STAGE1,x                  ; STA dp,X
        ldy #3
        lda a:pattern,y                 ; LDA abs,Y
        sta a:STAGE1,y                  ; STA abs,Y
        ldx #4
        lda f:pattern,x                 ; LDA long,X
        sta f:STAGE1,x                  ; STA long,X
        stz z:STAGE1 + 5                ; STZ dp
        lda f:pattern + 6               ; LDA long
        sta f:STAGE1 + 6                ; STA long
        lda ($00)                       ; LDA (dp)
        sta ($08)                       ; STA (dp)
        ldy #8
        lda ($0A),y                     ; LDA (dp),Y
        sta ($0C),y                     ; STA (dp),Y
        ldx #$10
        lda ($00,x)                     ; LDA (dp,X): pointer at $10
        sta ($02,x)                     ; STA (dp,X): pointer at $12
        lda [$14]                       ; LDA [dp]
        sta [$17]                       ; STA [dp]
        ldy #11
        lda [$1A],y                     ; LDA [dp],Y
        sta [$1D],y                     ; STA [dp],Y
        ldy #12
        lda ($11,s),y                   ; LDA (sr,S),Y: pointer at $0210
        sta ($13,s),y                   ; STA (sr,S),Y: pointer at $0212
        ldx #(13 * 29 + 5) & $FF        ; LDX #
        stx z:STAGE1 + 13               ; STX dp
        ldy #(14 * 29 + 5) & $FF        ; LDY #
        sty z:STAGE1 + 14               ; STY dp
        ldx a:pattern + 15              ; LDX abs
        stx a:STAGE1 + 15               ; STX abs
        ldy a:pattern + 16              ; LDY abs
        sty a:STAGE1 + 16               ; STY abs
        ldy #17
        ldx a:pattern,y                 ; LDX abs,Y
        stx z:STAGE1,y                  ; STX dp,Y
        ldx #18
        ldy a:pattern,x                 ; LDY abs,X
        sty z:STAGE1,x                  ; STY dp,X
        ldx #21
        stz z:STAGE1,x                  ; STZ dp,X
        stz a:STAGE1 + 37               ; STZ abs
        ldx #53
        stz a:STAGE1,x                  ; STZ abs,X
.repeat 64 - 19, i
  .if (i + 19) <> 21 .and (i + 19) <> 37 .and (i + 19) <> 53
        lda a:pattern + 19 + i
        sta a:STAGE1 + 19 + i
  .endif
.endrep

; Stage 2: I-RAM $0040-$0043 to $0201-$0204 (S + 2 to S + 5).
        lda z:STAGE1 + 0                ; LDA dp
        sta $02,s                       ; STA sr,S
        ldx #1
        lda z:STAGE1,x                  ; LDA dp,X
        sta $03,s
        lda z:STAGE1 + 2
        sta $04,s
        lda z:STAGE1 + 3
        sta $05,s

; Stage 3: I-RAM to BW-RAM $0100 + n.
        lda $02,s                       ; LDA sr,S
        sta f:LINEAR + 0
        lda $03,s
        sta a:WINDOW + 1
        lda $04,s
        ldx #2
        sta f:LINEAR,x
        lda $05,s
        ldy #3
        sta a:WINDOW,y
        ldx #4
        lda z:STAGE1,x
        sta a:WINDOW,x                  ; STA abs,X
        stz a:WINDOW + 5
        ldx z:STAGE1 + 6                ; LDX dp
        stx a:WINDOW + 6
        ldy z:STAGE1 + 7                ; LDY dp
        sty a:WINDOW + 7
        ldy #8
        ldx z:STAGE1,y                  ; LDX dp,Y
        stx a:WINDOW + 8
        ldx #9
        ldy z:STAGE1,x                  ; LDY dp,X
        sty a:WINDOW + 9
        lda z:STAGE1 + 10
        sta ($20)
        lda z:STAGE1 + 11
        ldy #11
        sta ($22),y
        lda z:STAGE1 + 12
        ldx #$10
        sta ($14,x)                     ; pointer at $24
        lda z:STAGE1 + 13
        sta [$26]
        lda z:STAGE1 + 14
        ldy #14
        sta [$29],y
        lda z:STAGE1 + 15
        ldy #15
        sta ($15,s),y                   ; pointer at $0214
        ldx #21
        stz a:WINDOW,x
.repeat 64 - 16, i
  .if (i + 16) <> 21
        lda z:STAGE1 + 16 + i
        sta f:LINEAR + 16 + i
  .endif
.endrep

        kx1_post 1
        kx1_hold

kind20_header "KX1 LOADSTORE", $05
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
