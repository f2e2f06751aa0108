; Graphics coprocessor computation (chip kind 12): the main CPU copies a coprocessor routine into
; cartridge RAM, grants ROM and RAM to the coprocessor and starts it at the start of a line, then
; waits in WAI. The coprocessor fills a table from ROM bytes and arithmetic, long-jumps to the
; routine in RAM, which sums the table, counts its runs and stops. The IRQ handler acknowledges
; the stop through $3031, counts its entries and latches the line it runs in.
;
; Run A uses the plain clock, run B the doubled one ($3039 bit 0); both record their start line,
; the line after the start write and the interrupt line. Afterwards the program restarts the
; coprocessor for ever. An NMI handler wakes WAI once a frame, so a stop that lands between the
; count test and WAI only delays the next start.
;
; Work RAM: $0010 handler entries, $0020 lines of run A (start, after start, interrupt), $0026 lines
; of run B, $0030 handler entries and $0032 coprocessor runs after run B, $0034 1 once run B ended.
; Cartridge RAM ($70:xxxx): $0200 table (32 words), $0280 sum, $0282 sum x 1/4 (fractional
; multiply), $0284 runs, $0286 the sums of all runs, $0400 the routine.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "rzp.inc"

IRQ_COUNT  = $0010
LINES      = $0020
COUNT_B    = $0030
RUNS_B     = $0032
PHASE_DONE = $0034
SLOT_TEMP  = $0036

CART_RAM   = $700000
TABLE      = $0200
SUM        = $0280
RUNS       = $0284
TOTAL      = $0286
ROUTINE    = $0400
ENTRIES    = 32
NO_RECORD  = $FFFF

.segment "CODE"

reset:
        native_start $1FFF
        stz IRQ_COUNT
        stz PHASE_DONE
        sep #$20
        .a8
        ldx #0
@copy:  lda f:routine_image,x
        sta f:CART_RAM + ROUTINE,x
        inx
        cpx #(routine_end - routine_start)
        bne @copy
        rep #$20
        .a16
        lda #0
        sta f:CART_RAM + RUNS
        sta f:CART_RAM + TOTAL
        sep #$20
        .a8
        lda #$18
        sta $303A               ; ROM and RAM granted
        stz $3037               ; a stop interrupts
        stz $303C               ; RAM bank 0
        lda #$80
        sta $4200               ; vblank NMI
        cli
        stz $3039               ; run A: plain clock
        ldy #0
        jsr run_once
        lda #1
        sta $3039               ; run B: doubled clock
        ldy #6
        jsr run_once
        rep #$20
        .a16
        lda IRQ_COUNT
        sta COUNT_B
        lda f:CART_RAM + RUNS
        sta RUNS_B
        lda #1
        sta PHASE_DONE
        sep #$20
        .a8
        stz $3039
forever:
        ldy #NO_RECORD
        jsr run_once
        bra forever

; Starts the coprocessor at the start of a line and returns after its stop was handled.
; A 8-bit; Y: offset of the run's line records in LINES, or NO_RECORD.
run_once:
        .a8
@blank: bit $4212               ; wait for a horizontal blank, then for its end
        bvc @blank
@line:  bit $4212
        bvs @line
        php
        sei
        jsr latch_line
        cpy #NO_RECORD
        beq @start
        sta LINES,y
@start: sep #$20
        .a8
        ldx IRQ_COUNT
        stz $3034               ; program bank 0 (the last run ended in RAM)
        lda #<rzp_entry
        sta $301E
        lda #>rzp_entry
        sta $301F               ; the start: the first slice runs inside this write
        jsr latch_line
        cpy #NO_RECORD
        beq @run
        sta LINES + 2,y
@run:   plp
        .a8
@wait:  cpx IRQ_COUNT
        bne @done
        wai
        bra @wait
@done:  rts

; A 16-bit = the line the video timing is on (latched through $2137). Returns with A 16-bit.
latch_line:
        sep #$20
        .a8
        lda $213F               ; the counter reads start with the low byte
        lda $2137
        lda $213D
        xba
        lda $213D
        and #$01
        xba
        rep #$20
        .a16
        rts

