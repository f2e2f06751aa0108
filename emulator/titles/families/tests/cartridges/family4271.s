; Title 4271's fixed-colour filter on the bus (mapping 20). The program fills BG1 (mode 0) with one
; opaque colour, (6, 4, 2), shows BG1 alone and passes $01:ED46, where the title's step function sets
; the filter flag. Then each NMI runs the game's flash routine: $2130 = $00, $2131 = $01 (add the
; fixed colour to BG1) and $2132 = $FF (white, intensity 31) through the STA a at $00:8BDE, $00:8BE3
; and $00:8BE8, and counts itself in work RAM $0010.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 20, reset, other, nmi
at $00, $8000
reset:  native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank while the picture goes in
        stz $2105               ; mode 0
        lda #$04
        sta $2107               ; BG1 map at word $0400, one screen
        stz $210B               ; BG1 tiles at word 0
        lda #$80
        sta $2115               ; one word after each high byte
        ldx #$0008
        stx $2116               ; tile 1: every pixel colour 1
        rep #$20
        .a16
        lda #$00FF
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
        lda #1
        sta $2121
        lda #<colour
        sta $2122
        lda #>colour
        sta $2122
        lda #$01
        sta $212C               ; BG1 on the main screen
        stz $212D
        stz $0010
        lda #$0F
        sta $2100
        jml filterOn
other:  rti

colour = 6 | (4 << 5) | (2 << 10)

idle:   bra idle

at $00, $8BD8
nmi:    sep #$20
        .a8
        lda #$00
        nop
        nop
        sta $2130               ; $00:8BDE
        lda #$01
        sta $2131               ; $00:8BE3
        lda #$FF
        sta $2132               ; $00:8BE8
        inc $0010
        lda $4210
        rti

at $01, $ED46
filterOn:
        lda #$80                ; $01:ED46
        sta $4200               ; NMI on
        jml idle
