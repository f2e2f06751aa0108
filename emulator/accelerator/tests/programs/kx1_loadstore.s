; The accelerator copies a 64-byte ROM pattern through every load and store addressing mode, once in
; each width-mode row (32 KiB of BW-RAM, chip kind 6). It starts from its reset in emulation mode
; (row 2: 8-bit A, X and Y; D = 0 and DBR = 0, so bank 0 reaches I-RAM at $0000-$07FF and the BW-RAM
; window at $6000-$7FFF shows BW-RAM's first 8 KiB), sets up every row's pointers and copies in row 2;
; then CLC, XCE and REP #$30 give row 1, SEP #$20 row 0, REP #$20 and SEP #$10 row 3, and each row
; copies again into places of its own. Straight-line code throughout.
;
; The pattern: p[n] = (29 n + 5) mod 256, except p[n] = 0 where n mod 16 is 10 or 11. No byte is $FF,
; which the main CPU first writes over every destination.
;
; Slots: each copy moves slot k, bytes 2k and 2k + 1, with one load and one store in the width of the
; register they use (STZ as wide as A). A 16-bit copy moves the whole slot; after an 8-bit one the odd
; byte is left to the stage's tail, a run of 8-bit LDA abs and STA long (with SEP #$20 around it in the
; rows with 16-bit A), so a 16-bit store that wrote one byte leaves a $FF. The STZ slots are the zero
; pairs.
;
; Row r (0-3) works in places of its own (I-RAM offsets are the accelerator's bank-0 addresses; the
; main CPU sees them at $3000 + offset):
;   D = $0400 + r x $100           its direct page: pointers at D + $00-$2B, stage 1 at D + $40
;   I-RAM D + $40-$7F  p[0..63]    stage 1, from ROM: every load that reaches ROM (immediate, abs,
;                                  abs,X, abs,Y, long, long,X and the six pointer modes with pointers
;                                  into ROM) into stores of every mode but sr,S
;   S = $0100 + r x $20            its stack (page 1, as emulation mode needs for row 2)
;   I-RAM S + 2 to S + 5  p[0..3]  stage 2, from stage 1 by LDA dp and dp,X into STA sr,S
;   BW-RAM $0100 + r x $40, 64 bytes  p[0..63]  stage 3, from stages 1 and 2: the loads that reach only
;                                  I-RAM (dp, dp,X, dp,Y, sr,S) into stores through the window
;                                  ($6100 + r x $40 + n) and the linear banks ($40:0100 + r x $40 + n)
; Then the accelerator returns to emulation mode, posts message 1 and holds itself; the main CPU marks
; $7E:0FFF with $D5.
;
; Pointers (each row, at its D): $00 -> p+14, $02 -> stage 1 + 14, $04 -> p, $06 -> stage 1,
; $10 -> p+18, $12 -> stage 1 + 18, $14 -> $00:p+20, $17 -> $00:stage 1 + 20, $1A -> $00:p,
; $1D -> $00:stage 1, $20 -> window + 8, $22 -> window, $24 -> window + 22, $26 -> $40:linear + 24,
; $29 -> $40:linear; for (sr,S),Y at S + $11 -> p, S + $13 -> stage 1, S + $15 -> window.

.p816
.smart -
.include "../../../cpu/tests/fixtures/kind20.inc"
.include "kx1.inc"


; The places of row r, as symbols of their own.
.macro row_places r
  DIRECT .set $0400 + (r) * $100
  STAGE1 .set DIRECT + $40
  STACK  .set $0100 + (r) * $20
  WINDOW .set $6100 + (r) * $40                 ; BW-RAM $0100 + r x $40 through the window
  LINEAR .set $400100 + (r) * $40               ; the same bytes in bank $40
.endmacro

; p[n] in PATBYTE and the slot from byte n as a word in PATWORD, for the immediates (never a zero slot).
.macro pattern_values n
  PATBYTE .set ((n) * 29 + 5) & $FF
  PATWORD .set PATBYTE | ((((n) * 29 + 34) & $FF) << 8)
.endmacro

.segment "RODATA"

pattern:
.repeat 64, n
  .if (n .mod 16) = 10 .or (n .mod 16) = 11
        .byte 0
  .else
        .byte (n * 29 + 5) & $FF
  .endif
.endrep

.segment "CODE"

; ---- the main CPU: destinations to $FF, then the accelerator run to its message

reset:
        native_start $1FFF
        sep #$20
        .a8
        lda #$FF
        ldx #$0000
@fill:  sta $3000 + $0440,x     ; stage 1 of each row
        sta $3000 + $0540,x
        sta $3000 + $0640,x
        sta $3000 + $0740,x
        sta f:$400100,x         ; stage 3 of each row
        sta f:$400140,x
        sta f:$400180,x
        sta f:$4001C0,x
        inx
        cpx #64
        bne @fill
        ldx #$0000
