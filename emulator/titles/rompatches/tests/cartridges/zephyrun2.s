; Title 4668's patched bytes on a cartridge of ours: after 10 frames (the load runs the first frame
; before the battery RAM is restored from its file) the program copies the byte at $03:D713 (the
; palette call-out's opcode) and the first byte of the new table at $01:87D5 into battery RAM at
; $70:3912 and $70:3913 (the title's battery saves follow writes to $70:3912-$70:3A45 only), and waits.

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
        lda f:$03D713
        sta f:$703912
        lda f:$0187D5
        sta f:$703913
@wait:  bra @wait

nmi:    nmi_count FRAMES
        pla
        rti

other:  rti

kind20_header "ZEPHYRUN2 BYTES", $04
kind20_vectors 0, other, other, other, nmi, other, other, other, nmi, reset, other
