; Mode 7 plane rotated by 30 degrees about (128, 112): tilemap byte (tx, ty) = (tx + 3 ty) & 15
; written through the VRAM low port, tiles 0-15 (pixel (px, py) of tile n = 16 n + (px ^ py) + 1)
; moved by DMA through the high port, 256 colours by DMA: colour n = (5n & 31) | ((3n + 7) & 31) << 5
; | (n >> 3) << 10. The test stores
; the scene at $7E:0010 (0 = BG1, 1 = the external background on BG2, 2 = a perspective floor on
; BG1: B = C = 0 and HDMA channels 1 and 2 write A and D = 16384 / (line + 16) on every line) and
; $A5 at $7E:0011.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "../../../cpu/tests/fixtures/ports.inc"

.segment "CODE"

column = $00

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100
        stz $2115                       ; step after the low byte: the tilemap bytes
        ldx #$0000
        stx $2116
@map:   rep #$20
        .a16
        txa
        and #$007F
        sta column
        txa
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a
        lsr a                           ; ty
        sta $02
        asl a
        clc
        adc $02                         ; 3 ty
        adc column
        sep #$20
        .a8
        and #$0F
        sta $2118
        inx
        cpx #16384
        bne @map

        lda #$80
        sta $2115                       ; step after the high byte: the pixel bytes
        vram_at $0000
        dma_to $00, $19, tiles, 1024
        stz $2121
        dma_to $00, $22, colours, 512

@wait:  lda f:$7E0011
        cmp #$A5
        bne @wait
        lda #$07
        sta $2105
        stz $211A
        write_twice $211B, 222          ; A = cos 30 x 256
        write_twice $211C, $FF80        ; B = -sin 30 x 256
        write_twice $211D, 128          ; C = sin 30 x 256
        write_twice $211E, 222          ; D
        write_twice $211F, 128
        write_twice $2120, 112
        lda f:$7E0010
        beq @bg1
        cmp #$02
        beq @floor
        lda #$40
        sta $2133
        lda #$02
        bra @layers
@floor: write_twice $211C, 0
        write_twice $211D, 0
        lda #$02                        ; HDMA channels 1 and 2: pattern 2 (a word to one register)
        sta $4310
        sta $4320
        lda #$1B
        sta $4311                       ; A
        lda #$1E
        sta $4321                       ; D
        ldx #.loword(scales)
        stx $4312
        stx $4322
        lda #^scales
        sta $4314
        sta $4324
        lda #$06
        sta $420C
@bg1:   lda #$01
@layers:
        sta $212C
        lda #$0F
        sta $2100
done:   bra done

other:
        rti

.segment "RODATA"

tiles:
        .repeat 1024, I
        .byte 16 * (I / 64) + (((I & 7) ^ ((I / 8) & 7))) + 1
        .endrepeat

colours:
        .repeat 256, I
        .word ((5 * I) & 31) | (((3 * I + 7) & 31) << 5) | ((I >> 3) << 10)
        .endrepeat

; The floor's scale of picture line n: 16384 / (n + 16), 1024 at the top down to 68 at the bottom.
scales:
        .byte $F0
        .repeat 112, I
        .word 16384 / (I + 16)
        .endrepeat
        .byte $F0
        .repeat 112, I
        .word 16384 / (I + 112 + 16)
        .endrepeat
        .byte $00

kind20_header "MODE 7 FIXTURE"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
