; demo-mode7: a mode-7 plane that turns and zooms. Every line has its own matrix (a perspective
; floor): HDMA channel 1 writes A and B, channel 2 C and D, from one of 64 tables chosen by the NMI
; (a new table every second frame). The plane's centre (512, 512) always lands on picture pixel
; (128, 112). A sound program plays a scale on one voice (DemoAssets.h, MakeDemoAssets.cpp).

.p816
.smart -
.include "../../emulator/cpu/tests/fixtures/kind20.inc"
.include "../../emulator/cpu/tests/fixtures/ports.inc"
.include "demo.inc"

frame = $10                     ; 16-bit NMI count

ENTRY_BYTES = 1798
ENTRIES_PER_BANK = 16

.segment "CODE"

reset:
        native_start $1FFF
        quiet_start

        stz $2115               ; the plane's map through the low port
        vram_at $0000
        dma_to $00, $18, planeMap, 16384
        lda #$80                ; its tiles through the high port
        sta $2115
        vram_at $0000
        dma_to $00, $19, planeTiles, planeTilesEnd - planeTiles
        stz $2121
        dma_to $00, $22, palette, 512

        upload_sound soundTable

        lda #$07
        sta $2105
        stz $211A               ; the plane repeats
        write_twice $211F, 512  ; centre
        write_twice $2120, 512
        write_twice $210D, 512 - 128
        write_twice $210E, 512 - 112
        lda #$01
        sta $212C

        lda #$03                ; HDMA 1 and 2: two registers written twice
        sta $4310
        sta $4320
        lda #$1B
        sta $4311
        lda #$1D
        sta $4321
        jsr chooseTable
        lda #$06
        sta $420C

        rep #$20
        .a16
        stz frame
        sep #$20
        .a8
        lda #$80
        sta $4200
        lda #$0F
        sta $2100
main:   wai
        bra main

; HDMA sources of table (frame / 2) mod 64.
chooseTable:
        rep #$30
        .a16
        lda frame
        lsr a
        and #$003F
        tax
        asl a
        tay
        lda tableAddress,y
        sta $4312
        clc
        adc #ENTRY_BYTES / 2
        sta $4322
        sep #$20
        .a8
        lda tableBank,x
        sta $4314
        sta $4324
        rts

nmi:
        rep #$30
        pha
        phx
        phy
        sep #$20
        .a8
        lda $4210
        rep #$20
        .a16
        inc frame
        sep #$20
        .a8
        jsr chooseTable
        rep #$30
        ply
        plx
        pla
        rti

        .a8
other:
        rti

tableAddress:
        .repeat 64, k
        .word $8000 + (k .mod ENTRIES_PER_BANK) * ENTRY_BYTES
        .endrepeat
tableBank:
        .repeat 64, k
        .byte 2 + k / ENTRIES_PER_BANK
        .endrepeat

.segment "FARDATA"
planeMap:       .incbin "m7_map.bin"
planeTiles:     .incbin "m7_tiles.bin"
planeTilesEnd:
palette:        .incbin "m7_palette.bin"
soundTable:     .incbin "m7_sound.bin"
SOUND_TIMER_DIVISOR = 250
SOUND_TICKS_PER_STEP = 8
.include "sound_driver.inc"
                .word $0400, $0000

.segment "TABLES2"
        .incbin "m7_tables0.bin"
.segment "TABLES3"
        .incbin "m7_tables1.bin"
.segment "TABLES4"
        .incbin "m7_tables2.bin"
.segment "TABLES5"
        .incbin "m7_tables3.bin"

kind20_header "DEMO MODE 7"
kind20_vectors 0, other, other, other, nmi, other, other, other, other, reset, other
