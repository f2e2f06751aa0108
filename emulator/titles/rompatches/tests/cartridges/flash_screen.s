; A title cartridge with a flash screen: BG1 on the main screen in mode 1, except on frames 30-39,
; which show mode 0 with BG1 scrolled to (0, 7). Frame n is the frame after the n-th NMI: the NMI
; counts itself in $7E:0000 (a word) and writes the registers of the frame that follows.

.p816
.smart -
.include "../../../tests/cartridges/title.inc"

lorom_at $008000
reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank
        lda #$01
        sta $2105               ; mode 1
        sta $212C               ; BG1 on the main screen
        stz $212D
        rep #$20
        .a16
        stz $0000               ; no NMI yet
        sep #$20
        .a8
        lda #$80
        sta $4200               ; NMI on
        lda #$0F
        sta $2100               ; display on, full brightness
idle:   bra idle

nmi:
        rep #$20
        .a16
        pha
        sep #$20
        .a8
        lda $4210               ; acknowledge the NMI
        rep #$20
        .a16
        inc $0000
        lda $0000
        cmp #30
        bcc @plain
        cmp #40
        bcs @plain
        sep #$20
        .a8
        stz $2105               ; mode 0
        stz $210D               ; BG1 scroll (0, 7)
        stz $210D
        lda #7
        sta $210E
        stz $210E
        bra @done
@plain:
        sep #$20
        .a8
        lda #$01
        sta $2105               ; mode 1
        stz $210D               ; BG1 scroll (0, 0)
        stz $210D
        stz $210E
        stz $210E
@done:
        rep #$20
        .a16
        pla
        rti

other:  rti

kind20_header "FLASH SCREEN"
kind20_vectors 0, other, other, other, nmi, other, other, other, other, reset, other
