; Sprites over a mode-1 background: BG1 (4 bpp, solid colour 1; map columns 16-31 have the priority
; bit) and 128 sprites moved into OAM by DMA. Large sprites are 16x16 of solid value 5:
;   0 (20, 20) priority 3 palette 0        1 (28, 20) priority 0 palette 1, listed after 0
;   2 (60, 250) priority 3 palette 2: wraps to lines 0-9
;   3 (196, 60) priority 3, half inside the sprite window (window 1, 200-220)
;   4 (130, 150) priority 0 under BG1's priority tiles   5 (150, 150) priority 3 above them, small (8x8)
;   10-29 at x = 12 n, line 95: 20 sprites = 40 tile columns on lines 95-110 (over the 34 limit)
; The test stores the scene at $7E:0010 (0 = mode 1, 1 = mode 5) and $A5 at $7E:0011 to start.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "../../../cpu/tests/fixtures/ports.inc"

.segment "CODE"

.macro colour index, value
        lda #index
        sta $2121
        lda #<value
        sta $2122
        lda #>value
        sta $2122
.endmacro

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100
        sta $2115
        vram_at $0010
        dma_to $01, $18, spriteTiles, 64        ; sprite tiles 1 and 2
        vram_at $0110
        dma_to $01, $18, spriteTiles, 64        ; sprite tiles 17 and 18
        vram_at $2010
        dma_to $01, $18, bgTile, 32
        vram_at $6000
        dma_to $01, $18, bgMap, 2048
        stz $2102
        stz $2103
        dma_to $00, $04, oam, 544

        colour 1, $03E0
        colour 133, $001F
        colour 149, $7C00
        colour 165, $7FFF

@wait:  lda f:$7E0011
        cmp #$A5
        bne @wait
        lda f:$7E0010
        beq @mode1
        lda #$05
        bra @mode
@mode1: lda #$01
@mode:  sta $2105
        lda #$60
        sta $2107
        lda #$02
        sta $210B
        stz $2101                              ; sprites 8x8 / 16x16, names at word 0
        lda #$11
        sta $212C
        lda #$02
        sta $2125                              ; window 1 on the sprites
        lda #200
        sta $2126
        lda #220
        sta $2127
        lda #$10
        sta $212E
        lda #$0F
        sta $2100
done:   bra done

other:
        rti

.segment "RODATA"

spriteTiles:
        .repeat 2
        .repeat 8
        .word $00FF
        .endrepeat
        .repeat 8
        .word $00FF
        .endrepeat
        .endrepeat

bgTile:
        .repeat 8
        .word $00FF
        .endrepeat
        .repeat 8
        .word $0000
        .endrepeat

bgMap:
        .repeat 1024, I
        .word $0001 | (((I & 31) >= 16) << 13)
        .endrepeat

oam:
        .byte 20, 20, 1, $30
        .byte 28, 20, 1, $02
        .byte 60, 250, 1, $34
        .byte 196, 60, 1, $30
        .byte 130, 150, 1, $00
        .byte 150, 150, 1, $30
        .repeat 4
        .byte 0, $F0, 0, 0
        .endrepeat
        .repeat 20, I
        .byte 12 * I, 95, 1, $30
        .endrepeat
        .repeat 98
        .byte 0, $F0, 0, 0
        .endrepeat
        .byte $AA, $02, $A0, $AA, $AA, $AA, $AA, $0A
        .res 24, 0

kind20_header "SPRITES FIXTURE"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