@fillStack:
        sta $3000 + $0102,x     ; stage 2 of each row
        sta $3000 + $0122,x
        sta $3000 + $0142,x
        sta $3000 + $0162,x
        inx
        cpx #4
        bne @fillStack

        kx1_run_to_done kx1_entry

other:
        rti

; ---- the accelerator

; A 16-bit pointer at `at`, stored byte by byte (8-bit A).
.macro pointer16 at, value
        lda #<(value)
        sta a:at
        lda #>(value)
        sta a:at + 1
.endmacro

; A 24-bit pointer at `at`.
.macro pointer24 at, value
        pointer16 at, value
        lda #^(value)
        sta a:at + 2
.endmacro

; The assembler's widths for row r.
.macro row_widths r
  .if (r) & 1
        .a16
  .else
        .a8
  .endif
  .if (r) & 2
        .i8
  .else
        .i16
  .endif
.endmacro

; The odd bytes of `count` slots from slot `first`: from `source` (bank 0) to `dest` (24-bit), in
; 8-bit A.
.macro odd_bytes source, dest, first, count
  .repeat count, i
        lda a:source + 2 * ((first) + i) + 1
        sta f:dest + 2 * ((first) + i) + 1
  .endrep
.endmacro

; The tail of a stage: the odd bytes of its 8-bit copies, given as two runs of A slots (a, b) and one
; of index slots (i).
.macro stage_tail r, source, dest, aFirst, aCount, bFirst, bCount, iFirst, iCount
  .if (r) & 1
    .if (r) & 2
        sep #$20
        .a8
        odd_bytes source, dest, iFirst, iCount
        rep #$20
        .a16
    .endif
  .else
        odd_bytes source, dest, aFirst, aCount
        odd_bytes source, dest, bFirst, bCount
    .if (r) & 2
        odd_bytes source, dest, iFirst, iCount
    .endif
  .endif
.endmacro

; An immediate of A or an index register at slot byte n, in the row's width.
.macro immediate_a r, n
        pattern_values n
  .if (r) & 1
        lda #PATWORD
  .else
        lda #PATBYTE
  .endif
.endmacro
.macro immediate_index r, op, n
        pattern_values n
  .if (r) & 2
        op #PATBYTE
  .else
        op #PATWORD
  .endif
.endmacro

; Row r's whole copy plan in row r; D and S are set to the row's own.
.macro copy_plan r
        row_widths r
        row_places r
        pea DIRECT
        pld
  .if (r) & 2
        ldx #<STACK
        txs                     ; 8-bit TXS keeps S in page 1
  .else
        ldx #STACK
        txs
  .endif

; Stage 1: ROM to stage 1 (slot k at byte 2k).
        immediate_a r, 0        ; LDA #
        sta z:$40 + 0           ; STA dp
        lda a:pattern + 2       ; LDA abs
        sta a:STAGE1 + 2        ; STA abs
        ldx #4
        lda a:pattern,x         ; LDA abs,X
        sta z:$40,x             ; STA dp,X
        ldy #6
        lda a:pattern,y         ; LDA abs,Y
        sta a:STAGE1,y          ; STA abs,Y
        ldx #8
        lda f:pattern,x         ; LDA long,X
        sta f:STAGE1,x          ; STA long,X
        stz z:$40 + 10          ; STZ dp
        lda f:pattern + 12      ; LDA long
        sta f:STAGE1 + 12       ; STA long
        lda ($00)               ; LDA (dp)
        sta ($02)               ; STA (dp)
        ldy #16
        lda ($04),y             ; LDA (dp),Y
        sta ($06),y             ; STA (dp),Y
        ldx #$10
        lda ($00,x)             ; LDA (dp,X): pointer at $10
        sta ($02,x)             ; STA (dp,X): pointer at $12
        lda [$14]               ; LDA [dp]
        sta [$17]               ; STA [dp]
        ldy #22
        lda [$1A],y             ; LDA [dp],Y
        sta [$1D],y             ; STA [dp],Y
        ldy #24
        lda ($11,s),y           ; LDA (sr,S),Y: pointer at S + $11
        sta ($13,s),y           ; STA (sr,S),Y: pointer at S + $13
        ldx #26
        stz z:$40,x             ; STZ dp,X
        immediate_index r, ldx, 28   ; LDX #
        stx z:$40 + 28          ; STX dp
        immediate_index r, ldy, 30   ; LDY #
        sty z:$40 + 30          ; STY dp
        ldx a:pattern + 32      ; LDX abs
        stx a:STAGE1 + 32       ; STX abs
        ldy a:pattern + 34      ; LDY abs
        sty a:STAGE1 + 34       ; STY abs
        ldy #36
        ldx a:pattern,y         ; LDX abs,Y
        stx z:$40,y             ; STX dp,Y
        ldx #38
        ldy a:pattern,x         ; LDY abs,X
        sty z:$40,x             ; STY dp,X
        lda a:pattern + 40
        sta a:STAGE1 + 40
        stz a:STAGE1 + 42       ; STZ abs
  .repeat 7, i
        lda a:pattern + 44 + 2 * i
        sta a:STAGE1 + 44 + 2 * i
  .endrep
        ldx #58
        stz a:STAGE1,x          ; STZ abs,X
        lda a:pattern + 60
        sta a:STAGE1 + 60
        lda a:pattern + 62
        sta a:STAGE1 + 62
        stage_tail r, pattern, STAGE1, 0, 14, 20, 12, 14, 6

