; The main CPU held while the sound program polls (title 4363). The sound program waits for $5A in
; port 2, then writes $10 to its control register $F1 in a loop of about 20 frames (145 x 256 passes
; of 11 sound cycles), then stops in a branch to itself. The main loop counts its passes in work RAM
; $0010. The NMI handler lies at $00:FF10: it counts frames in $0012, drops the interrupted state and
; restarts the main loop, whose first four instructions repeat the go signal. From $00:FF10 a frame
; runs 5 + 4 instructions before the loop, so while the sound program polls and only the 209 steps
; from $00:FF10 run, each frame adds (209 - 9) / 2 = 100 passes (INC, BRA, ..., ending on a BRA: a
; 210th step would add one more).

.p816
.smart -
.include "../../../tests/cartridges/title.inc"
.include "../../../../cpu/tests/fixtures/ports.inc"

count = $10
frames = $12

lorom_at $008000
reset:  native_start $1FFF
        sep #$20
        .a8
        upload_sound sound
        rep #$30
        .a16
        .i16
        stz count
        stz frames
        nmi_on
start:  sep #$20
        .a8
        lda #$5A                ; go
        sta $2142
        rep #$20
        .a16
main:   inc count
        bra main

; The boot program's blocks: the program at $0200, then its start address.
sound:  .word $0200, soundEnd - soundStart
soundStart:
        .byte $E4, $F6          ; 0200 wait:  mov a,$F6
        .byte $68, $5A          ; 0202        cmp a,#$5A
        .byte $D0, $FA          ; 0204        bne wait
        .byte $8D, 145          ; 0206        mov y,#145
        .byte $CD, $00          ; 0208 outer: mov x,#0
        .byte $8F, $10, $F1     ; 020A inner: mov $F1,#$10
        .byte $1D               ; 020D        dec x
        .byte $D0, $FA          ; 020E        bne inner
        .byte $FE, $F6          ; 0210        dbnz y,outer
        .byte $2F, $FE          ; 0212 stop:  bra stop
soundEnd:
        .word $0200, $0000

other:  rti

lorom_at $00FF10
frame:  rep #$30
        ldx #$1FFF              ; $00:FF12-$00:FF14: no instruction starts at $00:FF14
        txs
        inc frames
        jmp start

kind20_header "STEP SOUND WAIT"
kind20_vectors 0, other, other, other, frame, other, other, other, other, reset, other
