; The main CPU drives the accelerator's arithmetic unit, its DMA and a character conversion through the
; register block (32 KiB of BW-RAM, chip kind 6; the accelerator stays held). Results go to work RAM:
;   $7E:1000-$102F  $2306-$230B after each row of math_table (6 bytes a row; values beside the rows)
;   $7E:1100-$110F  I-RAM $3100-$310F after a DMA of dma_data (ROM) to I-RAM $0100: dma_data itself
;   $7E:1110        $2301 after it: $20 (DMA finished)
;   $7E:1200-$123F  VRAM bytes 0-63 after the converting DMA of bitmap (two 4-bit tiles, below)
;   $7E:1240-$1247  VRAM bytes $200-$207 after an 8-byte DMA of the same source once $2231 = $80 has
;                   ended the conversion: the bitmap's first bytes as they stand, $10 $32 $54 $76 ...
;   $7E:1300-$1302  $2300 after arming with the IRQ off: $20; after $2231 = $80: $20; after
;                   $2202 = $20: $00
;   $7E:1310-$1311  X as the IRQ handler found it: 1 (the IRQ follows the instruction after the arming
;                   write, here the first of eight INX)
;   $7E:1312        $2300 in the handler: $20;  $7E:1313  conversion IRQs counted: 1
;   $7E:0FFF        $D5 once everything above is stored
;
; The bitmap is 16 x 8 pixels, two tiles wide, 4 bits a pixel with the first pixel of a byte in bits
; 0-3. Even rows hold pixels 0, 1, ... 15 (bytes $10 $32 $54 $76 $98 $BA $DC $FE), odd rows
; 15, 14, ... 0 (bytes $EF $CD $AB $89 $67 $45 $23 $01). In planar form, first pixel in bit 7:
;   tile 0, even rows (pixels 0-7):  plane 0 $55, plane 1 $33, plane 2 $0F, plane 3 $00
;   tile 0, odd rows (pixels 15-8):  plane 0 $AA, plane 1 $CC, plane 2 $F0, plane 3 $FF
;   tile 1, even rows (pixels 8-15): plane 0 $55, plane 1 $33, plane 2 $0F, plane 3 $FF
;   tile 1, odd rows (pixels 7-0):   plane 0 $AA, plane 1 $CC, plane 2 $F0, plane 3 $00
; Planes 0/1 interleave in bytes 0-15 of a tile and planes 2/3 in bytes 16-31, so VRAM reads
;   tile 0: $55 $33 $AA $CC (four times), then $0F $00 $F0 $FF (four times)
;   tile 1: $55 $33 $AA $CC (four times), then $0F $FF $F0 $00 (four times)

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "kx1.inc"

MATH_RESULTS = $1000            ; bank 0 $0000-$1FFF is work RAM
DMA_RESULTS  = $1100
VRAM_RESULTS = $1200
PLAIN_RESULTS = $1240
ARM_RESULTS  = $1300
IRQ_X        = $1310
IRQ_STATUS   = $1312
IRQ_COUNT    = $1313
PRODUCTS     = $1320            ; products still to run in the current row
DONE         = $7E0FFF

.segment "CODE"

reset:
        native_start $1FFF
        sep #$20
        .a8
        stz IRQ_COUNT

; ---------------------------------------------------------------- arithmetic
        ldx #0                  ; row offset in math_table
        ldy #0                  ; result offset
@row:   lda math_table,x        ; $FF: leave $2250 (and so the total) alone
        cmp #$FF
        beq @operands
        sta $2250
@operands:
        lda math_table+1,x
        sta $2251
        lda math_table+2,x
        sta $2252
        rep #$20
        .a16
        lda math_table+5,x
        sta PRODUCTS
@product:
        rep #$20
        .a16
        lda PRODUCTS
        beq @read
        dec PRODUCTS
        sep #$20
        .a8
        lda math_table+3,x
        sta $2253
        lda math_table+4,x
        sta $2254               ; runs the operation
        bra @product
@read:  sep #$20
        .a8
        phx
        ldx #0
@copy:  lda $2306,x
        sta MATH_RESULTS,y
        iny
        inx
        cpx #6
        bne @copy
        plx
        rep #$20
        .a16
        txa
        clc
        adc #7
        tax
        sep #$20
        .a8
        cpx #math_table_end - math_table
        bne @row

; ---------------------------------------------------------------- DMA from ROM into I-RAM
        kx1_dma_into_iram dma_data, $0100, 16
        ldx #0
@dma:   lda $3100,x
        sta DMA_RESULTS,x
        inx
        cpx #16
        bne @dma
        lda $2301
        sta DMA_RESULTS+16

