; Title 4390's notice text (mapping 20). Under forced blank the program sets BG1 of mode 1 (4 bits a
; pixel) over the tiles $2900-$2EFF, which it fills with $AAAA, shows them as 16 x 6 tiles at map
; column 8, row 10, and sets colour 0 to $2800, 14 to $1084 and 15 to $7FFF. With work RAM $0CE8 = 1
; it passes the LDA # at $03:DF66, turns the screen on and sets work RAM $0000 to 1.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

MAP_WORDS = $0400               ; BG1's screen, 32 x 32 entries
BLANK_TILE = $2000              ; tile 0 of BG1, all colour 0
NOTICE_TILES = $2900            ; tile 144 on
NOTICE_WORDS = $0600
FIRST_TILE = 144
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
        lda #BLANK_TILE
        ldx #$0010
        jsr fill
        lda #NOTICE_TILES
        sta $2116
        ldx #NOTICE_WORDS
        lda #$AAAA
@tiles: sta $2118
        dex
        bne @tiles

        lda #MAP_WORDS + 10 * 32 + 8
        sta ROW_ADDRESS
        lda #FIRST_TILE
        sta TILE_NUMBER
        ldy #6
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
        lda #$00
        sta $2122
        lda #$28
        sta $2122               ; colour 0: $2800
        lda #14
        sta $2121
        lda #$84
        sta $2122
        lda #$10
        sta $2122               ; colour 14: $1084
        lda #$FF
        sta $2122
        lda #$7F
        sta $2122               ; colour 15: $7FFF
        lda #$01
        sta $2105               ; mode 1
        lda #(MAP_WORDS / $0400) << 2
        sta $2107
        lda #BLANK_TILE / $1000
        sta $210B
        stz $210D
        stz $210D
        stz $210E
        stz $210E
        lda #$01
        sta $212C               ; BG1 on the main screen
        sta $7E0CE8             ; the title's notice: mode 1
        jml notice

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

other:  rti

at $03, $DF66
notice: .a8
        lda #$00                ; $03:DF66
        jml shown
