; Sound upload fixture: hands blocks from a table at $01:8000 to the sound CPU's boot program through
; $2140-$2143, starts the uploaded program, then asks it to key its voice on (port 1 = 1) and stops
; in a loop. Table: for each block the destination word, the length word and the bytes; a length of
; 0 ends the table and its destination word is the start address.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "../../../cpu/tests/fixtures/ports.inc"

table   = $018000

.segment "CODE"

reset:
        native_start $1FFF
        sep #$20
        .a8
        upload_sound table
        lda #$01                ; key the voice on
        sta $2141
done:   bra done

other:
        rti

kind20_header "SOUND UPLOAD FIXTURE"
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
