; Straight-line ADC, SBC, CMP, CPX, CPY and BIT over a table of operand pairs, in binary and decimal
; mode, at 8 and 16 bits, immediate and direct page. One source, two programs:
;   - by default the main CPU runs the table, its results in work RAM ($7E:1000), marks $7E:0FFF with
;     $D5 and stops (STP);
;   - with KX1 defined (ca65 -D KX1) the main CPU starts the accelerator, which runs the same table in
;     native mode, its results in BW-RAM ($40:1000, 32 KiB, chip kind 6), then posts message 1 and holds
;     itself; the main CPU marks $7E:0FFF with $D5.
; Each row leaves 3 bytes: A (16 bits; X or Y for CPX and CPY) and the P that PHP pushed right after the instruction. A row
; loads its register at 16 bits, sets its width-mode row, clears N, V, D, Z and C and sets the flags it
; names, then runs the one instruction. The first rows are the hand-worked cases the test names; the
; grids follow. Direct-page operands are bank-0 RAM at $0010 on both processors (work RAM, I-RAM).

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "kx1.inc"

.ifdef KX1
RAM_BANK = $40
.else
RAM_BANK = $7E
.endif
RESULTS  = (RAM_BANK << 16) | $1000
OPERAND  = $0010

FLAG_C = $01
FLAG_Z = $02
FLAG_D = $08
FLAG_V = $40
FLAG_N = $80

ROW .set 0

; The widths of width-mode row `row` (0: 8-bit A, 16-bit index; 1: both 16; 2: both 8; 3: 16-bit A,
; 8-bit index), for the processor and the assembler.
.macro set_row row
.if row = 0
        sep #$20
        rep #$10
        .a8
        .i16
.elseif row = 1
        rep #$30
        .a16
        .i16
.elseif row = 2
        sep #$30
        .a8
        .i8
.else
        rep #$20
        sep #$10
        .a16
        .i8
.endif
.endmacro

; Loads `value` at 16 bits into the register `op` works on.
.macro load_register op, value
        rep #$30
        .a16
        .i16
.if .xmatch({op}, cpx)
        ldx #value
.elseif .xmatch({op}, cpy)
        ldy #value
.else
        lda #value
.endif
.endmacro

; PHP, then the register `op` works on (A, or X or Y through A) and the pushed P stored as this
; row's three bytes.
.macro store_row op
        php
        rep #$30
        .a16
        .i16
.if .xmatch({op}, cpx)
        txa
.elseif .xmatch({op}, cpy)
        tya
.endif
        sta f:RESULTS + ROW * 3
        sep #$20
        .a8
        pla
        sta f:RESULTS + ROW * 3 + 2
  ROW .set ROW + 1
.endmacro

; `op #operand` in width-mode row `row` on the register value `register`, with `flags` set before.
.macro immediate_row op, row, register, operand, flags
        load_register op, register
        set_row row
        rep #$CB
        sep #flags
        op #operand
        store_row op
.endmacro

; `op dp` with the operand word at OPERAND.
.macro direct_row op, row, register, operand, flags
        rep #$20
        .a16
        lda #operand
        sta z:OPERAND
        load_register op, register
        set_row row
        rep #$CB
        sep #flags
        op z:OPERAND
        store_row op
.endmacro

; Every instruction on one pair at 8 bits (row 2) or 16 bits (row 1), binary and decimal, with C clear
; and set, V set on half the rows (it must stay through the compares); ADC, SBC, CMP and BIT also from
; the direct page.
.macro pair_rows row, register, operand
.repeat 4, f
  FLAGS .set ((f & 1) * FLAG_C) | ((f >> 1) * FLAG_D) | ((f & 1) * FLAG_V)
        immediate_row adc, row, register, operand, FLAGS
        immediate_row sbc, row, register, operand, FLAGS
        immediate_row cmp, row, register, operand, FLAGS
        immediate_row cpx, row, register, operand, FLAGS
        immediate_row cpy, row, register, operand, FLAGS
        immediate_row bit, row, register, operand, FLAGS
        direct_row adc, row, register, operand, FLAGS
        direct_row sbc, row, register, operand, FLAGS
        direct_row cmp, row, register, operand, FLAGS
        direct_row bit, row, register, operand, FLAGS
