; The blank image of the case tables for mapping 21: from reset it waits on one BRA at $00:8000. A row
; writes its own code into the loaded image.

.p816
.smart -
.include "title_image.inc"

image_map 21, reset, other
at $00, $8000
reset:  bra reset
other:  rti
