; A title cartridge that only waits with the screen blanked: what the patch-object tests load when they
; need the load path and nothing of a game's own.

.p816
.smart -
.include "../../../tests/cartridges/title.inc"

lorom_at $008000
reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank
@wait:  bra @wait

other:  rti

kind20_header "PATCH IDLE"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
