; Trigger forms on the bus, mapping 20 (title 4124): one routine at $00:8EE0, whose first instruction
; is a LDA #, called through bank $00 and its mirror $80. Work RAM $0010 counts the routine's runs and
; $0000 becomes 1 when both calls are done.

.p816
.smart -
.include "title.inc"

lorom_at $008000
reset:
        native_start $1FFF
        sep #$20
        .a8
        stz $00
        stz $10
        jsl $008EE0
        jsl $808EE0
        lda #$01
        sta $00
idle:   bra idle

other:  rti

lorom_at $008EE0
routine:
        lda #$12
        inc $10
        rtl

kind20_header "TRIGGERS LOROM"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
