; The counter clamp of title 4667 on the bus. The test mirrors this 64 KiB image through 1 MiB (as the
; console shows it) and gives it, at every place the title's ROM patches compare, the bytes they expect;
; the opcode byte at $03:E6BA is theirs (the game's INC d, or BRK once the patches apply). The program
; stores $80 at the direct-page byte that instruction addresses, runs it, and sets work RAM $0010 to 1.
; Any other vector (the console's BRK among them) sets $0010 to $BB.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

DONE    = $7E0010
COUNTER = $03E6BB               ; the operand of the instruction at $03:E6BA

image_map 20, reset, other
at $00, $8000
reset:  native_start $1FFF
        lda #$0000
        tcd
        sep #$30
        .a8
        .i8
        lda f:COUNTER
        tax
        lda #$80
        sta $00,x               ; D + the operand
        jml $03E6BA

done:   lda #1
        sta f:DONE
@wait:  bra @wait

other:  sep #$20
        lda #$BB
        sta f:DONE
@wait:  bra @wait

at $03, $E6BB
        .byte $40               ; INC $40 (BRK $40 once patched)
        jml done                ; $03:E6BC: back, below the next patched byte at $03:E6C3
