; A cartridge that stops its CPU (STP) at once: the frame runner must still end every frame.

.p816
.smart -
.include "../../emulator/cpu/tests/fixtures/kind20.inc"

.segment "CODE"
reset:
        native_start $1FFF
        stp

other:
        rti

kind20_header "STALL STOP"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
