; Title 4245's fixed-colour share on the bus (mapping 20). The program sets the backdrop to (2, 4, 6)
; and colours 17-31 and 33-47 to the first colour set the title recognises, passes the LDA # at
; $01:EE0E with A = $00BF, adds the fixed colour to the backdrop (CGWSEL $00, CGADSUB $20), writes
; $2132 = $FF (all three channels, intensity 31), turns the screen on and sets work RAM $0000 to 1.
; Once the test sets work RAM $0001 it switches colour math to subtract (CGADSUB $A0), writes $2132
; = $FF again and sets work RAM $0000 to 2.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

image_map 20, reset, other
at $00, $8000
reset:  native_start $1FFF      ; its SEI is the title's reset address
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank while the colours go in
        stz $2121
        lda #<backdrop
        sta $2122
        lda #>backdrop
        sta $2122
        lda #17
        sta $2121
        ldx #$0000
@first: lda colours,x
        sta $2122
        inx
        cpx #30
        bne @first
        lda #33
        sta $2121
@second:
        lda colours,x
        sta $2122
        inx
        cpx #60
        bne @second
        rep #$20
        .a16
        lda #$00BF
        jml brightness

shown:  sep #$20
        .a8
        stz $2130               ; the fixed colour, math everywhere
        lda #$20
        sta $2131               ; add, on the backdrop
        stz $212C
        stz $212D
        lda #$FF
        sta $2132
        lda #$0F
        sta $2100
        lda #$01
        sta $00
@wait:  lda $01
        beq @wait
        lda #$A0
        sta $2131               ; subtract
        lda #$FF
        sta $2132
        lda #$02
        sta $00
@idle:  bra @idle
other:  rti

backdrop = 2 | (4 << 5) | (6 << 10)
; The first colour set of the title's data: colours 17-31, then 33-47.
colours:
        .word $7FFF, $5294, $318C, $1CE7, $0C63, $03E0, $7C00, 0, 0, 0, 0, 0, 0, 0, 0
        .word $2D6B, $4631, $001F, $56B5, $1084, $6318, $3DEF, 0, 0, 0, 0, 0, 0, 0, 0

at $01, $EE0E
brightness:
        .a16
        lda #$0000              ; $01:EE0E
        jml shown
