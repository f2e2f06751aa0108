; Graphics coprocessor polling loops (chip kind 12): the main CPU starts a coprocessor program that
; runs for several frames, copies one of four polling loops on the status register into work RAM at
; the place a title runs it, and jumps to it. The loop leaves to `after_wait`, which acknowledges the
; stop's interrupt, stores the frame count and the latched V counter, and marks the end. The NMI
; handler counts frames without touching A. IRQs stay masked: the stop's request is only pending.
;
; The loop shape is the byte at $00:8000 (0-3: A-D below), which a test sets in the image; the words
; at $00:8001 and $00:8003 give it `after_wait` and `nmi`.
;   A: $7E:4EFD  LDA $3030 / AND #$20 / BNE (8-bit A)
;   B: $7F:7829  BRA +0 / LDA $3030 / AND #$20 / BNE (8-bit A)
;   C: $7E:DE5C  LDA $3030 / BPL (16-bit A: until the stop's interrupt bit)
;   D: $7E:DEEA  the same
;
; Work RAM: $0010 frames, $0012 frames at the end, $0014 latched V counter at the end, $0016 1 at
; the end. Cartridge RAM ($70:xxxx): $0100 the coprocessor's count.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "rzp.inc"

FRAMES      = $0010
END_FRAMES  = $0012
END_V       = $0014
DONE        = $0016

RESULT      = $0100
INNER       = 30000
OUTER       = 5

.segment "CODE"

shape_select:
        .byte 0
        .addr after_wait, nmi

reset:
        native_start $1FFF
        stz FRAMES
        stz DONE
        lda f:shape_select
        and #3
        asl a
        tax                     ; the shape's setup
        sep #$20
        .a8
        lda #$18
        sta $303A               ; ROM and RAM granted
        stz $3037               ; a stop sets the interrupt bit
        stz $3034               ; program bank 0
        stz $303C               ; RAM bank 0
        lda #$80
        sta $4200               ; vblank NMI
        lda #<rzp_entry
        sta $301E
        lda #>rzp_entry
        sta $301F               ; the start
        jmp (setups,x)

setups:
        .addr setup_a, setup_b, setup_c, setup_d

; Copies `length` bytes from `image` to `dest` (8-bit A, 16-bit index).
.macro copy_loop image, length, dest
        .local next
        ldx #0
next:   lda f:image,x
        sta f:dest,x
        inx
        cpx #length
        bne next
.endmacro

; A 16-bit the loop at `dest` ends with a long jump to after_wait.
.macro leave_loop
        .byte $5C
        .faraddr after_wait
.endmacro

setup_a:
        copy_loop loop_a, loop_a_end - loop_a, $7E4EFD
        jml $7E4EFD
setup_b:
        copy_loop loop_b, loop_b_end - loop_b, $7F7829
        jml $7F7829
setup_c:
        copy_loop loop_c, loop_c_end - loop_c, $7EDE5C
        rep #$20
        jml $7EDE5C
setup_d:
        copy_loop loop_d, loop_d_end - loop_d, $7EDEEA
        rep #$20
        jml $7EDEEA

after_wait:
        sep #$20
        .a8
        lda $3031               ; acknowledges the stop
        lda $213F               ; the counter reads start with the low byte
        lda $2137
        lda $213D
        sta END_V
        lda $213D
        and #$01
        sta END_V + 1
        rep #$20
        .a16
        lda FRAMES
        sta END_FRAMES
        lda #1
        sta DONE
@idle:  bra @idle

nmi:
        rep #$20
        .a16
        inc FRAMES
        sep #$20
        .a8
        bit $4210
        rti

unexpected:
        stp

; ---------------------------------------------------------------- the loops, as copied
.segment "RODATA"

loop_a: .byte $AD, $30, $30     ; LDA $3030
        .byte $29, $20          ; AND #$20
        .byte $D0, $F9          ; BNE loop_a
        leave_loop
loop_a_end:
loop_b: .byte $80, $00          ; BRA +0
        .byte $AD, $30, $30
        .byte $29, $20
        .byte $D0, $F7          ; BNE loop_b
        leave_loop
loop_b_end:
loop_c: .byte $AD, $30, $30     ; LDA $3030 (16-bit)
        .byte $10, $FB          ; BPL loop_c
        leave_loop
loop_c_end:
loop_d: .byte $AD, $30, $30
        .byte $10, $FB
        leave_loop
loop_d_end:

; ---------------------------------------------------------------- coprocessor program, bank 0
; OUTER x INNER passes of three steps, then the count to cartridge RAM and the stop.
rzp_entry:
        rzp_load_word_immediate 1, 0
        rzp_load_word_immediate 2, OUTER
        rzp_load_word_immediate 13, inner
outer:  rzp_load_word_immediate 12, INNER
inner:  rzp_increment 1
        rzp_loop
        rzp_nop
        rzp_decrement 2
        rzp_branch RZP_NOT_ZERO, outer
        rzp_nop
        rzp_load_word_immediate 3, RESULT
        rzp_from 1
        rzp_store_word 3
        rzp_stop
        rzp_nop

kind20_header "RZP WAIT", 5
kind20_vectors unexpected, unexpected, unexpected, unexpected, nmi, unexpected, unexpected, unexpected, unexpected, reset, unexpected
