; Title 4347's two timers on the bus (mapping 20), for the flash compensation's -fp 1 hook. The reset
; SEI at $00:8000 clears the timers. The NMI handler counts frames in work RAM $0000 (n, 1 on the
; first NMI) and runs the timer tick (JSR at $01:A6C3). Once n reaches 2 the program runs the first
; timer's site (LDA # at $01:A860); once n reaches 3, while that timer still runs (11 less one tick),
; the second timer's site (LDA # at $01:A913), then sets work RAM $0001 to 1 and idles.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 20, reset, other, nmi
at $00, $8000
reset:  native_start $1FFF      ; SEI at $00:8000
        sep #$30
        .a8
        .i8
        stz $00
        stz $01
        lda #$80
        sta $4200               ; NMI on
@first: lda $00
        cmp #2
        bcc @first
        jsl timerA
@second:
        lda $00
        cmp #3
        bcc @second
        jsl timerB
        lda #1
        sta $01
idle:   wai
        bra idle

other:  rti

nmi:    sep #$30
        .a8
        .i8
        lda $4210               ; acknowledge
        inc $00
        jsl tick
        rti

at $01, $A6C3
tick:   jsr .loword(tickEnd)    ; $01:A6C3: the timers' tick
        rtl
tickEnd:
        rts

at $01, $A860
timerA: lda #$00                ; $01:A860: the first timer's site
        rtl

at $01, $A913
timerB: lda #$00                ; $01:A913: the second timer's site
        rtl
