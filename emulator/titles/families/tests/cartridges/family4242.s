; Title 4242's screen shake on the bus (mapping 20). The program points the scene script at D+8
; ($0108) to $1E:DB81 and passes the BIT # at $02:94A2 44 times, each time with A = $77 before it,
; storing A after it to work RAM $0200 + the pass. Then it sets work RAM $0300 to 1.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 20, reset, other
at $00, $8000
reset:  native_start $1FFF
        lda #$0100
        tcd                     ; D = $0100
        lda #$DB81
        sta $08
        sep #$20
        .a8
        lda #$1E
        sta $0A                 ; the script pointer $1E:DB81
        ldx #$0000
        jml pass
other:  rti

at $02, $94A0
pass:   lda #$77
        bit #$00                ; $02:94A2
        sta $0200,x
        inx
        cpx #44
        bne pass
        lda #$01
        sta $0300
@wait:  bra @wait
