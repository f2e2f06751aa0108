; The kit's own check of `at` for mapping 20: from reset (its vector where the map reads it) the
; program sets work RAM $0000 to $20; marker bytes lie at three game addresses.

.p816
.smart -
.include "title_image.inc"

image_map 20, reset, other
at $00, $8000
reset:  sep #$20
        lda #$20
        sta $00
:       bra :-
other:  rti
at $00, $ABCD
        .byte $A1
at $03, $8001
        .byte $A2
at $C5, $FFF0
        .byte $A3
