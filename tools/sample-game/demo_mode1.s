; demo-mode1: a busy mode-1 scene. BG1 and BG2 (4 bits a pixel) scroll sideways, BG3 (2 bits) holds
; a text line above everything; 64 sprites of two sizes move every frame (1-40 share lines 160-167,
; past the per-line limit); HDMA writes the backdrop colour of every line; window 1 hides BG2 in the
; middle of the main screen; colour maths adds the sub screen (BG2) to BG1. The NMI moves OAM and
; the palette by DMA each frame. The D-pad moves sprite 0, A steps the colour-maths mode (add, add
; and halve, subtract). A sound program plays an 8-voice tune (DemoAssets.h, MakeDemoAssets.cpp).
; 2 KiB of battery RAM count the power-ons in their first word.

.p816
.smart -
.include "../../emulator/cpu/tests/fixtures/kind20.inc"
.include "../../emulator/cpu/tests/fixtures/ports.inc"
.include "demo.inc"

frame     = $10                 ; 16-bit NMI count
moves     = $12                 ; 16-bit count of sprite moves
mathIndex = $14                 ; 16-bit, 0-2
pad       = $16                 ; 16-bit auto-read pad 1, this frame and the last
padBefore = $18
oamBuffer = $0200               ; 544 bytes
paletteBuffer = $0600           ; 512 bytes
powerOns  = $700000             ; 16-bit, battery RAM

.segment "CODE"

reset:
        native_start $1FFF
        quiet_start

        lda #$80                ; VRAM: word steps after the high byte
        sta $2115
        vram_at $0000
        dma_to $01, $18, bgTiles, bgTilesEnd - bgTiles
        vram_at $2000
        dma_to $01, $18, font, fontEnd - font
        vram_at $4000
        dma_to $01, $18, objTiles, objTilesEnd - objTiles
        vram_at $5800
        dma_to $01, $18, bg1Map, 2048
        vram_at $5C00
        dma_to $01, $18, bg2Map, 2048
        vram_at $7000
        dma_to $01, $18, bg3Map, 2048

        ldx #$0000              ; OAM and palette buffers in work RAM
@copyOam:
        lda f:oamStart,x
        sta oamBuffer,x
        inx
        cpx #544
        bne @copyOam
        ldx #$0000
@copyPalette:
        lda f:palette,x
        sta paletteBuffer,x
        inx
        cpx #512
        bne @copyPalette

        upload_sound soundTable

        lda #$09                ; mode 1, BG3 text above everything
        sta $2105
        lda #$58
        sta $2107
        lda #$5C
        sta $2108
        lda #$70
        sta $2109
        lda #$00
        sta $210B               ; BG1 and BG2 tiles at word 0
        lda #$02
        sta $210C               ; BG3 tiles at word $2000
        lda #$02
        sta $2101               ; sprites 8x8 and 16x16, names at word $4000
        lda #$17
        sta $212C               ; main: BG1, BG2, BG3, sprites
        lda #$02
        sta $212D               ; sub: BG2
        lda #$20
        sta $2123               ; window 1 on BG2
        lda #$30
        sta $2126
        lda #$D0
        sta $2127
        lda #$02
        sta $212E               ; the window masks BG2 on the main screen
        lda #$02
        sta $2130               ; maths with the sub screen
        lda #$01
        sta $2131               ; add, on BG1
        lda #$88
        sta $2132               ; fixed colour: blue 8

        stz $4310               ; HDMA 1: $2121 = 0 every line; HDMA 2: the colour word to $2122
        lda #$21
        sta $4311
        ldx #.loword(gradientZeros)
        stx $4312
        lda #^gradientZeros
        sta $4314
        lda #$02
        sta $4320
        lda #$22
        sta $4321
        ldx #.loword(gradient)
        stx $4322
        lda #^gradient
        sta $4324
        lda #$06
        sta $420C

        rep #$20
        .a16
        stz frame
        stz moves
        stz pad
        stz mathIndex
        lda f:powerOns
        inc a
        sta f:powerOns
        sep #$20
        .a8
        lda #$81                ; NMI and the pad auto-read
        sta $4200
        lda #$0F
        sta $2100

main:   wai
@autoRead:
        lda $4212
        and #$01
        bne @autoRead
        rep #$20
        .a16
        lda pad
        sta padBefore
        lda $4218
        sta pad
        sep #$20
        .a8

        lda pad + 1             ; D-pad: up $08, down $04, left $02, right $01
        bit #$01
        beq @notRight
        inc oamBuffer
@notRight:
        bit #$02
        beq @notLeft
        dec oamBuffer
@notLeft:
        bit #$04
        beq @notDown
        inc oamBuffer + 1
@notDown:
        bit #$08
        beq @notUp
        dec oamBuffer + 1
@notUp:
        lda padBefore           ; A newly pressed: next colour-maths mode
        eor #$FF
        and pad
        bpl @sameMode
        lda mathIndex
        inc a
        cmp #3
        bne @keep
        lda #0
@keep:  sta mathIndex
@sameMode:

        ldx #4                  ; sprites 1-63 move right by their speeds
        ldy #1
@move:  lda oamBuffer,x
        clc
        adc speeds,y
        sta oamBuffer,x
        inx
        inx
        inx
        inx
        iny
        cpy #64
        bne @move
        rep #$20
        .a16
        inc moves
        lda frame               ; the text colour pulses: white less 0-15 of red
        lsr a
        lsr a
        and #$000F
        eor #$7FFF
        sta paletteBuffer + 10
        sep #$20
        .a8
        jmp main

nmi:
        rep #$30
        pha
        phx
        phy
        sep #$20
        .a8
        lda $4210
        stz $2102
        stz $2103
        dma_to $00, $04, oamBuffer, 544
        stz $2121
        dma_to $00, $22, paletteBuffer, 512
        ldx mathIndex
        lda f:mathModes,x
        sta $2131
        lda frame               ; BG1 scrolls a pixel a frame, BG2 half as fast
        sta $210D
        lda frame + 1
        sta $210D
        rep #$20
        .a16
        lda frame
        lsr a
        sep #$20
        .a8
        sta $210F
        xba
        sta $210F
        rep #$20
        .a16
        inc frame
        rep #$30
        ply
        plx
        pla
        rti

        .a8
other:
        rti

mathModes:
        .byte $01, $41, $81
speeds: .incbin "m1_speeds.bin"

.segment "FARDATA"
bgTiles:        .incbin "m1_bgtiles.bin"
bgTilesEnd:
font:           .incbin "m1_font.bin"
fontEnd:
objTiles:       .incbin "m1_objtiles.bin"
objTilesEnd:
palette:        .incbin "m1_palette.bin"
bg1Map:         .incbin "m1_bg1map.bin"
bg2Map:         .incbin "m1_bg2map.bin"
bg3Map:         .incbin "m1_bg3map.bin"
gradient:       .incbin "m1_gradient.bin"
gradientZeros:  .incbin "m1_zeros.bin"
oamStart:       .incbin "m1_oam.bin"
soundTable:     .incbin "m1_sound.bin"
SOUND_TIMER_DIVISOR = 250
SOUND_TICKS_PER_STEP = 4
.include "sound_driver.inc"
                .word $0400, $0000

kind20_header "DEMO MODE 1", $01
kind20_vectors 0, other, other, other, nmi, other, other, other, other, reset, other
