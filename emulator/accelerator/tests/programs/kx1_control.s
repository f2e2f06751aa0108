; The main CPU drives the accelerator through its register block (32 KiB of BW-RAM, chip kind 6,
; one accelerator instruction after each main-CPU instruction). Results go to work RAM:
;   $7E:0F00-$0F02  the bytes the accelerator's NMI entry pushed, read at $31FD-$31FF (its stack at
;                   $00:01FD-$01FF is I-RAM): P $34, then the address it was held at, $3002
;   $7E:0F03        $2301 after the NMI request: $10
;   $7E:0F04        $2301 after $2200 = $25 (held, message 5): $15
;   $7E:0F05        $2301 after $220B = $10: $05
;   $7E:0F06        $2300 as the first IRQ handler saw it: $85; $7E:0F07 $2300 after it: $05
;   $7E:0F08        $2300 as the second IRQ handler saw it: $83; $7E:0F09 $2300 after it: $03
;   $7E:0F0A        the IRQs the handler counted: 2
;   $7E:0FFF        $D5 once everything above is stored
;
; Release and hold: the reset vector is $3000, where four NOPs wait. STZ $2200 releases and resets the
; accelerator; it runs one instruction after the STZ and one after the LDA, then the STA holds it at
; $3002. The NMI request of $2200 = $30 keeps it held, and four main-CPU instructions later the entry
; pushes $30, $02 and P.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"

RESULTS   = $7E0F00
IRQ_COUNT = $7E0F10
DONE      = $7E0FFF

.segment "CODE"

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #0
        sta f:IRQ_COUNT

        lda #$EA                ; NOP at $3000-$3003
        sta $3000
        sta $3001
        sta $3002
        sta $3003
        lda #$00                ; reset vector $3000
        sta $2203
        lda #$30
        sta $2204
        lda #$56                ; NMI vector $3456
        sta $2205
        lda #$34
        sta $2206
        lda #$89                ; IRQ vector $3789
        sta $2207
        lda #$37
        sta $2208

        stz $2200               ; release: reset, PC = $3000
        lda #$20
        sta $2200               ; held at $3002

        lda #$10
        sta $220A               ; NMI from the main CPU enabled
        lda #$30
        sta $2200               ; held, NMI requested
@nmi:   lda $31FF               ; the entry pushes PC high last seen here
        beq @nmi
        lda $31FD
        sta f:RESULTS
        lda $31FE
        sta f:RESULTS+1
        lda $31FF
        sta f:RESULTS+2
        lda $2301
        sta f:RESULTS+3

        lda #$25                ; held, message 5
        sta $2200
        lda $2301
        sta f:RESULTS+4
        lda #$10                ; clear the NMI status bit
        sta $220B
        lda $2301
        sta f:RESULTS+5

        lda #$80
        sta $2201               ; IRQs from the accelerator enabled
        cli
        lda #$85                ; IRQ to the main CPU, message 5
        sta $2209
@irq1:  lda f:IRQ_COUNT
        cmp #1
        bne @irq1
        lda $2300
        sta f:RESULTS+7
        lda #$83                ; again, message 3
        sta $2209
@irq2:  lda f:IRQ_COUNT
        cmp #2
        bne @irq2
        lda $2300
        sta f:RESULTS+9
        sei
        lda f:IRQ_COUNT
        sta f:RESULTS+10

        lda #$D5
        sta f:DONE
done:   bra done

; Counts the accelerator's IRQs and clears each through $2202. An IRQ already pending when the
; handler clears the request enters once more and finds bit 7 clear.
irq:
        sep #$20
        .a8
        pha
        lda $2300
        bpl @out
        pha
        lda #$80
        sta $2202
        lda f:IRQ_COUNT
        inc a
        sta f:IRQ_COUNT
        cmp #1
        bne @second
        pla
        sta f:RESULTS+6
        bra @out
@second:
        pla
        sta f:RESULTS+8
@out:   pla
        rti

other:
        rti

kind20_header "KX1 CONTROL", $05
kind20_vectors 0, other, other, other, other, irq, other, other, other, reset, other
