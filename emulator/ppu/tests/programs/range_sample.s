; Where the last line range of a frame starts: mode 1 with BG1 on the main screen. The test chooses
; per frame, through two work-RAM bytes the NMI reads: $7E:0010 = 1 adds BG2 on the sub screen to
; BG1 (line-range renderer 5; 0 leaves renderer 4), $7E:0011 = 1 turns on the V-timer IRQ at line
; 54, whose handler rewrites BG1's horizontal scroll there. Nothing else is written while lines
; are drawn.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"

.segment "CODE"

reset:
        native_start $1FFF
        sep #$30
        .a8
        .i8
        lda #$80
        sta $2100               ; forced blank
        lda #$01
        sta $2105               ; mode 1
        lda #$01
        sta $212C               ; BG1 on the main screen
        stz $212D
        lda #54
        sta $4209               ; V timer: line 54
        stz $420A
        lda #$80
        sta $4200               ; NMI on, no timer yet
        lda #$0F
        sta $2100               ; display on, full brightness
        cli
idle:   bra idle

nmi:
        pha
        lda $4210               ; acknowledge the NMI
        lda f:$7E0010
        beq @mainOnly
        lda #$02
        sta $212D               ; BG2 on the sub screen
        sta $2130               ; added to the main screen
        lda #$01
        sta $2131               ; on BG1
        bra @timer
@mainOnly:
        stz $212D
        stz $2130
        stz $2131
@timer: lda f:$7E0011
        beq @noTimer
        lda #$A0
        sta $4200               ; NMI and the V-timer IRQ
        pla
        rti
@noTimer:
        lda #$80
        sta $4200               ; NMI only
        pla
        rti

irq:
        pha
        lda $4211               ; acknowledge the IRQ
        lda #$05
        sta $210D               ; BG1 scroll 5, from this line on
        stz $210D
        pla
        rti

other:
        rti

kind20_header "RANGE SAMPLE"
kind20_vectors 0, other, other, other, nmi, irq, other, other, other, reset, other
