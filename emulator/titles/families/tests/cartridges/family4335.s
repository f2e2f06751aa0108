; Title 4335's colour percentage on the frame runner (mapping 20). With the screen on, the program
; sets flag 3 at the LDA # at $00:EFA1, arms the percentage at the STA $1000 at $00:EBF9 and sets work
; RAM $0000 to 1. When work RAM $0002 becomes non-zero it blanks the screen and sets $0000 to 2.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 20, reset, other
at $00, $8000
reset:  native_start $1FFF
        sep #$20
        .a8
        lda #$0F
        sta $2100
        jml flag3

at $00, $EBF9
arm:    sta $1000               ; $00:EBF9
        lda #$01
        sta $00
@wait:  lda $02
        beq @wait
        lda #$80
        sta $2100
        lda #$02
        sta $00
@idle:  bra @idle
other:  rti

at $00, $EFA1
flag3:  lda #$00                ; $00:EFA1
        jml arm
