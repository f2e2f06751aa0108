; Trigger forms on the bus, mapping 21 (title 4272): one routine at $C1:D59F, whose first instruction
; is a STA a, called through banks $01, $41, $81 and $C1. Work RAM $0010 counts the routine's runs and
; $0000 becomes 1 when all four calls are done.

.p816
.smart -
.include "title.inc"
.include "triggers.inc"

hirom_at $008000
reset:  call_each_then_finish $01D59F, $41D59F, $81D59F, $C1D59F

other:  rti

hirom_at $C1D59F
routine:
        sta a:$0012
        inc $10
        rtl

kind20_header "TRIGGERS HIROM", , $21
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
