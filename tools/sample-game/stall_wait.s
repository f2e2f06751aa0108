; A cartridge that waits, with NMI off, for a sound-CPU answer no program ever gives ($5A in port 0
; while the boot program only shows $AA): every frame ends by the run loop's bound.

.p816
.smart -
.include "../../emulator/cpu/tests/fixtures/kind20.inc"

.segment "CODE"
reset:
        native_start $1FFF
        sep #$20
        .a8
@wait:  lda $2140
        cmp #$5A
        bne @wait
done:   bra done

other:
        rti

kind20_header "STALL WAIT"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