; ---------------------------------------------------------------- character conversion
        ldx #0
@bitmap:
        lda bitmap,x
        sta f:$400000,x
        inx
        cpx #64
        bne @bitmap

        lda #$80
        sta $2100               ; forced blank
        sta $2115               ; VRAM address steps after the high byte
        stz $2116
        stz $2117

        lda #$05                ; 4 bits a pixel, 2 tiles wide
        sta $2231
        stz $2232               ; bitmap at BW-RAM $000000
        stz $2233
        stz $2234
        lda #$A0                ; keep the registers, conversion
        sta $2230
        stz $2235
        lda #$20
        sta $2201               ; the conversion's IRQ to the main CPU on
        ldx #0
        cli
        lda #$02                ; tile buffers at I-RAM $0200: arms the conversion
        sta $2236
        .repeat 8
        inx
        .endrepeat
        sei
        stz $2201

        lda #$01                ; channel 0: two registers ($2118/$2119) from $40:0000, 64 bytes
        sta $4300
        lda #$18
        sta $4301
        stz $4302
        stz $4303
        lda #$40
        sta $4304
        lda #64
        sta $4305
        stz $4306
        lda #$01
        sta $420B

        stz $2116
        stz $2117
        jsr skip_read_word
        ldx #0
@vram:  lda $2139
        sta VRAM_RESULTS,x
        inx
        lda $213A
        sta VRAM_RESULTS,x
        inx
        cpx #64
        bne @vram

        lda #$80                ; ends the conversion: the same transfer now copies
        sta $2231
        stz $2116
        lda #$01                ; VRAM word $0100
        sta $2117
        stz $4302
        stz $4303
        lda #$40
        sta $4304
        lda #8
        sta $4305
        stz $4306
        lda #$01
        sta $420B
        stz $2116
        lda #$01
        sta $2117
        jsr skip_read_word
        ldx #0
@plain: lda $2139
        sta PLAIN_RESULTS,x
        inx
        lda $213A
        sta PLAIN_RESULTS,x
        inx
        cpx #8
        bne @plain

; ---------------------------------------------------------------- arming without the IRQ
        lda #$A0
        sta $2230
        lda #$02
        sta $2236
        lda $2300
        sta ARM_RESULTS
        lda #$80
        sta $2231
        lda $2300
        sta ARM_RESULTS+1
        lda #$20
        sta $2202
        lda $2300
        sta ARM_RESULTS+2

        lda #$D5
        sta f:DONE
done:   bra done

; After the VRAM address is written the read latch gives the first word twice.
skip_read_word:
        lda $2139
        lda $213A
        rts

; The conversion's IRQ: X and $2300 as found, then the request cleared through $2202. An IRQ already
; pending when the handler clears the request enters once more and finds bit 5 clear.
irq:
        sep #$20
        .a8
        pha
        lda $2300
        and #$20
        beq @out
        stx IRQ_X
        lda $2300
        sta IRQ_STATUS
        lda #$20
        sta $2202
        lda IRQ_COUNT
        inc a
        sta IRQ_COUNT
@out:   pla
        rti

other:
        rti

; control ($FF: not written), A, B, products to run; the expected $2306-$230B beside each row.
math_table:
        .byte $00
        .word $FFFF, $0002, 1   ; $FFFF x 2:                FE FF FF FF FF 00
        .byte $01
        .word $FFF8, $0003, 1   ; -8 / 3:                   FE FF FE FF 00 00
        .byte $01
        .word $1234, $0000, 1   ; by 0:                     00 00 00 00 00 00
        .byte $02
        .word $7FFF, $7FFF, 1024 ; 1,024 x $3FFF0001:       00 04 00 FC FF 00
        .byte $FF
        .word $7FFF, $7FFF, 1   ; one more passes 2^40:     01 04 FF 3B 00 80
        .byte $00
        .word $0000, $0000, 0   ; $2250 = 0 clears nothing: 01 04 FF 3B 00 80
        .byte $02
        .word $0000, $0000, 0   ; $2250 = 2 clears both:    00 00 00 00 00 00
        .byte $FF
        .word $FFFF, $0001, 1   ; -1 from zero:             FF FF FF FF FF 80
math_table_end:

dma_data:
        .byte $C3, $11, $F0, $5A, $A5, $3C, $00, $FF, $7E, $81, $24, $42, $99, $66, $18, $E7

bitmap:
        .repeat 4
        .byte $10, $32, $54, $76, $98, $BA, $DC, $FE
        .byte $EF, $CD, $AB, $89, $67, $45, $23, $01
        .endrepeat

kind20_header "KX1 DMA MATH", $05
kind20_vectors 0, other, other, other, other, irq, other, other, other, reset, other
