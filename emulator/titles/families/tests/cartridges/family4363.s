; Title 4363's block moves (mapping 21). The program fills a 256-byte table at $7E:2000 (byte i is
; i * 7 + 3), copies it to $7F:4000 with the MVN at $C3:0FED (A = $00FF), copies the first four copied
; bytes on to $7F:5000 with an MVN at $C3:1010, sums the 256 bytes at $7F:4000 into the work-RAM word
; $0010, then sets the word $0012 to 1 and waits. It starts when the test sets the work-RAM byte $0020
; (the load runs frames first).

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 21, reset, other
at $00, $8000
reset:  native_start $1FFF
        stz $20
wait:   lda $20
        beq wait
        jml main
other:  rti

at $C3, $0F00
main:   sep #$20
        .a8
        ldx #$0000
fill:   txa
        sta $00
        asl a
        asl a
        asl a
        sec
        sbc $00                 ; 7i
        clc
        adc #3
        sta $7E2000,x
        inx
        cpx #$0100
        bne fill
        rep #$30
        .a16
        lda #$00FF
        ldx #$2000
        ldy #$4000
        jmp .loword(whole)

at $C3, $0FED
whole:  .byte $54, $7F, $7E     ; MVN: destination bank $7F, source bank $7E
        jmp .loword(bytewise)

at $C3, $1000
bytewise:
        lda #$0003
        ldx #$4000
        ldy #$5000
        jmp .loword(single)

at $C3, $1010
single: .byte $54, $7F, $7F     ; an MVN at no trigger: one byte per execution
        stz $10
        ldx #$0000
sum:    lda $7F4000,x
        and #$00FF
        clc
        adc $10
        sta $10
        inx
        cpx #$0100
        bne sum
        lda #$0001
        sta $12
done:   bra done
