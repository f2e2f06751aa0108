; The kit's own check of `at` for mapping 21: from reset (its vector where the map reads it) the
; program sets work RAM $0000 to $21; marker bytes lie at three game addresses.

.p816
.smart -
.include "title_image.inc"

image_map 21, reset, other
at $C1, $0300
        .byte $B1
at $44, $7FFF
        .byte $B2
at $00, $8000
reset:  sep #$20
        lda #$21
        sta $00
:       bra :-
other:  rti
at $C4, $DE98
        .byte $B3
