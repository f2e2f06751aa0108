; Picture-unit values that the flash compensation samples after each frame. The NMI handler counts
; frames in work RAM $0000 (n, 1 on the first NMI) and sets, for the frame it starts:
;   BG mode 1 while n < 10, then mode 0;
;   BG1 scroll horizontal 0 while n < 20, then 1; vertical 7 throughout;
;   mosaic size 2 ($2106 = $10) when n is 5, else size 1.
; So mode 0 with BG1 scroll (0, 7) holds for n = 10-19 only.

.p816
.smart -
.include "title_image.inc"

image_map 20, reset, other, nmi
at $00, $8000
reset:  native_start $1FFF
        sep #$30
        .a8
        .i8
        stz $00
        lda #$80
        sta $4200               ; NMI on
idle:   wai
        bra idle

other:  rti

nmi:    sep #$30
        .a8
        .i8
        lda $4210               ; acknowledge
        lda $00
        inc a
        sta $00                 ; n
        ldx #1
        cmp #10
        bcc @mode
        ldx #0
@mode:  stx $2105
        ldx #0
        cmp #20
        bcc @scrollX
        ldx #1
@scrollX:
        stx $210D               ; low byte, then high
        stz $210D
        ldx #7
        stx $210E
        stz $210E
        ldx #0
        cmp #5
        bne @mosaic
        ldx #$10
@mosaic:
        stx $2106
        rti
