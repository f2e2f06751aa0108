; The kit's own check of `at` for the accelerator: from reset (its vector where the map reads it) the
; program sets work RAM $0000 to $AC; marker bytes lie at three game addresses.

.p816
.smart -
.include "title_image.inc"

image_map accelerator, reset, other
at $00, $8000
reset:  sep #$20
        lda #$AC
        sta $00
:       bra :-
other:  rti
at $C2, $0010
        .byte $C1
at $81, $9000
        .byte $C2
at $FF, $F000
        .byte $C3
