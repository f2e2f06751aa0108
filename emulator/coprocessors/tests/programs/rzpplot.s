; Graphics coprocessor plotting (chip kind 12) shown by the picture unit. In forced blank the main
; CPU grants ROM and RAM and starts the coprocessor on a screen of depth 1 (4 bpp), 128 pixels high,
; at screen base 0, then polls the running bit (configuration bit 7 keeps the stop from interrupting).
; The coprocessor plots:
;   - option $01 (colour 0 drawn too): colour ((x >> 4) + (y >> 4)) & 15 over 256 x 128, one
;     colour instruction per 16 pixels, so a row is 16 spans;
;   - option $02 (dither), colour $3C over x 16-47, y 16-31: colour 12 where x + y is even, 3 where
;     it is odd;
;   - option 0, colour $00 over x 64-95, y 32-63: nothing is drawn;
; then reads the pixel (100, 50) into RAM $8000 and stops.
; The main CPU copies the 16 KiB screen from $70:0000 to VRAM word 0 (tile t of the screen is
; character t of BG1), zeroes character 512, sets the map entry of column c, row r to c x 16 + r
; for rows 0-15 and to character 512 below, and colour i = (2i + 1) | (31 - 2i) << 5 | (3i & 31) << 10.
; BG1 alone in mode 1, scrolled up one line so that picture line y shows screen row y. It stores
; $5A at $7E:0010 when the picture is on, then redraws the same screen at screen base 16 (16 KiB)
; for ever, counting the redraws in the word at $7E:0012: the picture and the first screen stay.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "../../../cpu/tests/fixtures/ports.inc"
.include "rzp.inc"

DONE       = $0010
REDRAWS    = $0012
READ_PIXEL = $8000
CART_RAM   = $700000

.segment "CODE"

reset:
        native_start $1FFF
        stz REDRAWS
        sep #$20
        .a8
        stz DONE
        lda #$80
        sta $2100               ; forced blank
        lda #$80
        sta $3037               ; a stop does not interrupt
        stz $3038               ; screen base 0
        lda #$19
        sta $303A               ; ROM and RAM granted, depth 1, height 128
        stz $303C
        jsr draw

        lda #$80
        sta $2115               ; word writes, step after the high byte
        vram_at $0000
        dma_to $01, $18, CART_RAM, $4000
        vram_at $2000
        dma_to $09, $18, zero, 32
        vram_at $4000
        dma_to $01, $18, tilemap, 2048
        stz $2121
        dma_to $00, $22, colours, 32
        lda #$01
        sta $2105               ; mode 1
        lda #$40
        sta $2107               ; BG1 map at word $4000, 32 x 32
        stz $210B               ; BG1 characters at word 0
        write_twice $210D, 0
        write_twice $210E, $03FF
        lda #$01
        sta $212C               ; BG1 on the main screen
        lda #$0F
        sta $2100
        lda #$5A
        sta DONE

        lda #16
        sta $3038               ; the redraws go to a second screen
forever:
        jsr draw
        rep #$20
        .a16
        inc REDRAWS
        sep #$20
        .a8
        bra forever

; Starts the coprocessor at rzp_entry and waits for its stop. A 8-bit.
draw:
        .a8
        stz $3034               ; program bank 0 (a long jump may have left another)
        lda #<rzp_entry
        sta $301E
        lda #>rzp_entry
        sta $301F
@wait:  lda $3030
        and #$20
        bne @wait
        rts

unexpected:
        stp

zero:   .byte 0

; ---------------------------------------------------------------- coprocessor program, bank 0
.segment "RODATA"

rzp_entry:
        rzp_load_word_immediate 0, $01
        rzp_from 0
        rzp_plot_option                         ; colour 0 drawn too
        rzp_load_word_immediate 2, 0            ; y
        rzp_load_word_immediate 7, 128
gradient_row:
        rzp_load_word_immediate 1, 0            ; x
        rzp_from 2
        rzp_to 3
        rzp_shift_right
        rzp_from 3
        rzp_to 3
        rzp_shift_right
        rzp_from 3
        rzp_to 3
        rzp_shift_right
        rzp_from 3
        rzp_to 3
        rzp_shift_right                         ; R3 = y >> 4, + 1 per 16 pixels
        rzp_load_word_immediate 10, 16          ; spans in the row
gradient_span:
        rzp_from 3
        rzp_to 4
        rzp_and_constant 15
        rzp_from 4
        rzp_colour
        rzp_load_word_immediate 12, 16
        rzp_load_word_immediate 13, gradient_plot
gradient_plot:
        rzp_loop
        rzp_plot                                ; the delay slot plots on every pass
        rzp_increment 3
        rzp_decrement 10
        rzp_branch RZP_NOT_ZERO, gradient_span
        rzp_nop
        rzp_increment 2
        rzp_from 2
        rzp_compare 7
        rzp_branch RZP_NOT_ZERO, gradient_row
        rzp_nop

        rzp_load_word_immediate 9, rectangle
        rzp_load_word_immediate 0, $02
        rzp_from 0
        rzp_plot_option                         ; dither
        rzp_load_word_immediate 0, $3C
        rzp_from 0
        rzp_colour
        rzp_load_word_immediate 5, 16
        rzp_load_word_immediate 6, 32
        rzp_load_word_immediate 2, 16
        rzp_load_word_immediate 8, 32
        rzp_link 2
        rzp_jump 9
        rzp_nop

        rzp_load_word_immediate 0, $00
        rzp_from 0
        rzp_plot_option                         ; colour 0 transparent
        rzp_from 0
        rzp_colour
        rzp_load_word_immediate 5, 64
        rzp_load_word_immediate 6, 32
        rzp_load_word_immediate 2, 32
        rzp_load_word_immediate 8, 64
        rzp_link 2
        rzp_jump 9
        rzp_nop

        rzp_load_word_immediate 1, 100
        rzp_load_word_immediate 2, 50
        rzp_to 0
        rzp_read_pixel
        rzp_load_word_immediate 3, READ_PIXEL
        rzp_from 0
        rzp_store_word 3
        rzp_stop
        rzp_nop

; Rows R2 to R8 - 1 from x = R5, R6 pixels each; returns to R11.
rectangle:
        rzp_move 1, 5
        rzp_move 12, 6
        rzp_load_word_immediate 13, rectangle_plot
rectangle_plot:
        rzp_loop
        rzp_plot
        rzp_increment 2
        rzp_from 2
        rzp_compare 8
        rzp_branch RZP_NOT_ZERO, rectangle
        rzp_nop
        rzp_jump 11
        rzp_nop

; ---------------------------------------------------------------- picture data
tilemap:
.repeat 32, row
.repeat 32, column
.if row < 16
        .word column * 16 + row
.else
        .word 512
.endif
.endrepeat
.endrepeat

colours:
.repeat 16, i
        .word (2 * i + 1) | (31 - 2 * i) << 5 | ((3 * i) & 31) << 10
.endrepeat

kind20_header "RZP PLOT", 5
kind20_vectors unexpected, unexpected, unexpected, unexpected, unexpected, unexpected, unexpected, unexpected, unexpected, reset, unexpected
