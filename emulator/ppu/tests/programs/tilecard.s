; Tile test card: uploads tiles, one tilemap (four copies) and 256 colours by DMA, then shows the
; scene whose number the test stores at $7E:0010 (it then stores $A5 at $7E:0011 to start it):
;   0  mode 0, four 2-bpp layers scrolled 0, 1, 2 and 3 pixels
;   1  mode 1, BG1 and BG2 (4 bpp) on the main screen, BG3 (2 bpp) on the sub screen, window 1
;      (64-127) hiding BG1, add-and-halve on BG1
;   2  mode 3, BG1 8 bpp scrolled 1, BG2 4 bpp
;   3  mode 5 (512 pixels), BG1 4 bpp 16x8 tiles, BG2 2 bpp scrolled 5
;   4  mode 1, BG1 (4 bpp) scrolled 3 alone; at every vertical blank $2106 is written with the byte
;      the test keeps at $7E:0012 (the mosaic sweep)
;   5  mode 2, BG1 alone with offsets per tile column from BG3's map (words $6800-): horizontal entry
;      c is $2008 when c is a multiple of 3, else 0; vertical entry c is $2000 | 3c
;   6  mode 4, BG1 8 bpp scrolled 4 and BG2 2 bpp, with scene 5's offset entries in BG3's map
;      (the 8-bpp and 2-bpp layers take no offsets)
;   7  mode 6, BG1 (512 pixels) scrolled 19 with offsets from BG3's map, rewritten at every vertical
;      blank for frame number n (kept at $7E:0013, counted up before the rewrite): horizontal entry c
;      is 0 when (c + n) & 4, else $2000 | 24 * ((c + n) & 3); vertical entry c is 0 when c & 7 = 7,
;      else $2000 | ((2c + n) & $FF)
;   8  mode 2, BG1 alone with scene 7's changing offset entries
; Tiles: 2 bpp tile 1 (words $2008-) has value x & 3 in column x; 4 bpp tile 1 (words $0010-) value
; x and tile 2 value 15 - x; 8 bpp tile 1 (words $4020-) value $F8 + x. Map entry (column c, row r):
; tile 1, palette r & 7, h-flip when c is odd, priority when c & 2. Maps at words $6000, $6400,
; $6800, $6C00. Colour n = (5n & 31) | ((3n + 7) & 31) << 5 | ((11n + 3) & 31) << 10.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "../../../cpu/tests/fixtures/ports.inc"

.segment "CODE"

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank while uploading
        lda #$80
        sta $2115               ; word writes, step after the high byte

        vram_at $0010
        dma_to $01, $18, tiles4, 64
        vram_at $2008
        dma_to $01, $18, tiles2, 16
        vram_at $4020
        dma_to $01, $18, tiles8, 64
        vram_at $6000
        dma_to $01, $18, tilemap, 2048
        vram_at $6400
        dma_to $01, $18, tilemap, 2048
        vram_at $6800
        dma_to $01, $18, tilemap, 2048
        vram_at $6C00
        dma_to $01, $18, tilemap, 2048
        stz $2121
        dma_to $00, $22, colours, 512

        lda #$60
        sta $2107
        lda #$64
        sta $2108
        lda #$68
        sta $2109
        lda #$6C
        sta $210A

@wait:  lda f:$7E0011
        cmp #$A5
        bne @wait
        lda f:$7E0010
        asl a
        rep #$20
        .a16
        and #$00FF
        tax
        sep #$20
        .a8
        jsr (scenes,x)

        lda #$0F
        sta $2100
done:   bra done

scene0:
        stz $2105
        lda #$22
        sta $210B
        sta $210C
        write_twice $210F, 1
        write_twice $2111, 2
        write_twice $2113, 3
        lda #$0F
        sta $212C
        rts

scene1:
        lda #$01
        sta $2105
        stz $210B
        lda #$02
        sta $210C
        write_twice $210F, 4
        lda #$03
        sta $212C
        lda #$04
        sta $212D
        lda #$02
        sta $2123               ; window 1 on BG1
        lda #64
        sta $2126
        lda #127
        sta $2127
        lda #$01
        sta $212E               ; the window masks BG1 on the main screen
        lda #$02
        sta $2130               ; maths against the sub screen
        lda #$41
        sta $2131               ; add and halve, BG1 only
        rts