; Stage 2: stage 1's first two slots to S + 2 to S + 5.
        lda z:$40               ; LDA dp
        sta $02,s               ; STA sr,S
        ldx #2
        lda z:$40,x             ; LDA dp,X
        sta $04,s
  .if ((r) & 1) = 0
        lda z:$41
        sta $03,s
        lda z:$43
        sta $05,s
  .endif

; Stage 3: stages 1 and 2 to BW-RAM.
        lda $02,s               ; LDA sr,S
        sta f:LINEAR            ; STA long
        lda $04,s
        ldy #2
        sta a:WINDOW,y          ; STA abs,Y
        ldx #4
        lda z:$40,x             ; LDA dp,X
        sta f:LINEAR,x          ; STA long,X
        ldx #6
        lda z:$40,x
        sta a:WINDOW,x          ; STA abs,X
        lda z:$40 + 8           ; LDA dp
        sta ($20)               ; STA (dp)
        stz a:WINDOW + 10       ; STZ abs
        ldx z:$40 + 12          ; LDX dp
        stx a:WINDOW + 12       ; STX abs
        ldy z:$40 + 14          ; LDY dp
        sty a:WINDOW + 14       ; STY abs
        ldy #16
        ldx z:$40,y             ; LDX dp,Y
        stx a:WINDOW + 16
        ldx #18
        ldy z:$40,x             ; LDY dp,X
        sty a:WINDOW + 18
        lda z:$40 + 20
        ldy #20
        sta ($22),y             ; STA (dp),Y
        lda z:$40 + 22
        ldx #$10
        sta ($14,x)             ; STA (dp,X): pointer at $24
        lda z:$40 + 24
        sta [$26]               ; STA [dp]
        ldx #26
        stz a:WINDOW,x          ; STZ abs,X
        lda z:$40 + 28
        ldy #28
        sta [$29],y             ; STA [dp],Y
        lda z:$40 + 30
        ldy #30
        sta ($15,s),y           ; STA (sr,S),Y: pointer at S + $15
  .repeat 16, i
        lda z:$40 + 32 + 2 * i
        sta f:LINEAR + 32 + 2 * i
  .endrep
        stage_tail r, STAGE1, LINEAR, 0, 6, 10, 22, 6, 4
.endmacro

        .a8
        .i8
kx1_entry:
.repeat 4, r
        row_places r
        pointer16 DIRECT + $00, pattern + 14
        pointer16 DIRECT + $02, STAGE1 + 14
        pointer16 DIRECT + $04, pattern
        pointer16 DIRECT + $06, STAGE1
        pointer16 DIRECT + $10, pattern + 18
        pointer16 DIRECT + $12, STAGE1 + 18
        pointer24 DIRECT + $14, pattern + 20
        pointer24 DIRECT + $17, STAGE1 + 20
        pointer24 DIRECT + $1A, pattern
        pointer24 DIRECT + $1D, STAGE1
        pointer16 DIRECT + $20, WINDOW + 8
        pointer16 DIRECT + $22, WINDOW
        pointer16 DIRECT + $24, WINDOW + 22
        pointer24 DIRECT + $26, LINEAR + 24
        pointer24 DIRECT + $29, LINEAR
        pointer16 STACK + $11, pattern
        pointer16 STACK + $13, STAGE1
        pointer16 STACK + $15, WINDOW
.endrep

        copy_plan 2             ; emulation mode
        clc
        xce
        rep #$30
        copy_plan 1
        sep #$20
        copy_plan 0
        rep #$20
        sep #$10
        copy_plan 3
        sec
        xce
        .a8
        .i8

        kx1_post 1
        kx1_hold

kind20_header "KX1 LOADSTORE", $05
kind20_vectors 0, other, other, other, other, other, other, other, other, reset, other
