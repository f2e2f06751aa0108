; The accelerator's program at two hook addresses of titles 4255-4257, run as title 4255 (the hooked
; loop) and as title 4000 (the plain loop), chip kind 6, 32 KiB of BW-RAM.
;
; The main CPU writes $FF over BW-RAM block 0 (the accelerator's window) and starts the accelerator,
; which calls $00:8C2C: a JSR to a slow loop that clears the window $0000-$1EFF and marks I-RAM $30.
; Title 4255's hook does the clear there in one step, so the loop never runs. The accelerator posts
; message 1 and polls I-RAM $10 at $00:89FE, counting its passes in I-RAM $20-$21; title 4255's hook
; waits there instead while $10 is 0, so the count stays 0. After a delay the main CPU writes $3010
; (I-RAM $10); the accelerator posts message 2 and holds itself, and the main CPU marks $7E:0FFF.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "kx1.inc"

POLLFLAG = $0010          ; I-RAM: the main CPU's go-ahead
COUNT    = $0020          ; I-RAM: the polling loop's passes (16-bit)
SLOWRAN  = $0030          ; I-RAM: 1 once the slow loop ran
WINDOW   = $6000          ; the accelerator's BW-RAM window in bank $00

.segment "CODE"

; ---- the main CPU

reset:
        native_start $1FFF
        sep #$20
        .a8
        fill_ff $6000, $2000    ; BW-RAM block 0 through the main CPU's window
        stz $3000 + POLLFLAG
        stz $3000 + COUNT
        stz $3000 + COUNT + 1
        stz $3000 + SLOWRAN
        kx1_start kx1_entry
        kx1_wait_message 1
        ldx #$0000              ; 65,536 passes of the delay while the accelerator polls
delay:  dex
        bne delay
        lda #$01
        sta $3000 + POLLFLAG
        kx1_wait_message 2
        lda #$D5
        sta f:$7E0FFF
done:   bra done

other:
        rti

; ---- the accelerator, bank $00

kx1_entry:
        .a8
        .i8
        clc
        xce                     ; native mode
        rep #$10
        .i16
        jsr clear_call
        kx1_post 1
        jmp poll

slow_clear:
        lda #$01
        sta a:SLOWRAN
        ldx #$0000
clear:  stz a:WINDOW,x
        inx
        cpx #$1F00
        bne clear
        rts

.segment "POLL"

poll:                           ; $00:89FE
        lda a:POLLFLAG
        bne polled
        inc a:COUNT
        bne poll
        inc a:COUNT + 1
        bra poll
polled:
        kx1_post 2
        kx1_hold
hang:   bra hang

.segment "CLEAR"

clear_call:                     ; $00:8C2C
        jsr slow_clear
        rts                     ; $00:8C2F

kind20_header "KX1 HOOKS", $05
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
