; HDMA under general DMA: HDMA channel 1 writes $2100 from a table (40 lines forced blank, 100 lines
; lit, the rest forced blank); the backdrop is red and no layer is shown. Every frame the program
; writes $420B = #$03 twice, at line 13 (active display) and in the vertical blank: channel 0 copies
; 2 KiB from the ROM to VRAM word $1000, channel 1 keeps its HDMA setup with its count 0. After each
; start it stores the line it ran on at $7E:1000 (line 13) and $7E:1002 (vertical blank); $7E:1020
; counts frames.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"

.segment "CODE"

line    = $00                   ; the V counter read last (16 bits)

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank
        stz $212C               ; no main layers
        stz $212D
        stz $2121               ; colour 0: red 31
        lda #$1F
        sta $2122
        stz $2122
        lda #$80
        sta $2115               ; VRAM steps after the high byte

        stz $4310               ; HDMA channel 1: pattern 0 to $2100, its count 0
        stz $4311
        ldx #brightness
        stx $4312
        stz $4314
        stz $4315
        stz $4316
        lda #$02
        sta $420C

frame:  ldy #13                 ; active display, line 13
        jsr waitFrom
        jsr startBoth
        ldx #$0000
        jsr storeLine

        ldy #226                ; vertical blank
        jsr waitFrom
        jsr startBoth
        ldx #$0002
        jsr storeLine

@wrap:  jsr readLine            ; wait for the counter to wrap
        rep #$20
        .a16
        lda line
        cmp #226
        sep #$20
        .a8
        bcs @wrap

        rep #$20
        .a16
        lda f:$7E1020
        inc a
        sta f:$7E1020
        sep #$20
        .a8
        bra frame

; Channel 0 set up again (2 KiB to VRAM word $1000), then both channels started in one write.
startBoth:
        ldx #$1000
        stx $2116
        lda #$01                ; pattern 1 to $2118
        sta $4300
        lda #$18
        sta $4301
        ldx #block
        stx $4302
        stz $4304
        ldx #2048
        stx $4305
        lda #$03
        sta $420B
        rts

; The current line at $7E:1000 + x.
storeLine:
        jsr readLine
        rep #$20
        .a16
        lda line
        sta f:$7E1000,x
        sep #$20
        .a8
        rts

.include "vcounter.inc"

other:
        rti

brightness:
        .byte 40, $80           ; lines 0-39: forced blank
        .byte 100, $0F          ; lines 40-139: lit, full brightness
        .byte 84, $80           ; the rest: forced blank
        .byte $00

block:
        .repeat 2048, i
        .byte (i * 7 + 3) & $FF
        .endrepeat

kind20_header "HDMA UNDER DMA"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
