; The workload of bench/title_dispatch: loads, stores, branches, JSR/RTS, REP/SEP and a block move in a
; loop that never waits and takes no interrupt. The screen stays blanked, so the frame time is the
; CPU's and not the picture unit's.

.p816
.smart -
.include "title.inc"

lorom_at $008000
reset:
        native_start $1FFF
        lda #$0080
        sta $2100               ; forced blank ($2101 gets 0)
        lda #$0000
        tcd
pass:
        ldy #$0000
@copy:  lda table,y             ; the table through a subroutine into $7E:0400
        jsr blend
        sta $0400,y
        iny
        iny
        cpy #$0020
        bcc @copy
        sep #$30
        .a8
        .i8
        ldx $20                 ; a pass counter at 8 bits
        inx
        stx $20
        rep #$30
        .a16
        .i16
        lda #$001F              ; the 32 bytes on to $7E:0600
        ldx #$0400
        ldy #$0600
        mvn #$7E, #$7E
        phk                     ; the data bank back to the program's
        plb
        bra pass

blend:  eor $22
        clc
        adc #$0101
        sta $22
        rts

table:  .word $0123, $4567, $89AB, $CDEF, $FEDC, $BA98, $7654, $3210
        .word $1111, $2222, $3333, $4444, $5555, $6666, $7777, $8888

other:  rti

kind20_header "TITLE DISPATCH"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
