; Title 4351's dimmed palette: mode 1 with BG1 covering the screen in one tile whose every pixel is
; colour 4 of palette 6, that is colour 100. The program sends colours 16-111 to CGRAM by one DMA to
; $2122 (the recognised palettes 1-5, then palette 6), turns the display on and idles. Under 4351
; the DMA's last byte dims colours 97-111, so the screen shows colour 100 halved.

.p816
.smart -
.include "title.inc"

lorom_at $008000
reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank while VRAM and CGRAM are written
        lda #$01
        sta $2105               ; mode 1: BG1 4 bits a pixel
        lda #$04
        sta $2107               ; BG1 tilemap at word $0400, one 32 x 32 screen
        stz $210B               ; BG1 characters from word 0
        lda #$01
        sta $212C               ; BG1 on the main screen
        stz $212D
        lda #$80
        sta $2115               ; VRAM port: one word after the high byte

        rep #$20
        .a16
        lda #$0010
        sta $2116               ; tile 1 (16 words a tile)
        ldx #8
@planes01:
        stz $2118               ; bit planes 0 and 1 clear
        dex
        bne @planes01
        ldx #8
@planes23:
        lda #$00FF
        sta $2118               ; bit plane 2 set, 3 clear: pixel value 4
        dex
        bne @planes23

        lda #$0400
        sta $2116
        ldx #1024
@map:   lda #$1801              ; tile 1, palette 6
        sta $2118
        dex
        bne @map

        sep #$20
        .a8
        lda #16
        sta $2121               ; CGRAM from colour 16
        stz $4300               ; DMA 0: one register, A address rising
        lda #$22
        sta $4301               ; to $2122
        rep #$20
        .a16
        lda #.loword(palette)
        sta $4302
        lda #paletteEnd - palette
        sta $4305
        sep #$20
        .a8
        lda #^palette
        sta $4304
        lda #$01
        sta $420B               ; the transfer

        lda #$0F
        sta $2100               ; display on, full brightness
idle:   bra idle

other:  rti

; Colours 16-95: the recognised palettes, whose entries 16, 32, 48, 64 and 80 may hold anything.
palette:
        .word $0BAD, $07A2, $1364, $2726, $42E8, $66AA, $126C, $462E
        .word $01F0, $45B2, $1174, $6536, $40F8, $24BA, $107C, $043E
        .word $1234, $2045, $2C07, $43C9, $5F8B, $034D, $2F0F, $62D1
        .word $1E93, $6255, $2E17, $01D9, $5D9B, $415D, $2D1F, $20C1
        .word $0000, $3CE8, $48AA, $5C6C, $782E, $1FF0, $4BB2, $7F74
        .word $3B36, $7EF8, $4ABA, $1E7C, $7A3E, $5DE0, $49A2, $3D64
        .word $7FFF, $598B, $654D, $790F, $14D1, $3893, $6455, $1817
        .word $57D9, $1B9B, $675D, $3B1F, $16C1, $7A83, $6645, $5A07
        .word $4321, $762E, $01F0, $15B2, $3174, $5536, $00F8, $34BA
        .word $707C, $343E, $03E0, $57A2, $3364, $1726, $02E8, $76AA
; Colours 96-111: palette 6; colour 100 is red 31, green 20, blue 7.
        .word $7FFF, $7FFF, $0421, $FFFF, $1E9F, $0001, $001F, $03E0
        .word $7C00, $0842, $14A5, $2D6B, $5294, $6F7B, $0C63, $4210
paletteEnd:

kind20_header "PICTURE SERVICES"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
