; A title cartridge that only waits: what the patch-object tests load when they need the load path
; and nothing of a game's own.

.p816
.smart -
.include "../../../tests/cartridges/title.inc"

lorom_at $008000
reset:  sei
@wait:  bra @wait

other:  rti

kind20_header "PATCH IDLE"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
