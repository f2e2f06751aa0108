; The accelerator runs its stack instructions, transfers and width changes and stores what it sees
; into I-RAM (32 KiB of BW-RAM, chip kind 6). It starts from its reset in emulation mode (S = $01FF,
; D = 0, DBR = 0, P = $34), enters native mode with 16-bit registers and keeps its stack in I-RAM
; below $06FF; the results go to I-RAM $0600-$0632, which the main CPU first fills with $FF up to
; $063F, so an 8-bit store shows by the $FF left beside it. The expected dump, byte by byte, is in the test
; (StackModesProgramTest.cpp); the comment on each store below names the bytes it leaves.
; Then the accelerator posts message 1 and holds itself; the main CPU marks $7E:0FFF with $D5.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "kx1.inc"

R        = $0600          ; results
STACK    = $06FF          ; native stack top
POINTER  = $0040          ; PEI's pointer, reached as D + $48 with D = $FFF8

.segment "CODE"

; ---- the main CPU: the results to $FF, then the accelerator run to its message

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$FF
        ldx #$0000
@fill:  sta $3000 + R,x
        inx
        cpx #$40
        bne @fill

        kx1_run_to_done kx1_entry

other:
        rti

; ---- the accelerator

kx1_entry:
        .a8
        .i8
        clc
        xce                     ; native mode, M and X still set: row 2
        rep #$30                ; row 1
        .a16
        .i16
        ldx #STACK
        txs

; PEA
        pea $1234
        pla
        sta a:R + $00           ; 34 12
        tsx
        stx a:R + $02           ; FF 06

; PEI, PHD, TCD, PLD
        lda #$BEEF
        sta a:POINTER
        lda #$FFF8
        tcd
        pei ($48)               ; $FFF8 + $48 wraps to $00:0040
        pla
        sta a:R + $04           ; EF BE
        phd
        pea $0301
        pld
        tdc
        sta a:R + $06           ; 01 03
        pld
        tdc
        sta a:R + $08           ; F8 FF
        lda #$0000
        tcd

; PER: the operand is $0010 less the address after it (wrapping in the bank), so the sum is $0010
; wherever the code is. Written out, as the linker refuses a relative word that wraps.
        .byte $62               ; PER
        .word ($0010 - (* + 2)) & $FFFF
        pla
        sta a:R + $0A           ; 10 00

; PHB, PLB, PHK
        pea $C07E
        plb                     ; DBR = $7E
        plb                     ; DBR = $C0
        phb
        phk
        plx                     ; PBR low, DBR high
        pea $0000
        plb
        plb                     ; DBR = 0 again, for the stores
        stx a:R + $0C           ; 00 C0

; TCS, TSX, TXS, TSC
        lda #$05F0
        tcs
        tsx
        stx a:R + $0E           ; F0 05
        ldx #STACK
        txs
        tsc
        sta a:R + $10           ; FF 06

; XBA and the flags it leaves
        lda #$8000
        xba
        sta a:R + $12           ; 80 00
        php
        sep #$20
        .a8
        pla
        sta a:R + $14           ; 85
        rep #$20
        .a16

; SEP, REP and PLP width changes
        ldx #$1234
        ldy #$5678
        sep #$20                ; row 0
        .a8
        lda #$11
        sta a:R + $16           ; 11 FF
        stx a:R + $18           ; 34 12
        sep #$10                ; row 2: XH and YH cleared
        .i8
        rep #$30                ; row 1
        .a16
        .i16
        stx a:R + $1A           ; 34 00
        sty a:R + $1C           ; 78 00
        ldx #$1234
        ldy #$5678
        pea $0010               ; P bytes: $10 pulled first, then $00
        plp                     ; row 3: XH and YH cleared
        .i8
        lda #$ABCD
        sta a:R + $1E           ; CD AB
        stx a:R + $20           ; 34 FF
        plp                     ; row 1
        .i16
        stx a:R + $22           ; 34 00
        sty a:R + $24           ; 78 00

; XCE both ways
        ldx #$1234
        lda #$06F0
        tcs
        sec
        xce                     ; emulation mode: S in page 1, XH and YH cleared
        .a8
        .i8
        lda #$E7
        sta a:R + $26 - $34,x   ; E7: X indexes with $0034, not $1234
        tsx
        stx a:R + $27           ; F0
        rep #$30                ; the M and X bytes cleared; still row 2
        lda #$3C
        sta a:R + $28           ; 3C
        clc
        xce                     ; native mode with the M and X bytes clear: row 1
        .a16
        .i16
        lda #$C35A
        sta a:$0200             ; the bytes the emulation-mode pulls read
        lda #$ABCD
        tcd
        sec
        xce                     ; emulation mode again
        .a8
        .i8

; Emulation mode at the ends of page 1
        ldx #$00
        txs                     ; S = $0100
        phd                     ; $0100 = AB, $00FF = CD
        tsx
        stx a:R + $29           ; FE
        lda a:$0100
        sta a:R + $2A           ; AB
        lda a:$00FF
        sta a:R + $2B           ; CD
        ldx #$00
        txs
        lda #$96
        pha                     ; $0100 = 96
        tsx
        stx a:R + $2C           ; FF
        lda a:$0100
        sta a:R + $2D           ; 96
        ldx #$FF
        txs                     ; S = $01FF
        pla                     ; $0200
        sta a:R + $2E           ; 5A
        tsx
        stx a:R + $2F           ; 00
        ldx #$FF
        txs
        pld                     ; $0200 and $0201
        tsx
        stx a:R + $30           ; 01
        tdc
        sta a:R + $31           ; 5A
        xba
        sta a:R + $32           ; C3

        kx1_post 1
        kx1_hold

kind20_header "KX1 STACK MODES", $05
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
