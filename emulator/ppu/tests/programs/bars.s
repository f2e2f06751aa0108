; Colour bars: forced blank off, then every frame the backdrop colour ($2121/$2122) and the
; brightness ($2100) change at chosen lines, found by polling the V counter ($2137, $213D). After
; each change the program latches the counter again and stores the line it ran on at $7E:1000 +
; 2 x band, so the test knows the line during which each band was written. $7E:1020 counts frames.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"

.segment "CODE"

line    = $00                   ; the V counter read last (16 bits)

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$0F
        sta $2100               ; display on, brightness 15
        stz $2121

frame:  ldy #225                ; wait for the blank lines, then for the counter to wrap
        jsr waitFrom
@wrap:  jsr readLine
        rep #$20
        .a16
        lda line
        cmp #225
        sep #$20
        .a8
        bcs @wrap

        ldx #$0000              ; x = offset into the band table (6 bytes a band)
@band:  ldy bands,x             ; the line the band starts at
        jsr waitFrom
        lda bands+4,x
        sta $2100               ; brightness (display stays on)
        stz $2121
        lda bands+2,x
        sta $2122
        lda bands+3,x
        sta $2122               ; backdrop colour
        jsr readLine
        phx
        txa                     ; band offset / 3 = 2 x band
        rep #$20
        .a16
        and #$00FF
        tax
        lda line
        cpx #0
        beq @store
        ; x = 6 x band: halve and divide by 3 through a small table
        lda storeOffsets,x
        tax
        lda line
@store: sta f:$7E1000,x
        sep #$20
        .a8
        plx
        inx
        inx
        inx
        inx
        inx
        inx
        cpx #bandsEnd - bands
        bne @band

        rep #$20
        .a16
        lda f:$7E1020
        inc a
        sta f:$7E1020
        sep #$20
        .a8
        bra frame

.include "vcounter.inc"

other:
        rti

; Start line, colour (15 bits), $2100 value.
bands:
        .word 0, $001F
        .byte $0F
        .byte 0
        .word 40, $03E0
        .byte $0F
        .byte 0
        .word 80, $03E0
        .byte $08
        .byte 0
        .word 120, $7C00
        .byte $08
        .byte 0
        .word 160, $4210
        .byte $0F
        .byte 0
        .word 200, $7FFF
        .byte $00
        .byte 0
bandsEnd:

; 6 x band -> 2 x band, indexed by 6 x band.
storeOffsets:
        .word 0, 0, 0, 2, 0, 0, 4, 0, 0, 6, 0, 0, 8, 0, 0, 10

kind20_header "BARS FIXTURE"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
