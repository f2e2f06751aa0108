; Sound upload fixture: hands blocks from a table at $01:8000 to the sound CPU's boot program through
; $2140-$2143, starts the uploaded program, then asks it to key its voice on (port 1 = 1) and stops
; in a loop. Table: for each block the destination word, the length word and the bytes; a length of
; 0 ends the table and its destination word is the start address.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"

table   = $018000
kick    = $00                   ; the next block's kick value (direct page)
index   = $01                   ; the running byte index of the current block

.segment "CODE"

reset:
        native_start $1FFF
        sep #$20
        .a8
@ready: lda $2140               ; the boot program's ready signature $AA $BB
        cmp #$AA
        bne @ready
        lda $2141
        cmp #$BB
        bne @ready

        lda #$CC
        sta kick
        ldx #$0000
block:  lda f:table,x           ; destination (or start address) in ports 2-3
        sta $2142
        inx
        lda f:table,x
        sta $2143
        inx
        rep #$20
        .a16
        lda f:table,x
        inx
        inx
        tay
        sep #$20
        .a8
        cpy #$0000
        beq start

        lda #$01                ; a block follows
        sta $2141
        lda kick
        sta $2140
@kick:  cmp $2140
        bne @kick
        stz index
@byte:  lda f:table,x
        sta $2141
        inx
        lda index
        sta $2140
@echo:  cmp $2140
        bne @echo
        inc index
        dey
        bne @byte
        lda index               ; next kick: last index + 2, never 0
        inc a
        bne @store
        inc a
@store: sta kick
        bra block

start:  stz $2141               ; port 1 = 0: jump to the address in ports 2-3
        lda kick
        sta $2140
@start: cmp $2140
        bne @start
        lda #$01                ; key the voice on
        sta $2141
done:   bra done

other:
        rti

kind20_header "SOUND UPLOAD FIXTURE"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
