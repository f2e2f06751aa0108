; BG modes 0 to 7 on eight successive frames. In forced blank, DMA moves the tiles, the maps, the
; mode-7 plane, 256 colours and OAM; then the test stores $A5 at $7E:0011 and the program shows mode
; m (its frame number at $7E:0013, counted up at each vertical blank until 7) on the next frame.
; Every frame has:
;   BG1: checkerboard of 8-line tiles (tile 1 where column + row is even, empty tile 6 elsewhere),
;        palette 1; in mode 7 the plane (every map byte 1; tile 1's pixels 2 in columns 0-3, else 3)
;   BG2 (modes 0-5): solid tile 1 in palette 2, behind BG1
;   sprites 0 and 1: 8x8, solid value 1, palette 0, priority 3, at (40, 40) and (120, 100)
;   window 1 over x 100-139 hides BG1 on the main screen
;   sub screen: BG2, hidden by window 2 over x 180-219
;   colour maths: the sub screen added to BG1 (not halved); where the sub screen has no layer its
;        backdrop is the fixed colour, whose blue part HDMA channel 1 writes (line / 16) on every
;        16th line
; Tiles (words $4000-): value 1 in 2-bpp tiles 1 and 2, 4-bpp tiles 1 and 2 and 8-bpp tile 1; zero in
; the tiles 6 and 7 of every depth. Maps: BG1 $6000, BG2 $6400, BG3 (offset entries, none with a layer
; bit) $6800; the mode-7 map fills the low bytes of words 0-$3FFF. Colour n = (5n & 31) | ((3n + 7) & 31) << 5 | ((11n + 3) & 31) << 10.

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
        sta $2115               ; word writes, step after the high byte

        vram_at $4000
        dma_to $01, $18, tiles, 512
        vram_at $6000
        dma_to $01, $18, checkerMap, 2048
        vram_at $6400
        dma_to $01, $18, solidMap, 2048
        vram_at $6800
        dma_to $09, $18, zero, 2048           ; fixed source: every entry 0
        stz $2115               ; mode-7 map: low bytes, step after the low byte
        vram_at $0000
        dma_to $08, $18, one, 16384           ; fixed source: every map byte 1
        lda #$80
        sta $2115               ; tile 1's pixels: high bytes of words 64-127
        vram_at $0040
        dma_to $00, $19, plane, 64
        stz $2121
        dma_to $00, $22, colours, 512
        stz $2102
        stz $2103
        dma_to $00, $04, oam, 544

        lda #$60
        sta $2107
        lda #$64
        sta $2108
        lda #$68
        sta $2109
        lda #$44
        sta $210B               ; BG1 and BG2 characters at word $4000
        sta $210C
        lda #$02
        sta $2101               ; 8x8 sprites, names at word $4000
        write_twice $211B, $0100 ; mode 7: identity matrix, centre 0
        write_twice $211C, $0000
        write_twice $211D, $0000
        write_twice $211E, $0100
        write_twice $211F, $0000
        write_twice $2120, $0000

        lda #$13
        sta $212C               ; BG1, BG2 and the sprites on the main screen
        lda #$02
        sta $212D               ; BG2 on the sub screen
        lda #$82
        sta $2123               ; window 1 on BG1, window 2 on BG2
        lda #100
        sta $2126
        lda #139
        sta $2127
        lda #180
        sta $2128
        lda #219
        sta $2129
        lda #$01
        sta $212E               ; window 1 masks BG1 on the main screen
        lda #$02
        sta $212F               ; window 2 masks BG2 on the sub screen
        lda #$02
        sta $2130               ; maths with the sub screen, everywhere
        lda #$01
        sta $2131               ; add to BG1
        lda #$20
        sta $2132               ; red 0
        lda #$40
        sta $2132               ; green 0

        stz $4310               ; HDMA channel 1: one byte to $2132
        lda #$32
        sta $4311
        ldx #.loword(gradient)
        stx $4312
        lda #^gradient
        sta $4314
        lda #$02
        sta $420C

        stz $2105
        stz $13
@wait:  lda $11
        cmp #$A5
        bne @wait
        lda #$0F
        sta $2100               ; mode 0 on the frame that follows this vertical blank
        bra @blank
@frame: lda $4212               ; wait for the vertical blank
        bpl @frame
        lda $13
        cmp #7
        beq @blank
        inc a
        sta $13
        sta $2105               ; the next frame's mode
@blank: lda $4212               ; and for its end
        bmi @blank
        bra @frame

other:
        rti

.segment "RODATA"

; Words $4000-$40FF: value-1 rows (plane 0 set) in words $08-$17 and $20-$27, zero elsewhere.
tiles:
        .res 16, 0
        .repeat 16
        .word $00FF
        .endrepeat
        .res 16, 0
        .repeat 8
        .word $00FF
        .endrepeat
        .res 512 - 80, 0

checkerMap:
        .repeat 1024, I
        .if ((I & 31) + (I / 32)) & 1
        .word $0006
        .else
        .word $0001 | 1 << 10
        .endif
        .endrepeat

solidMap:
        .repeat 1024
        .word $0001 | 2 << 10
        .endrepeat

zero:
        .byte 0
one:
        .byte 1

; Mode-7 tile 1: pixels 2 in columns 0-3, 3 in columns 4-7.
plane:
        .repeat 8
        .byte 2, 2, 2, 2, 3, 3, 3, 3
        .endrepeat

colours:
        .repeat 256, I
        .word ((5 * I + 3 * (I >> 5)) & 31) | (((3 * I + 7 + 11 * (I >> 5)) & 31) << 5) | (((11 * I + 3 + 5 * (I >> 5)) & 31) << 10)
        .endrepeat

oam:
        .byte 40, 40, 1, $30
        .byte 120, 100, 1, $30
        .repeat 126
        .byte 0, $F0, 0, 0
        .endrepeat
        .res 32, 0

; Blue part of the fixed colour: line / 16 for 16 lines at a time.
gradient:
        .repeat 14, I
        .byte 16, $80 | I
        .endrepeat
        .byte 0

kind20_header "MODES FIXTURE"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
