; Fixed-colour flash fixture: no layer is shown, the backdrop is blue 10 and colour maths adds the
; fixed colour to it everywhere. The main loop keeps writing $2132 with the byte the test stores at
; $7E:0010, so the test switches the fixed colour on and off between frames.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"

.segment "CODE"

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank
        stz $212C               ; no main layers
        stz $212D               ; no sub layers
        stz $2121               ; colour 0: blue 10
        stz $2122
        lda #$28
        sta $2122
        stz $2130               ; maths everywhere, against the fixed colour
        lda #$20
        sta $2131               ; add, on the backdrop
        lda #$E0
        sta f:$7E0010           ; fixed colour black until the test says otherwise
        sta $2132
        lda #$0F
        sta $2100               ; display on, full brightness
loop:   lda f:$7E0010
        sta $2132
        bra loop

other:
        rti

kind20_header "FIXED FLASH"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