.endrepeat
.endmacro

.segment "CODE"

reset:
        native_start $1FFF
.ifdef KX1
        sep #$20
        .a8
        kx1_run_to_done table
.endif

table:
.ifdef KX1
        clc
        xce                     ; the accelerator starts in emulation mode
.endif
        ; ---- the hand-worked rows, in the order of the test's table
        immediate_row adc, 2, $5A7F, $01, 0
        immediate_row sbc, 2, $5A80, $01, FLAG_C
        immediate_row adc, 1, $FFFF, $0001, 0
        immediate_row sbc, 1, $0000, $0000, 0
        immediate_row adc, 2, $0099, $01, FLAG_D
        immediate_row adc, 2, $000F, $01, FLAG_D
        immediate_row adc, 2, $00FF, $FF, FLAG_D | FLAG_C
        immediate_row adc, 2, $0099, $99, FLAG_D | FLAG_C
        immediate_row adc, 2, $0045, $38, FLAG_D
        immediate_row adc, 1, $9999, $0001, FLAG_D
        immediate_row adc, 1, $1234, $8765, FLAG_D
        immediate_row adc, 1, $00FF, $0001, FLAG_D
        immediate_row sbc, 2, $0000, $01, FLAG_D | FLAG_C
        immediate_row sbc, 2, $0010, $01, FLAG_D | FLAG_C
        immediate_row sbc, 2, $0000, $00, FLAG_D
        immediate_row sbc, 2, $000A, $00, FLAG_D | FLAG_C
        immediate_row sbc, 2, $000F, $00, FLAG_D | FLAG_C
        immediate_row sbc, 2, $00F0, $00, FLAG_D | FLAG_C
        immediate_row sbc, 2, $00A0, $00, FLAG_D | FLAG_C
        immediate_row sbc, 2, $0000, $0A, FLAG_D | FLAG_C
        immediate_row sbc, 1, $0000, $0001, FLAG_D | FLAG_C
        immediate_row sbc, 1, $1000, $0001, FLAG_D | FLAG_C
        immediate_row sbc, 1, $000A, $0000, FLAG_D | FLAG_C
        immediate_row sbc, 1, $00A0, $0000, FLAG_D | FLAG_C
        immediate_row cmp, 2, $1280, $80, 0
        immediate_row cmp, 2, $0001, $02, FLAG_C
        immediate_row cmp, 1, $8000, $0001, 0
        immediate_row cmp, 1, $0000, $8000, FLAG_C
        immediate_row cpx, 3, $0034, $34, 0
        immediate_row cpx, 1, $0034, $0034, 0
        immediate_row cmp, 2, $0010, $09, FLAG_D | FLAG_V
        immediate_row bit, 2, $0000, $FF, FLAG_N | FLAG_V
        direct_row bit, 2, $003F, $00C0, 0
        direct_row bit, 1, $4000, $4000, FLAG_N

        ; ---- the grids
        pair_rows 2, $0000, $00
        pair_rows 2, $0001, $99
        pair_rows 2, $0045, $38
        pair_rows 2, $0099, $01
        pair_rows 2, $000F, $01
        pair_rows 2, $00FF, $FF
        pair_rows 2, $007F, $80
        pair_rows 2, $00A0, $0A
        pair_rows 2, $0050, $50
        pair_rows 2, $0019, $28
        pair_rows 1, $0000, $0000
        pair_rows 1, $1234, $8765
        pair_rows 1, $9999, $0001
        pair_rows 1, $00FF, $0001
        pair_rows 1, $7FFF, $8000
        pair_rows 1, $A0A0, $0F0F
        pair_rows 1, $5000, $4999
        pair_rows 1, $FFFF, $FFFF

        sep #$20
        .a8
.ifdef KX1
        kx1_post 1
        kx1_hold
halt:   bra halt
.else
        lda #$D5
        sta f:$7E0FFF
        stp
.endif

other:
        rti


kind20_header "ARITHMETIC TABLE", $05
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
