; HDMA gradient fixture: in forced blank, DMA channel 0 loads 16 colours into CGRAM and two 4-bit
; tiles into VRAM; then HDMA channel 1 writes $2121 = 0 and channel 2 a colour word into $2122 on
; every visible line, so the backdrop changes colour line by line. No layer is shown.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"

.segment "CODE"

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank
        stz $212C
        stz $212D

        stz $2121               ; palette: channel 0, pattern 0 to $2122
        stz $4300
        lda #$22
        sta $4301
        ldx #palette
        stx $4302
        stz $4304
        ldx #32
        stx $4305
        lda #$01
        sta $420B

        lda #$80                ; tiles: channel 0, pattern 1 to $2118, word steps after the high byte
        sta $2115
        ldx #$0000
        stx $2116
        lda #$01
        sta $4300
        lda #$18
        sta $4301
        ldx #tiles
        stx $4302
        stz $4304
        ldx #64
        stx $4305
        lda #$01
        sta $420B

        stz $4310               ; HDMA channel 1: pattern 0 to $2121
        lda #$21
        sta $4311
        ldx #zeros
        stx $4312
        stz $4314
        lda #$02                ; HDMA channel 2: pattern 2 to $2122
        sta $4320
        lda #$22
        sta $4321
        ldx #colours
        stx $4322
        stz $4324
        lda #$06
        sta $420C

        lda #$0F
        sta $2100               ; display on, full brightness
done:   bra done

other:
        rti

palette:
        .word $0000, $001F, $03E0, $7C00, $7FFF, $1234, $4321, $0421
        .word $5294, $2108, $6318, $739C, $0842, $18C6, $294A, $39CE

tiles:
        .repeat 64, i
        .byte (i * 37 + 11) & $FF
        .endrepeat

; Line n's colour: red n / 8, green 16, blue 31 - n / 8.
.define LINE_COLOUR(n) ((n) >> 3) | (16 << 5) | ((31 - ((n) >> 3)) << 10)

colours:
        .byte $F0
        .repeat 112, i
        .word LINE_COLOUR(i)
        .endrepeat
        .byte $F0
        .repeat 112, i
        .word LINE_COLOUR(i + 112)
        .endrepeat
        .byte $00

zeros:
        .byte $F0
        .res 112, 0
        .byte $F0
        .res 112, 0
        .byte $00

kind20_header "HDMA GRADIENT"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
