; Title 4354's grey copy on the bus (mapping 20). The program writes colour 0 black, colour 1 white
; and colour 17 $55AC (the grey level 11), runs the LDX # at $01:D631, sends work RAM $7F:5000-$7F:51FF
; to colour RAM by DMA, turns the screen on with no layer (the backdrop fills it) and sets work RAM
; $0000 to 1.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 20, reset, other
at $00, $8000
reset:  native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank while the colours go in
        stz $2121
        stz $2122
        stz $2122               ; colour 0 black
        lda #$FF
        sta $2122
        lda #$7F
        sta $2122               ; colour 1 white
        lda #17
        sta $2121
        lda #$AC
        sta $2122
        lda #$55
        sta $2122               ; colour 17 $55AC
        jml grey

shown:  sep #$20
        .a8
        stz $2121
        stz $4300               ; one register, one byte at a time
        lda #$22
        sta $4301               ; to $2122
        ldx #$5000
        stx $4302
        lda #$7F
        sta $4304               ; from $7F:5000
        ldx #$0200
        stx $4305
        lda #$01
        sta $420B
        stz $212C
        stz $212D
        lda #$0F
        sta $2100
        lda #$01
        sta $00
@idle:  bra @idle
other:  rti

at $01, $D631
grey:   ldx #$0000              ; $01:D631
        jml shown
