; The backdrop hold of titles 4252-4254 on the bus (the accelerator's map). The program sets colour 5
; to $1234, colours 33-40 and 113-120 to the two palettes the test gives the frame runner, colours
; 128-255 to $1C00 + n - 128, turns the screen on and sets work RAM $0000 to 1. Once the test sets
; $0001 it passes the LDA # at $C1:4ACD and sets $0000 to 2. Once the test sets $0002 it clears colours
; 128-255, passes the STZ a at $C1:4B8D and sets $0000 to 3.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map accelerator, reset, other
at $00, $8000
reset:  native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank while the colours go in
        lda #5
        sta $2121
        lda #$34
        sta $2122
        lda #$12
        sta $2122               ; colour 5: $1234
        lda #33
        sta $2121
        ldx #$0000
@low:   lda paletteLow,x
        sta $2122
        inx
        cpx #16
        bne @low
        lda #113
        sta $2121
        ldx #$0000
@high:  lda paletteHigh,x
        sta $2122
        inx
        cpx #16
        bne @high
        lda #128
        sta $2121
        ldx #$0000
@saved: txa
        sta $2122
        lda #$1C
        sta $2122               ; colour 128 + n: $1C00 + n
        inx
        cpx #128
        bne @saved
        lda #$0F
        sta $2100
        lda #$01
        sta $00
@wait1: lda $01
        beq @wait1
        jml scene

held:   lda #$02
        sta $00
@wait2: lda $02
        beq @wait2
        lda #128
        sta $2121
        ldx #$0000
@clear: stz $2122
        stz $2122
        inx
        cpx #128
        bne @clear
        jml holdEnd

ended:  lda #$03
        sta $00
@idle:  bra @idle
other:  rti

; The two palettes of the scene (the test's references): colours 33-40, then 113-120.
paletteLow:
        .word $0421, $0842, $0C63, $1084, $14A5, $18C6, $1CE7, $2108
paletteHigh:
        .word $7C00, $03E0, $001F, $7FFF, $4210, $2529, $56B5, $318C

at $C1, $4ACD
scene:  .a8
        lda #$00                ; $C1:4ACD
        jml held

at $C1, $4B8D
holdEnd:
        .a8
        stz $1000               ; $C1:4B8D
        jml ended
