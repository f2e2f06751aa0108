; Title 4124's patched instruction on a cartridge of ours: the routine at $0E:BE77 (ROM 0x73E77) loads 7,
; which the title's ROM patch turns into 5, and stores it at $10. After 10 frames (the load runs the
; first frame before the battery RAM is restored from its file) the main code calls it, copies the value
; into battery RAM at $70:0000 and waits.

.p816
.smart -
.include "../../../tests/cartridges/title.inc"

FRAMES  = $7E0000

lorom_at $008000
reset:  native_start $1FFF
        lda #$0000
        sta f:FRAMES
        nmi_on
@frames:
        lda f:FRAMES
        cmp #10
        bcc @frames
        sep #$20
        .a8
        jsl routine
        lda $10
        sta f:$700000
@wait:  bra @wait

nmi:    nmi_count FRAMES
        pla
        rti

other:  rti

lorom_at $0EBE77
        .a8
routine:
        lda #7
        sta $10
        rtl

kind20_header "LOAD FIVE", $03
kind20_vectors 0, other, other, other, nmi, other, other, other, nmi, reset, other
