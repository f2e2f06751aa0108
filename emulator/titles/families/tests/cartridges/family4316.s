; Title 4316's brightness on the bus (mapping 21). For its first eight frames the NMI passes the LDA d
; at $C0:B1F7 (which sets the flash state 927), stores the brightness $0F through the STA d at
; $C0:108C and copies what it stored to $2100, counting the frames in work RAM $0020. Then it stores
; nothing more.

.p816
.smart -
.include "../../../tests/cartridges/title_image.inc"

STORE_FRAMES = 8

image_map 21, reset, other, nmi
at $00, $8000
reset:  native_start $1FFF
        sep #$20
        .a8
        lda #$80
        sta $2100               ; forced blank until the first store
        stz $20
        lda #$0F
        sta $10                 ; the brightness the game writes
        lda #$80
        sta $4200               ; NMI on
idle:   bra idle

nmi:    sep #$20
        .a8
        lda $20
        cmp #STORE_FRAMES
        bcs done
        inc $20
        jml flash
shown:  sta $2100
done:   lda $4210
other:  rti

at $C0, $108C
store:  sta $11                 ; $C0:108C
        jml shown

at $C0, $B1F7
flash:  lda $10                 ; $C0:B1F7
        jml store
