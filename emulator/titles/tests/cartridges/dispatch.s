; The workload of bench/title_dispatch: loads, stores, branches, JSR/RTS, REP/SEP and a block move in a
; loop that never waits and takes no interrupt. The screen stays blanked, so the frame time is the
; CPU's and not the picture unit's.

.p816
.smart -
.include "title.inc"

lorom_at $008000
reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank
        rep #$20
        .a16
        lda #$0000
        tcd
loop:
        ldx #$0000
@inner: lda $0100,x
        adc #$1234
        sta $0200,x
        jsr mix
        inx
        inx
        cpx #$0040
        bne @inner
        sep #$20
        .a8
        lda $10
        eor #$5A
        sta $16
        rep #$20
        .a16
        lda #$003F              ; 64 bytes from $7E:0200 to $7E:0400
        ldx #$0200
        ldy #$0400
        mvn #$7E, #$7E
        lda f:$7E2000
        adc $10
        sta f:$7E2000
        bcc loop
        inc $14
        bra loop

mix:
        lda $10
        eor #$5555
        sta $12
        adc $12
        sta $10
        rts

other:  rti

kind20_header "TITLE DISPATCH"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
