; The interrupt hold-off counted by instructions (title 4242): from $00:8100 a run of INX counts the
; instructions that pass; the NMI handler stores the count in work RAM $0012 and sets $0010 to 1. A
; test makes an NMI due when the run begins.

.p816
.smart -
.include "../../../tests/cartridges/title.inc"

lorom_at $008000
reset:  native_start $1FFF
        stz $10
        stz $12
        ldx #$0000
        jmp count

lorom_at $008100
count:
.repeat 64
        inx
.endrepeat
        stp                     ; no NMI came

nmi:    stx $12
        lda #$0001
        sta $10
        stp

other:  rti

kind20_header "STEP HOLD-OFF"
kind20_vectors 0, other, other, other, nmi, other, other, other, other, reset, other
