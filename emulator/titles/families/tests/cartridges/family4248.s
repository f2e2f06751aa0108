; Title 4248's darkened colour on the bus (mapping 21). With work RAM $F586 = 2 and $EE56 = 40 the
; program stores the colour (25, 31, 10) through the STA a,x at $C1:CBAA into its buffer at $1000,
; sends the buffer to colour 0 by DMA, turns the screen on with no layer (the backdrop fills it) and
; sets work RAM $0000 to 1.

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
        lda #$02
        sta $7EF586             ; the colour mode that darkens
        lda #40
        sta $7EEE56             ; the darkening index: 20 off each component
        rep #$20
        .a16
        lda #colour
        ldx #$0000
        jml darken

shown:  sep #$20
        .a8
        stz $2121
        stz $4300               ; one register, one byte at a time
        lda #$22
        sta $4301               ; to $2122
        ldx #$1000
        stx $4302
        stz $4304               ; from $00:1000
        ldx #$0002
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

colour = 25 | (31 << 5) | (10 << 10)

at $C1, $CBAA
darken: .a16
        sta $1000,x             ; $C1:CBAA
        jml shown
