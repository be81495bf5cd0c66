; SPDX-License-Identifier: MIT
; The text screen: 32 columns by 32 rows of 8 x 8 cells over the bitmap.
; The cell in column c, row r starts at SCREEN + 256 * r + c; its eight
; pixel lines lie 32 bytes apart.
.include "lurak.inc"

.segment "ZEROPAGE"
cur_col:    .res 1      ; cursor column 0-31
cur_row:    .res 1      ; cursor row 0-31
inverse:    .res 1      ; $FF draws light on dark, 0 normal
ptr1:       .res 2      ; general pointers for every module
ptr2:       .res 2
ptr3:       .res 2
num:        .res 2      ; number being printed or parsed
glyph:      .res 2      ; font bytes of the character being drawn
cell:       .res 2      ; screen address of the cell being drawn

.export blink_count

.segment "BSS"
cursor_shown: .res 1    ; the cell under the cursor is inverted
blink_count:  .res 1

.segment "CRTCODE"

; Clears the whole bitmap and puts the cursor at the top left.
ClearScreen:
        jsr CursorOff
        lda #<SCREEN
        sta cell
        lda #>SCREEN
        sta cell+1
        lda #0
        tay
@page:  sta (cell),y
        iny
        bne @page
        inc cell+1
        ldx cell+1
        cpx #>SCREEN_END
        bne @page
        sta cur_col
        sta cur_row
        rts

; Cursor to column X, row Y (both clipped to the screen).
SetPos:
        jsr CursorOff
        txa
        and #31
        sta cur_col
        tya
        and #31
        sta cur_row
        rts

; Draws the character in A at the cursor cell without moving the cursor.
; Codes outside $20-$7F show as the block. Keeps X and Y.
DrawChar:
        sty glyph               ; Y is kept across the drawing below
        tay
        lda glyph
        pha
        tya
        sec
        sbc #$20
        cmp #$60
        bcc @inrange
        lda #$5F                ; the block
@inrange:
        ; glyph := font + 8 * index
        ldy #0
        sty glyph+1
        asl a
        rol glyph+1
        asl a
        rol glyph+1
        asl a
        rol glyph+1
        clc
        adc #<font
        sta glyph
        lda glyph+1
        adc #>font
        sta glyph+1
        jsr CellAddress
.repeat 8, line
        ldy #line
        lda (glyph),y
        eor inverse
        ldy #line * 32
        sta (cell),y
.endrepeat
        pla
        tay
        rts

; cell := the screen address of the cursor cell.
CellAddress:
        lda cur_col
        sta cell
        lda cur_row
        clc
        adc #>SCREEN
        sta cell+1
        rts

; Inverts the cursor cell. Keeps X and Y.
InvertCell:
        tya
        pha
        jsr CellAddress
.repeat 8, line
        ldy #line * 32
        lda (cell),y
        eor #$FF
        sta (cell),y
.endrepeat
        pla
        tay
        rts

; Shows the cursor and restarts its blinking.
CursorOn:
        lda #BLINK_TICKS
        sta blink_count
        lda cursor_shown
        bne @done
        jsr InvertCell
        lda #1
        sta cursor_shown
@done:  rts

; Removes the cursor so that the cell shows its character again.
CursorOff:
        lda cursor_shown
        beq @done
        jsr InvertCell
        lda #0
        sta cursor_shown
@done:  rts

; Called once per keyboard tick while waiting for a key.
CursorBlink:
        dec blink_count
        bne @done
        lda #BLINK_TICKS
        sta blink_count
        jsr InvertCell
        lda cursor_shown
        eor #1
        sta cursor_shown
@done:  rts

BLINK_TICKS = 150               ; about a third of a second

; Prints the character in A: CR starts a new line, BS steps back and clears
; a cell, codes $20-$7F are drawn and move the cursor on, with a new line at
; the right edge. Other codes are ignored. Keeps X and Y.
PutChar:
        pha
        txa
        pha
        tya
        pha
        tsx
        lda $0103,x             ; the character
        pha
        jsr CursorOff
        pla
        cmp #CH_CR
        beq @cr
        cmp #CH_BS
        beq @bs
        cmp #$20
        bcc @done
        cmp #$80
        bcs @done
        jsr DrawChar
        inc cur_col
        lda cur_col
        cmp #32
        bcc @done
@cr:    jsr NewLine
        jmp @done
@bs:    lda cur_col
        beq @done
        dec cur_col
        lda #' '
        jsr DrawChar
@done:  pla
        tay
        pla
        tax
        pla
        rts

; Cursor to the start of the next row; scrolls at the bottom.
NewLine:
        lda #0
        sta cur_col
        lda cur_row
        cmp #31
        bcs @scroll
        inc cur_row
        rts
@scroll:
        jmp Scroll

; Moves rows 1-31 up by one and clears the bottom row. The copy runs down
; the columns so that every row is moved with absolute addressing; the
; keyboard is looked at now and then so that typing ahead is not lost.
Scroll:
        ldx #0
@column:
.repeat 31, r
        lda SCREEN + 256 * (r + 1), x
        sta SCREEN + 256 * r, x
.endrepeat
        lda #0
        sta SCREEN + 256 * 31, x
        inx
        beq @done
        txa
        and #$0F
        beq @poll
        jmp @column
@poll:  txa
        pha
        jsr KeyPoll
        pla
        tax
        jmp @column
@done:  rts

; Clears the cursor's row and puts the cursor at its start.
ClearRow:
        jsr CursorOff
        lda #0
        sta cur_col
        ldx #31
@cell:  stx cur_col
        lda #' '
        jsr DrawChar
        dex
        bpl @cell
        lda #0
        sta cur_col
        rts

PrintSpace:
        lda #' '
        jmp PutChar

; Prints A as two hexadecimal digits. Keeps X and Y.
PrintHex:
        pha
        lsr a
        lsr a
        lsr a
        lsr a
        jsr @digit
        pla
        pha
        and #$0F
        jsr @digit
        pla
        rts
@digit: cmp #10
        bcc @num
        adc #'A' - '0' - 10 - 1 ; carry is set here
@num:   adc #'0'
        jmp PutChar

; Prints num as four hexadecimal digits.
PrintHex16:
        lda num+1
        jsr PrintHex
        lda num
        jmp PrintHex

; Prints the zero-terminated text at A (low), Y (high).
PrintString:
        sta ptr3
        sty ptr3+1
        ldy #0
@next:  lda (ptr3),y
        beq @done
        jsr PutChar
        iny
        bne @next
        inc ptr3+1
        bne @next
@done:  rts

; Prints the zero-terminated text that follows the JSR to this routine and
; returns behind it. Keeps X.
PrintInline:
        pla
        sta ptr3
        pla
        sta ptr3+1
        ldy #0
@next:  inc ptr3
        bne @skip
        inc ptr3+1
@skip:  lda (ptr3),y
        beq @done
        jsr PutChar
        jmp @next
@done:  lda ptr3+1
        pha
        lda ptr3
        pha
        rts
