; The accelerator's loop for the hooked run loops' benchmark: it copies and counts in I-RAM and BW-RAM
; and never reaches a hook address of any title group, while the main CPU loops on loads and stores.

.p816
.smart -
.include "../emulator/cpu/tests/fixtures/kind20.inc"
.include "../emulator/accelerator/tests/programs/kx1.inc"

.segment "CODE"

reset:
        native_start $1FFF
        sep #$20
        .a8
        kx1_start kx1_entry
main:   lda $3010
        sta $0100
        inc $0101
        bra main

other:
        rti

kx1_entry:
        .a8
        .i8
        clc
        xce
        rep #$30
        .a16
        .i16
        ldx #$0000
loop:   lda a:$0200,x
        sta a:$6000,x
        inc a:$0010
        inx
        inx
        cpx #$0400
        bne loop
        ldx #$0000
        bra loop

kind20_header "KX1 HOOKS BENCH", $05
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
