; Title 4327's store held until line 17 (mapping 20). Colour math adds the fixed colour to the
; backdrop (colour 0 = (4, 6, 8)), no layer shown, the fixed colour black. At a vblank the program
; reaches the STA $2132 at $00:8AE3 with $E8 (all three components 8) and then sets work RAM $0000 to
; 1: a frame runs from the start of one vblank to the next, so the frame of the store is the frame
; drawn when it ends.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

BACKDROP = $20C4                ; (4, 6, 8)

image_map 20, reset, other
at $00, $8000
reset:  native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank while the colours go in
        stz $2121
        lda #<BACKDROP
        sta $2122
        lda #>BACKDROP
        sta $2122
        stz $212C
        stz $212D
        stz $2130               ; the fixed colour is the addend
        lda #$20
        sta $2131               ; added to the backdrop
        lda #$E0
        sta $2132               ; black
        lda #$0F
        sta $2100
@vblank: bit $4212
        bpl @vblank
        lda #$E8
        jml store

at $00, $8AE3
store:  sta $2132               ; $00:8AE3
        lda #$01
        sta $00
@idle:  bra @idle
other:  rti
