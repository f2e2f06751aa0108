; The blank image of the case tables for mapping 20 and the accelerator: from reset it waits on one
; BRA at $00:8000. A row writes its own code into the loaded image.

.p816
.smart -
.include "title_image.inc"

image_map 20, reset, other
at $00, $8000
reset:  bra reset
other:  rti
