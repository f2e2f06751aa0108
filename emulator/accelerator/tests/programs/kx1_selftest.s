; A cartridge whose two processors both work (chip kind 6, 32 KiB of BW-RAM).
;
; The main CPU turns on the accelerator's IRQs to it ($2201 = $80), starts the accelerator, counts its
; IRQs in its own IRQ handler and clears each through $2202; waiting in WAI until the accelerator posts
; message 2 (with its second IRQ), it
; requests an accelerator IRQ ($2200 bit 7), after message 3 an accelerator NMI ($2200 bit 4), and after
; message 4 it marks $7E:0FFF with $D5.
;
; The accelerator runs the calls fixture (emulator/cpu/tests/fixtures/calls.s) with its results and stack
; in I-RAM and its copies in BW-RAM, raises IRQ 1 to the main CPU ($2209 = $81), runs the rows of
; math_rows through the arithmetic unit, copies dma_data into I-RAM by DMA, raises IRQ 2 ($2209 = $82),
; waits in WAI for the main CPU's IRQ, and ends in STP. Its IRQ handler posts message 3, its NMI
; handler message 4.
;
; Accelerator addresses (bank 0; I-RAM $0000-$07FF is $3000-$37FF to the main CPU):
;   $0600-$0615  the calls results (see calls.s), the stack below $0600
;   $40:2000-$24FF  the calls copy region (BW-RAM $2000-$24FF)
;   $0620-$062F  $2306-$2309 after each row of math_rows (4 bytes a row)
;   $0640-$064F  dma_data after the DMA
;   $0650        IRQs the accelerator took   $0651  NMIs it took   $0652  $2301 in its IRQ handler
;   $0653        $5A once the WAI has passed
; Main CPU: $7E:0010 the accelerator IRQs it counted, $7E:0FFF $D5 at the end.

.p816
.smart -
.include "kx1.inc"

CALLS_RESULTS    = $000600
CALLS_STACK_TOP  = $05FF
CALLS_COPY_BANK  = $40
CALLS_COPY_START = $2000
CALLS_END        = kx1_after_calls

MATH_RESULTS     = $0620
DMA_COPY         = $0640
KX1_IRQS_TAKEN   = $0650
KX1_NMIS_TAKEN   = $0651
KX1_IRQ_STATUS   = $0652
KX1_WAI_PASSED   = $0653
MAIN_IRQ_COUNT   = $7E0010

.include "../../../cpu/tests/fixtures/calls.s"

.segment "CODE"

; ---------------------------------------------------------------- the main CPU

main_reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2201               ; the accelerator's IRQs reach this CPU
        kx1_start reset, kx1_nmi, kx1_irq
        cli
        ; WAI between the checks: the accelerator's IRQs end it, and a waiting CPU gives the accelerator
        ; the most of the frame (it runs one instruction after each of this CPU's)
@wait2: wai
        lda $2300
        and #$0F
        cmp #2
        bne @wait2
        lda #$80                ; IRQ to the accelerator
        sta $2200
        kx1_wait_message 3
        lda #$10                ; NMI to the accelerator
        sta $2200
        kx1_wait_message 4
        lda #$D5
        sta f:$7E0FFF
@idle:  bra @idle

main_irq:
        php
        sep #$20
        .a8
        pha
        lda $2300
        bpl @other
        lda f:MAIN_IRQ_COUNT
        inc a
        sta f:MAIN_IRQ_COUNT
        lda #$80
        sta $2202
@other: pla
        plp
        rti

; ---------------------------------------------------------------- the accelerator after calls.s

.a8
.i8
kx1_after_calls:
        clc
        xce
        rep #$30
        .a16
        .i16
        sep #$20
        .a8
        lda #$81                ; IRQ 1 to the main CPU
        sta $2209

        ; the arithmetic unit: A and B as words, then the control byte; four result bytes a row
        ldx #$0000
        ldy #$0000
@math:  sep #$20
        .a8
        lda math_rows + 4,x
        sta $2250
        rep #$20
        .a16
        lda math_rows,x
        sta $2251
        lda math_rows + 2,x
        sta $2253               ; the operation runs on the write of $2254
        lda $2306
        sta MATH_RESULTS,y
        lda $2308
        sta MATH_RESULTS + 2,y
        txa
        clc
        adc #6
        tax
        tya
        clc
        adc #4
        tay
        cpx #math_rows_end - math_rows
        bne @math
        sep #$20
        .a8

        kx1_dma_into_iram dma_data, DMA_COPY, 16

        lda #$82                ; IRQ 2 to the main CPU, message 2: ready for its IRQ
        sta $2209
        lda #$90                ; IRQ and NMI from the main CPU
        sta $220A
        cli
        wai
        lda #$5A
        sta KX1_WAI_PASSED
        stp

kx1_irq:
        php
        sep #$20
        .a8
        pha
        lda $2301
        sta KX1_IRQ_STATUS
        inc KX1_IRQS_TAKEN
        lda #$80
        sta $220B
        lda #$03                ; message 3, no IRQ
        sta $2209
        pla
        plp
        rti

kx1_nmi:
        php
        sep #$20
        .a8
        pha
        inc KX1_NMIS_TAKEN
        lda #$10
        sta $220B
        lda #$04                ; message 4, no IRQ
        sta $2209
        pla
        plp
        rti

; A (word), B (word), control (0 multiply, 1 divide), a pad byte
math_rows:
        .word .loword(-1234), 5678
        .byte 0, 0
        .word 32767, .loword(-32768)
        .byte 0, 0
        .word .loword(-1000), 7
        .byte 1, 0
        .word 30000, 250
        .byte 1, 0
math_rows_end:

dma_data:
        .repeat 16, i
        .byte (i * 29 + 3) & $FF
        .endrepeat

kind20_header "KX1 SELFTEST", $05
kind20_vectors unexpected, cop_native, brk_native, unexpected, unexpected, main_irq, cop_emulation, unexpected, unexpected, main_reset, brk_emulation
