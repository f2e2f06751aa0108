; The main CPU on an accelerator cartridge (32 KiB of BW-RAM): what it sees of the accelerator's
; memory. Results go to work RAM:
;   $7E:1000-$10FF  256 bytes written through the BW-RAM window at $00:6000 (i EOR $A5), read back
;                   linearly at $40:0000
;   $7E:2000-$27FF  the I-RAM at $3000-$37FF after filling it with the words X EOR $C3A5 (X even)
;   $7E:0F00        a read of $3800 (past I-RAM: open bus)
;   $7E:0F01        a read of $2200 (an accelerator register the main CPU cannot read: open bus)
;   $7E:0E00-$0E0F  16 bytes at $C0:0000; $7E:0E10-$0E1F 16 bytes at $00:8000
;   $7E:0FFF        $D5 once everything above is stored

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"

.segment "CODE"

reset:
        native_start $1FFF
        sep #$20
        .a8

        ldx #$0000
@window:
        txa
        eor #$A5
        sta f:$006000,x
        inx
        cpx #$0100
        bne @window
        ldx #$0000
@linear:
        lda f:$400000,x
        sta f:$7E1000,x
        inx
        cpx #$0100
        bne @linear

        rep #$20
        .a16
        ldx #$0000
@fill:  txa
        eor #$C3A5
        sta f:$003000,x
        inx
        inx
        cpx #$0800
        bne @fill
        ldx #$0000
@copy:  lda f:$003000,x
        sta f:$7E2000,x
        inx
        inx
        cpx #$0800
        bne @copy

        sep #$20
        .a8
        lda $3800
        sta f:$7E0F00
        lda $2200
        sta f:$7E0F01

        ldx #$0000
@rom:   lda f:$C00000,x
        sta f:$7E0E00,x
        lda f:$008000,x
        sta f:$7E0E10,x
        inx
        cpx #$0010
        bne @rom

        lda #$D5
        sta f:$7E0FFF
done:   bra done

other:
        rti

kind20_header "KX1 MAIN BUS", $05
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
