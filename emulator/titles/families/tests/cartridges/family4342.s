; Title 4342's backdrop rewrite (mapping 21). Under forced blank, with no layer shown, the program
; points the colour port at colour 0 and reaches the AND # at $FF:94F4 with A bit 4 clear. The game's
; own AND and the code after it write a black backdrop; from $FF:9508 on the program turns the screen
; on and sets work RAM $0000 to 1.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 21, reset, other
at $00, $8000
reset:  native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank while the colour goes in
        stz $212C
        stz $212D               ; no layer: the backdrop fills the screen
        stz $2121               ; colour 0 next
        lda #$00                ; bit 4 clear
        jml backdrop
other:  rti

at $FF, $94F4
backdrop:
        and #$10                ; $FF:94F4
        stz $2122
        stz $2122               ; black
        bra shown

at $FF, $9508
shown:  lda #$0F                ; $FF:9508
        sta $2100
        lda #$01
        sta $7E0000
@idle:  bra @idle
