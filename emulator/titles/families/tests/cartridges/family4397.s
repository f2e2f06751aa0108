; Title 4397's colour-RAM override on the bus (mapping 21). The program draws BG1 (mode 1): columns
; 0-15 of the map are tile 1 in palette 7, whose pixels are all colour 1 there, that is colour 113;
; columns 16-31 are tile 0, transparent over the backdrop. It DMAs the palette at $C0:1000 to colour
; RAM (the test writes the title's scene signature into it), puts $0421 at work RAM $7FD4, passes the
; JSL at $C4:9EDF (the scene start) and the STA long at $C0:072E (the override colour update), DMAs
; the palette again, turns the screen on and sets work RAM $0000 to 1.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 21, reset, other

at $C0, $072E
update: .a16
        sta f:$7E0020           ; $C0:072E
        jml shown

at $C0, $1000
palette:
        .res 512, 0

at $00, $8000
reset:  native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank while the picture goes in
        lda #$01
        sta $2105               ; mode 1
        lda #$04
        sta $2107               ; BG1 map at word $0400, one screen
        stz $210B               ; BG1 tiles at word 0
        lda #$80
        sta $2115               ; one word after each high byte
        ldx #$0000
        stx $2116
        rep #$20
        .a16
        lda #$0000
        ldy #16
@blank: sta $2118               ; tile 0: every pixel transparent
        dey
        bne @blank
        lda #$00FF
        ldy #8
@low:   sta $2118               ; tile 1: plane 0 set, planes 1-3 clear, so colour 1
        dey
        bne @low
        lda #$0000
        ldy #8
@high:  sta $2118
        dey
        bne @high
        ldx #$0400
        stx $2116
        ldx #$0000
@map:   txa
        and #$0010              ; columns 16-31
        bne @empty
        lda #$1C01              ; tile 1, palette 7
        bra @put
@empty: lda #$0000
@put:   sta $2118
        inx
        cpx #1024
        bne @map
        jsr dmaPalette
        rep #$20
        .a16
        lda #$0421
        sta f:$7E7FD4
        jml scene

shown:  jsr dmaPalette
        .a8
        lda #$01
        sta $212C               ; BG1 on the main screen
        stz $212D
        lda #$0F
        sta $2100
        lda #$01
        sta $00
@idle:  bra @idle
other:  rti

; The 512 bytes at `palette` to colour RAM from colour 0, through DMA channel 0. Leaves A 8-bit.
dmaPalette:
        sep #$20
        .a8
        stz $2121
        stz $4300               ; one register, source counting up
        lda #$22
        sta $4301
        ldx #.loword(palette)
        stx $4302
        lda #^palette
        sta $4304
        ldx #512
        stx $4305
        lda #$01
        sta $420B
        rts

scenePart:
        rtl

at $C4, $9EDF
scene:  jsl scenePart           ; $C4:9EDF
        rep #$20
        .a16
        jml update
