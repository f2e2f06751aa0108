; Title 4307's HDMA scroll set-up on the bus (mapping 20). BG2 (mode 0) is a map of vertical stripes,
; each tile's pixels 0-1 colour 33 (red) and 2-7 colour 34 (blue). The program puts the scroll tables
; into bank $7F: at $7F:1200 (BG2 horizontal) the value 3 x n for line n, every line; at $7F:1400 and
; $7F:1600 zero. Work RAM $0304 = 1 picks the tables at $7F:1200. It then reaches the REP at
; $00:E9E5: the title skips to $00:EA5A, which goes on to the REP at $00:81E8 and enables HDMA
; channels 0-2; the game's own code after $00:E9E5 enables none. Either way the screen is turned on
; and work RAM $0010 set to 1.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 20, reset, other
at $00, $8000
reset:  native_start $1FFF
        jmp main
other:  rti

at $00, $81E8
        rep #$30                ; $00:81E8: the title's HDMA set-up
        sep #$20
        .a8
        lda #$07
        sta $420C               ; HDMA channels 0-2
        jmp show

at $00, $9000
main:   sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank while the picture goes in
        stz $2105               ; mode 0
        lda #$04
        sta $2108               ; BG2 map at word $0400, one screen
        stz $210B               ; BG1 and BG2 tiles at word 0
        lda #$80
        sta $2115               ; one word after each high byte
        ldx #$0008
        stx $2116               ; tile 1: pixels 0-1 colour 1, 2-7 colour 2
        rep #$20
        .a16
        lda #$3FC0
        ldy #8
@tile:  sta $2118
        dey
        bne @tile
        ldx #$0400
        stx $2116
        lda #$0001              ; tile 1, palette 0
        ldy #1024
@map:   sta $2118
        dey
        bne @map
        sep #$20
        .a8
        lda #33
        sta $2121
        lda #$1F                ; red
        sta $2122
        stz $2122
        stz $2122               ; blue
        lda #$7C
        sta $2122
        lda #$02
        sta $212C               ; BG2 on the main screen
        stz $212D
        ldx #0
@hs:    lda hscroll,x
        sta f:$7F1200,x
        inx
        cpx #hscrollEnd - hscroll
        bne @hs
        ldx #0
@zero:  lda still,x
        sta f:$7F1400,x
        sta f:$7F1600,x
        inx
        cpx #stillEnd - still
        bne @zero
        lda #1
        sta $0304
        stz $0010
        jmp $E9E5

show:   sep #$20
        .a8
        lda #$0F
        sta $2100
        lda #1
        sta $0010
idle:   bra idle

; Repeat mode: a value for every line, 112 lines to an entry.
hscroll:
        .byte $80 | 112
        .repeat 112, n
        .word 3 * n
        .endrepeat
        .byte $80 | 112
        .repeat 112, n
        .word 3 * (112 + n)
        .endrepeat
        .byte 0
hscrollEnd:
still:  .byte 112, 0, 0, 112, 0, 0, 0
stillEnd:

at $00, $E9E5
        rep #$30                ; $00:E9E5: the title skips to $00:EA5A
        jmp show

at $00, $EA5A
        jmp $81E8