scene2:
        lda #$03
        sta $2105
        lda #$04
        sta $210B
        write_twice $210D, 1
        lda #$03
        sta $212C
        rts

scene3:
        lda #$05
        sta $2105
        lda #$20
        sta $210B
        write_twice $210F, 5
        lda #$03
        sta $212C
        rts

scene4:
        lda #$01
        sta $2105
        stz $210B
        write_twice $210D, 3
        lda #$01
        sta $212C
        lda #$0F
        sta $2100
@frame: lda $4212               ; wait for the vertical blank
        bpl @frame
        lda f:$7E0012
        sta $2106
@blank: lda $4212               ; and for its end
        bmi @blank
        bra @frame

scene5:
        lda #$02
        sta $2105
        stz $210B
        vram_at $6800
        dma_to $01, $18, offsets, 128
        lda #$01
        sta $212C
        rts

scene6:
        lda #$04
        sta $2105
        lda #$24
        sta $210B
        write_twice $210D, 4
        vram_at $6800
        dma_to $01, $18, offsets, 128
        lda #$03
        sta $212C
        rts

scene7:
        lda #$06
        sta $2105
        stz $210B
        write_twice $210D, 19
        lda #$01
        sta $212C
        jmp offsetFrames

scene8:
        lda #$02
        sta $2105
        stz $210B
        lda #$01
        sta $212C
        jmp offsetFrames

; Shows the picture and rewrites BG3's offset entries at every vertical blank (scenes 7 and 8).
offsetFrames:
        lda #$0F
        sta $2100
@frame: lda $4212               ; wait for the vertical blank
        bpl @frame
        inc $13                 ; the next frame's number
        jsr writeOffsets
@blank: lda $4212               ; and for its end
        bmi @blank
        bra @frame

; Horizontal entries (words $6800-$681F), then vertical ones ($6820-$683F), for frame number $13.
writeOffsets:
        vram_at $6800
        ldy #0
@h:     tya
        clc
        adc $13                 ; c + n
        bit #$04
        bne @hNone
        and #$03
        asl a
        asl a
        asl a
        sta $20                 ; 8m
        asl a
        clc
        adc $20                 ; 24m
        sta $2118
        lda #$20
        sta $2119
        bra @hNext
@hNone: stz $2118
        stz $2119
@hNext: iny
        cpy #32
        bne @h
        ldy #0
@v:     tya
        and #$07
        cmp #$07
        beq @vNone
        tya
        asl a
        clc
        adc $13                 ; 2c + n
        sta $2118
        lda #$20
        sta $2119
        bra @vNext
@vNone: stz $2118
        stz $2119
@vNext: iny
        cpy #32
        bne @v
        rts

scenes:
        .word scene0, scene1, scene2, scene3, scene4, scene5, scene6, scene7, scene8

other:
        rti

.segment "RODATA"

; 4 bpp tile 1 (value x) and tile 2 (value 15 - x): planes 0/1 in rows, then planes 2/3.
tiles4:
        .repeat 8
        .byte $55, $33
        .endrepeat
        .repeat 8
        .byte $0F, $00
        .endrepeat
        .repeat 8
        .byte $AA, $CC
        .endrepeat
        .repeat 8
        .byte $F0, $FF
        .endrepeat

tiles2:
        .repeat 8
        .byte $55, $33
        .endrepeat

; 8 bpp tile 1: value $F8 + x (planes 3-7 all set).
tiles8:
        .repeat 8
        .byte $55, $33
        .endrepeat
        .repeat 8
        .byte $0F, $FF
        .endrepeat
        .repeat 8
        .byte $FF, $FF
        .endrepeat
        .repeat 8
        .byte $FF, $FF
        .endrepeat

tilemap:
        .repeat 1024, I
        .word $0001 | ((I / 32) & 7) << 10 | (I & 1) << 14 | ((I >> 1) & 1) << 13
        .endrepeat

; Rows 0 and 1 of BG3's map in scene 5: the horizontal and the vertical offset entries.
offsets:
        .repeat 32, C
        .word ((C .mod 3) = 0) * $2008
        .endrepeat
        .repeat 32, C
        .word $2000 | ((C * 3) & $3FF)
        .endrepeat

colours:
        .repeat 256, I
        .word ((5 * I) & 31) | (((3 * I + 7) & 31) << 5) | (((11 * I + 3) & 31) << 10)
        .endrepeat

kind20_header "TILE CARD FIXTURE"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
