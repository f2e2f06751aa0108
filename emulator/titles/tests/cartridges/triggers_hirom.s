; Trigger forms on the bus, mapping 21 (title 4272): one routine at $C1:D59F, whose first instruction
; is a STA a, called through banks $01, $41, $81 and $C1. Work RAM $0010 counts the routine's runs and
; $0000 becomes 1 when all four calls are done.

.p816
.smart -
.include "title.inc"

hirom_at $008000
reset:
        native_start $1FFF
        sep #$20
        .a8
        stz $00
        stz $10
        jsl $01D59F
        jsl $41D59F
        jsl $81D59F
        jsl $C1D59F
        lda #$01
        sta $00
idle:   bra idle

other:  rti

hirom_at $C1D59F
routine:
        sta a:$0012
        inc $10
        rtl

kind20_header "TRIGGERS HIROM", , $21
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
