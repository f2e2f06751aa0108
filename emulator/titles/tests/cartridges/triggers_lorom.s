; Trigger forms on the bus, mapping 20 (title 4124): one routine at $00:8EE0, whose first instruction
; is a LDA #, called through bank $00 and its mirror $80. Work RAM $0010 counts the routine's runs and
; $0000 becomes 1 when both calls are done.

.p816
.smart -
.include "title.inc"
.include "triggers.inc"

lorom_at $008000
reset:  call_each_then_finish $008EE0, $808EE0

other:  rti

lorom_at $008EE0
routine:
        lda #$12
        inc $10
        rtl

kind20_header "TRIGGERS LOROM"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
