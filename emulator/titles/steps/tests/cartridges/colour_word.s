; Title 4196's ROM colour word, read back by the game's code. The program runs $80:8004, $80:95CD,
; then 40 passes of $86:9326 and $00:DA31, and logs the word at $86:92F0 (ROM offset $312F0) into work
; RAM from $1000: once at the start, once after $80:8004, then after each of the two calls of every
; pass. The work-RAM key $00F5-$00F7 = 90, 159, 135 is set before pass 2 and cleared before pass 34.
; Work RAM $0000 becomes 1 at the end.

.p816
.smart -
.include "../../../tests/cartridges/title.inc"

logTable = $7E1000

lorom_at $008000
boot:   jmp reset
        .byte $FF
        rtl                     ; $80:8004 (file offset 4)

reset:  native_start $1FFF
        stz $00
        ldx #$0000
        jsr log
        jsl $808004
        jsr log
        jsl $8095CD
        ldy #$0000
pass:   cpy #2
        bne :+
        sep #$20
        .a8
        lda #90
        sta $F5
        lda #159
        sta $F6
        lda #135
        sta $F7
        rep #$20
        .a16
:       cpy #34
        bne :+
        stz $F5
:       jsl $869326
        jsr log
        jsl $00DA31
        jsr log
        iny
        cpy #40
        bne pass
        lda #$0001
        sta $00
        stp

log:    lda f:$8692F0
        sta f:logTable,x
        inx
        inx
        rts

other:  rti

lorom_at $0095CD
        rtl                     ; $80:95CD

lorom_at $00DA31
        rtl

lorom_at $8692F0
        .word $5555             ; the image's own colour

lorom_at $869326
        rtl

kind20_header "STEP COLOUR WORD"
kind20_vectors 0, other, other, other, other, other, other, other, other, boot, other
