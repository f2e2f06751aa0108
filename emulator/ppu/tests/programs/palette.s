; Palette fixture: writes 16 colours through $2121/$2122, reads them back through $213B into work
; RAM at $7E:1000, then writes four bytes through the work-RAM port from $1FFFE on (across the
; wrap to 0) and stops in a loop.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"

.segment "CODE"

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$00
        sta $2121
        ldx #$0000
@write: lda palette,x
        sta $2122
        inx
        cpx #32
        bne @write

        lda #$00
        sta $2121
        ldx #$0000
@read:  lda $213B
        sta f:$7E1000,x
        inx
        cpx #32
        bne @read

        lda #$FE
        sta $2181
        lda #$FF
        sta $2182
        lda #$01
        sta $2183
        lda #$A1
        sta $2180
        lda #$B2
        sta $2180
        lda #$C3
        sta $2180
        lda #$D4
        sta $2180
done:   bra done

other:
        rti

palette:
        .word $0000, $001F, $03E0, $7C00, $7FFF, $1234, $4321, $0421
        .word $5294, $2108, $6318, $739C, $0842, $18C6, $294A, $39CE

kind20_header "PALETTE FIXTURE"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
