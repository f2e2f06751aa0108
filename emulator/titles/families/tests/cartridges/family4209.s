; Title 4209's palette brightening on the bus (mapping 20). The program copies the game's palette, the
; 512 bytes at ROM offset $3A7, to work RAM $1404, and reaches the BEQ at $00:8343 with Z and bit 0 of
; A set. Falling through (the title's variant) it sets the marker, work RAM $0000, to $A5; taking the
; branch it does not. Either way it then uploads the 512 bytes at ROM offset $3A7 to CGRAM by DMA and
; sets work RAM $0002 to 1.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 20, reset, other
at $00, $8000
reset:  native_start $1FFF
        jmp main
other:  rti

at $00, $8340
        cmp #$0001              ; Z set, A = 1
        beq taken               ; $00:8343
        jmp marked
taken:  jmp upload

; The game's palette, where the title's hook stores the brightened one. The first five colours are
; worked by hand in the test; the rest is a pattern of ours.
at $00, $83A7
palette:
        .word $0000, $3DEF, $7FFF, $FFFF, $7DE0
        .repeat 251, i
        .word ((i * 3) & 31) | (((i * 7) & 31) << 5) | (((i * 11) & 31) << 10)
        .endrepeat

at $00, $8600
main:   ldx #$0000
@copy:  lda palette,x
        sta $1404,x
        inx
        inx
        cpx #$0200
        bne @copy
        lda #$0001
        jmp $8340

marked: sep #$20
        .a8
        lda #$A5
        sta $00
        rep #$20
        .a16

upload: sep #$20
        .a8
        stz $2121               ; from colour 0
        stz $4300               ; one register, A bus to B bus
        lda #$22
        sta $4301               ; $2122
        ldx #.loword(palette)
        stx $4302
        stz $4304               ; bank $00
        ldx #$0200
        stx $4305
        lda #$01
        sta $420B
        sta $02                 ; done
@wait:  bra @wait
