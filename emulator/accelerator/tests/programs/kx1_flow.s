; The accelerator walks a path of calls, jumps and branches through banks $00 and $01 and leaves a
; trail of markers in I-RAM; then it copies blocks into BW-RAM with MVN and MVP (32 KiB of BW-RAM, chip
; kind 6). The path runs in native mode with 8-bit A and index (row 2). Each marker goes to I-RAM
; $0600 + the trail position kept at $0051, and the position steps through a table of successors
; (loads and stores only, no increment), so the trail holds the markers in the order the path
; reached them. A call that returns into the wrong bank, a jump table read in the wrong bank or a
; branch that goes the wrong way runs into code that leaves $EE, or into no marker at all; the
; expected trail, marker by marker, is in the test (FlowProgramTest.cpp).
;
; Block copies (the main CPU first writes $FF over I-RAM $0600-$06FF and BW-RAM $0000-$03FF):
;   BW-RAM $0100-$010F  the ROM pattern in bank $00, by MVN in row 1 (16-bit A and index)
;   BW-RAM $0180-$018F  the ROM pattern in bank $01, by MVP in row 0 (8-bit A, 16-bit index)
;   BW-RAM $0200-$021F  I-RAM $0600-$061F (the trail and the $FF after it), by MVP in row 1
;   I-RAM  $0060-$0067  the first 8 bytes of the bank-$00 pattern, by MVN in row 1, and from there
;   BW-RAM $00A0-$00A7  by MVN in row 2 (8-bit index: X $60 and Y $A0)
; Then the accelerator posts message 1 and holds itself; the main CPU marks $7E:0FFF with $D5.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "kx1.inc"

TRAIL    = $0600          ; the markers
TRAILPOS = $0051          ; the next marker's offset in the trail
LONGPTR  = $0040          ; JML [abs]'s pointer in I-RAM
FLAG     = $0050          ; the loop's pass flag in I-RAM
SCRATCH  = $0060          ; bytes the 8-bit-index MVN copies
BWRAM    = $40            ; the accelerator's linear BW-RAM bank

; Leaves one marker in the trail (row 2; A, X and Y are lost).
.macro mark value
        ldx a:TRAILPOS
        lda #value
        sta a:TRAIL,x
        ldy a:successor,x
        sty a:TRAILPOS
.endmacro

.segment "RODATA"

values:  .byte $00, $80, $01
successor:
.repeat 64, n
        .byte n + 1
.endrepeat
pattern0:
.repeat 16, n
        .byte (n * 13 + 7) & $FF
.endrepeat

.segment "CODE"

; ---- the main CPU: the trail and the BW-RAM blocks to $FF, then the accelerator run to its message

reset:
        native_start $1FFF
        sep #$20
        .a8
        fill_ff $3600, $0100    ; the trail (I-RAM $0600-$06FF)
        fill_ff $6000, $0400    ; BW-RAM block 0 through the main CPU's window

        kx1_run_to_done kx1_entry

other:
        rti

; ---- the accelerator, bank $00

kx1_entry:
        .a8
        .i8
        clc
        xce                     ; native mode, M and X still set: row 2; S stays $01FF
        lda #$00
        sta a:TRAILPOS
        mark $01

; JSR and RTS inside bank $00
        jsr near_sub            ; $02
        mark $03

; JSL into bank $01, which calls with JSR inside its own bank and returns with RTL
        jsl far_sub             ; $04, $05, $06
        mark $07

; JSR (abs,X) through a table in bank $00
        ldx #$04
        jsr (near_table,x)      ; $08
        mark $09

; JML [abs] into bank $01, which comes back with JMP (abs,X) through its own table and JML
        lda #<far_landing
        sta a:LONGPTR
        lda #>far_landing
        sta a:LONGPTR + 1
        lda #^far_landing
        sta a:LONGPTR + 2
        .byte $DC               ; JML [LONGPTR]: $0A, $0B
        .word LONGPTR
back_from_far:
        mark $0C

; BRL over a wrong marker
        brl after_brl
        mark $EE
after_brl:
        mark $0D

; Branches on loaded values: $00 (Z), $80 (N), $01 (neither)
        lda a:values + 0
        bne wrong
        beq zero
wrong:  mark $EE
        bra wrong
zero:   mark $0E
        lda a:values + 1
        bpl wrong
        bmi negative
        mark $EE
negative:
        mark $0F
        lda a:values + 2
        beq wrong
        bmi wrong
        bne plain
        mark $EE
plain:  mark $10

; Carry and overflow from the flag instructions
        sec
        bcc wrong_flag
        bcs carry
wrong_flag:
        mark $EE
        bra wrong_flag
carry:  clc
        bcs wrong_flag
        sep #$40                ; V set
        bvc wrong_flag
        bvs overflow
        mark $EE
overflow:
        rep #$40                ; V clear
        bvs wrong_flag
        mark $11

; A loop of two passes: the flag decides, a backward BRA repeats
        lda #$00
        sta a:FLAG
loop:   mark $12                ; twice
        lda a:FLAG
        bne loop_done
        lda #$01
        sta a:FLAG
        bra loop
loop_done:
        mark $13
        jmp block_moves

near_sub:
        mark $02
        rts

near_table:
        .word wrong_entry, wrong_entry, near_entry
near_entry:
        mark $08
        rts
wrong_entry:
        mark $EE
        rts

; ---- block moves

block_moves:
        rep #$30                ; row 1
        .a16
        .i16
        lda #$000F
        ldx #.loword(pattern0)
        ldy #$0100
        .byte $54, BWRAM, $00   ; MVN from ROM bank $00 to BW-RAM

        lda #$0007
        ldx #.loword(pattern0)
        ldy #SCRATCH
        .byte $54, $00, $00     ; MVN from ROM bank $00 to I-RAM

        lda #$001F
        ldx #TRAIL + $1F
        ldy #$021F
        .byte $44, BWRAM, $00   ; MVP from I-RAM: the trail

        lda #$000F
        sep #$20                ; row 0: B, A's high byte, still counts
        .a8
        ldx #.loword(pattern1) + 15
        ldy #$018F
        .byte $44, BWRAM, $01   ; MVP from ROM bank $01

        rep #$20
        .a16
        lda #$0007
        sep #$30                ; row 2
        .a8
        .i8
        ldx #<SCRATCH
        ldy #$A0
        .byte $54, BWRAM, $00   ; MVN from I-RAM with 8-bit index

        phk
        plb                     ; DBR back to $00 for the register stores
        kx1_post 1
        kx1_hold

; ---- the accelerator, bank $01

.segment "FARCODE"

far_sub:
        .a8
        .i8
        mark $04
        jsr .loword(far_near)   ; JSR and RTS stay in bank $01
        mark $06
        rtl

far_near:
        mark $05
        rts

far_landing:
        mark $0A
        ldx #$04
        jmp (.loword(far_table),x)   ; the table in bank $01, not the bytes at the same place in bank $00

far_table:
        .word .loword(far_wrong), .loword(far_wrong), .loword(far_entry)
far_wrong:
        mark $EE
        jml back_from_far
far_entry:
        mark $0B
        jml back_from_far

pattern1:
.repeat 16, n
        .byte (n * 11 + 3) & $FF
.endrepeat

kind20_header "KX1 FLOW", $05
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
