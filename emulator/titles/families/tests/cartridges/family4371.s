; Title 4371's image (mapping 20). Under forced blank the program writes the 320-word screen the title
; recognises at video-RAM word $6AC0 ($4A00, then 263 more a word), fills the tiles $7E00-$7FFF with
; $FF00 (colour 2 everywhere), shows them as 16 x 4 tiles of BG1 in mode 0 (2 bits a pixel, tiles from
; $7000, tile 448 on) at map column 8, row 12, and sets colours 0-3 to $2800, $001F, $03E0 and $7FFF.
; It passes the LDA # at $07:DA05, turns the screen on and sets work RAM $0000 to 1.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

MAP_WORDS = $0000               ; BG1's screen, 32 x 32 entries
CHAR_BASE = $7000               ; tile 0 of BG1, all colour 0
SCREEN_WORDS = $6AC0
IMAGE_TILES = $7E00
FIRST_TILE = (IMAGE_TILES - CHAR_BASE) / 8
ROW_ADDRESS = $10               ; work RAM: the map address of the current row
TILE_NUMBER = $12               ; and the next tile number

image_map 20, reset, other
at $00, $8000
reset:  native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank
        sta $2115               ; one word after each high byte
        rep #$20
        .a16
        lda #MAP_WORDS
        ldx #$0400
        jsr fill
        lda #CHAR_BASE
        ldx #$0008
        jsr fill

        lda #SCREEN_WORDS
        sta $2116
        ldx #320
        lda #$4A00
@screen: sta $2118
        clc
        adc #$0107
        dex
        bne @screen

        lda #IMAGE_TILES
        sta $2116
        ldx #$0200
        lda #$FF00
@tiles: sta $2118
        dex
        bne @tiles

        lda #MAP_WORDS + 12 * 32 + 8
        sta ROW_ADDRESS
        lda #FIRST_TILE
        sta TILE_NUMBER
        ldy #4
@row:   lda ROW_ADDRESS
        sta $2116
        ldx #16
@entry: lda TILE_NUMBER
        sta $2118
        inc TILE_NUMBER
        dex
        bne @entry
        lda ROW_ADDRESS
        clc
        adc #32
        sta ROW_ADDRESS
        dey
        bne @row

        sep #$20
        .a8
        stz $2121
        ldx #0
@colour: lda colours,x
        sta $2122
        inx
        cpx #8
        bne @colour
        stz $2105               ; mode 0
        lda #(MAP_WORDS / $0400) << 2
        sta $2107
        lda #CHAR_BASE / $1000
        sta $210B
        stz $210D
        stz $210D
        stz $210E
        stz $210E
        lda #$01
        sta $212C               ; BG1 on the main screen
        ldx #0
        ldy #0
        jml draw

shown:  .a8
        lda #$0F
        sta $2100
        lda #$01
        sta $7E0000
@idle:  bra @idle

; X zero words from word address A on (16-bit A and X).
fill:   .a16
        sta $2116
@word:  stz $2118
        dex
        bne @word
        rts

colours: .word $2800, $001F, $03E0, $7FFF

other:  rti

at $07, $DA05
draw:   .a8
        lda #$00                ; $07:DA05
        jml shown
