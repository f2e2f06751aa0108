; Title 4301's queued video-RAM transfer on the bus (mapping 20). The program writes one queue entry
; at $1702 + Y (Y = $0010): 2 KiB from the ROM at $00:C000 to video RAM word $2000, the port stepping
; after the high byte. It sets work RAM $0006 to 1 and waits until the test sets $0004, then enters
; the LDX # at $00:8B60. The title's variant moves the entry at once and goes on at $00:8B8F; the
; stand-in for the game's own loop after the LDX writes the marker $A5 to $0000 instead. At $00:8B8F
; work RAM $0002 becomes 1.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 20, reset, other
at $00, $8000
reset:  native_start $1FFF
        jmp main
other:  rti

at $00, $8B60
        ldx #$0000              ; the queued transfer
        sep #$20
        .a8
        lda #$A5
        sta $0000
        rep #$20
        .a16
        jmp done

at $00, $8B8F
done:   lda #$0001
        sta $0002
@park:  bra @park

at $00, $9000
main:   stz $0000               ; work RAM starts filled with $FF for this title
        stz $0002
        stz $0004
        sep #$20
        .a8
        lda #$80
        sta $2115
        rep #$20
        .a16
        ldy #$0010
        lda #.loword(source)
        sta $1702 + $10         ; source address
        lda #$0000
        sta $1704 + $10         ; source bank $00 (the size's low byte follows)
        lda #$0800
        sta $1706 + $10         ; size
        lda #$2000
        sta $1708 + $10         ; video-RAM word address
        lda #$0001
        sta $0006
@wait:  lda $0004
        beq @wait
        jmp $8B60

; The 1024 words sent: word i is i x 73 + 5.
at $00, $C000
source:
        .repeat 1024, i
        .word (i * 73 + 5) & $FFFF
        .endrepeat