irq:
        rep #$30
        .a16
        .i16
        pha
        phx
        sep #$20
        .a8
        lda $3031               ; acknowledges the stop
        jsr latch_line
        ldx IRQ_COUNT
        cpx #2
        bcs @count
        pha
        txa
        asl a
        sta SLOT_TEMP
        asl a
        clc
        adc SLOT_TEMP           ; 6 x entry
        tax
        pla
        sta LINES + 4,x
@count: inc IRQ_COUNT
        plx
        pla
        rti

nmi:
        rep #$20
        .a16
        pha
        sep #$20
        .a8
        lda $4210
        rep #$20
        .a16
        pla
        rti

unexpected:
        stp

; ---------------------------------------------------------------- coprocessor program, bank 0
.segment "RODATA"

; 9 steps before the loop (with the no-operation a start runs first), 18 per entry and 3 more for
; an odd ROM byte, 6 to reach the routine.
rzp_entry:
        rzp_load_word_immediate 0, 1
        rzp_from 0
        rzp_rom_bank                            ; ROM reads from bank 1 ...
        rzp_load_word_immediate 14, rom_data    ; ... once R14 is written
        rzp_load_word_immediate 1, TABLE
        rzp_load_word_immediate 12, ENTRIES
        rzp_load_word_immediate 13, fill
fill:   rzp_rom_byte                            ; R0 = byte
        rzp_increment 14
        rzp_from 0
        rzp_to 2
        rzp_multiply_unsigned_constant 3        ; R2 = 3 x byte
        rzp_from 2
        rzp_to 3
        rzp_add 12                              ; R3 = R2 + entries left
        rzp_from 0
        rzp_shift_right                         ; carry = byte bit 0
        rzp_branch RZP_CARRY_CLEAR, even
        rzp_nop
        rzp_from 3
        rzp_to 3
        rzp_invert                              ; odd bytes store the complement
even:   rzp_from 3
        rzp_store_word 1
        rzp_increment 1
        rzp_loop
        rzp_increment 1                         ; delay slot: runs on every pass
        rzp_load_word_immediate 8, $0070
        rzp_load_word_immediate 9, ROUTINE
        rzp_from 9
        rzp_long_jump 8                         ; to $70:0400 ...
        rzp_nop                                 ; ... after this delay slot

; The routine, copied to RAM: 5 steps, 9 per entry, 3 to store the sum, 3 + 4 for its quarter,
; 6 to count the run, 8 to add the sum to the total, 1 for the stop.
routine_image:
.org ROUTINE
routine_start:
        rzp_load_word_immediate 1, TABLE
        rzp_load_word_immediate 12, ENTRIES
        rzp_load_word_immediate 4, 0
        rzp_load_word_immediate 13, sum
        rzp_load_word_immediate 6, $4000        ; one half, as a fraction
sum:    rzp_to 5
        rzp_load_word 1
        rzp_from 4
        rzp_to 4
        rzp_add 5
        rzp_increment 1
        rzp_increment 1
        rzp_loop
        rzp_nop
        rzp_load_word_immediate 2, SUM
        rzp_from 4
        rzp_store_word 2
        rzp_from 4
        rzp_to 7
        rzp_fractional_multiply                 ; R7 = sum x 1/2 x 1/2
        rzp_increment 2
        rzp_increment 2
        rzp_from 7
        rzp_store_word 2
        rzp_load_word_immediate 2, RUNS
        rzp_to 3
        rzp_load_word 2
        rzp_increment 3
        rzp_from 3
        rzp_store_word 2
        rzp_load_word_immediate 2, TOTAL
        rzp_to 3
        rzp_load_word 2
        rzp_from 3
        rzp_to 3
        rzp_add 4
        rzp_from 3
        rzp_store_word 2                        ; the sums of all runs
        rzp_stop
        rzp_nop
routine_end:
.reloc

; ---------------------------------------------------------------- ROM data, bank 1
.segment "FARDATA"

rom_data:
.repeat ENTRIES, i
        .byte <(i * 37 + 11)
.endrepeat

kind20_header "RZP COMPUTE", 5
kind20_vectors unexpected, unexpected, unexpected, unexpected, nmi, irq, unexpected, unexpected, unexpected, reset, unexpected
