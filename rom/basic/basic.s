; SPDX-License-Identifier: MIT
; BASIC: the start, the line editor, the tokeniser, the program store and
; the statement loop.
.include "lurak.inc"
.include "basic/basic.inc"

.import Eval, EvalInt, EvalStr, Primary, FindVar, StoreString, CheckInt
.import NumToText, PrintAcc, ParseDigits, DigitsAtTxt
.import StPrint, StInput, StLet, StDim, StRead, StData, StRestore, StPoke
.import StCall, StWait, StRandomize, StCls, StPlot, StLine, StCircle
.import StLocate, StBeep, StLoad, StFor, StNext
.import blink_count
.export Error, ErrorX, SyntaxError, FindLine, ExpectByte, ExpectComma
.export PrintText, ReadLine, SkipToEnd, StatementEnd, CheckBreak, AdvanceTxt
.export Ready, ClearAll, ValidateProgram, NewProgram, KeywordText
.export LineNumber, GotoLnum, IntArg, CommaInt, AllocTemp, Resume

.segment "BASIC1"

; The byte reader copied to the zero page: inc txtptr / lda (txtptr) / rts.
ChrgetCode:
        inc txtptr
        bne @same
        inc txtptr + 1
@same:  lda $FFFF
        rts
ChrgetEnd:

InstallChrget:
        ldx #ChrgetEnd - ChrgetCode - 1
@copy:  lda ChrgetCode,x
        sta CHRGET,x
        dex
        bpl @copy
        lda #1
        sta basic_mode
        lda #0
        sta inverse
        rts

BasicCold:
        jsr InstallChrget
        lda #0
        sta LASTBUF
        lda #$A5
        sta seed
        sta seed + 1
        jsr ClearScreen
        lda #$FF
        sta inverse
        jsr PrintInline
        .byte "       LURAK BASIC 1.0        ", CH_CR, 0
        lda #0
        sta inverse
        jsr NewProgram
        jsr PrintInline
        .byte CH_CR, "A free BASIC. MON: the monitor.", CH_CR, 0
        jsr PrintFree
        jmp Ready

; From the monitor's B: the program stays when it is whole.
BasicWarm:
        ldx #$FF
        txs
        jsr InstallChrget
        jsr FreshLine
        jsr ValidateProgram
        bcc @whole
        jsr NewProgram
        ldx #ERR_BADPROG
        jmp ErrorX
@whole: jsr ClearAll
        jmp Ready

; A tape error came while BASIC loaded: a half-loaded program is dropped.
BasicTapeError:
        ldx #$FF
        txs
        lda tape_loading
        beq @kept
        lda #0
        sta tape_loading
        jsr NewProgram
@kept:  lda #0
        sta curline + 1
        jmp Ready

PrintFree:
        jsr FreeBytes
        jsr PrintAcc
        jsr PrintInline
        .byte " bytes free.", CH_CR, 0
        rts

; acc := the bytes free for program, arrays and strings.
.export FreeBytes
FreeBytes:
        lda #<PROG_TOP
        sec
        sbc arrtop
        sta acc
        lda #>PROG_TOP
        sbc arrtop + 1
        sta acc + 1
        lda #<HEAP_END
        sec
        sbc heaptop
        tax
        lda #>HEAP_END
        sbc heaptop + 1
        tay
        txa
        clc
        adc acc
        sta acc
        tya
        adc acc + 1
        sta acc + 1
        rts

NewProgram:
        lda #0
        sta PROG
        lda #<PROG
        sta pgend
        lda #>PROG
        sta pgend + 1
        ; falls into ClearAll

; Forgets every variable, array and string, the FOR/GOSUB stack, READ's
; place and CONT.
ClearAll:
        lda pgend
        clc
        adc #1
        sta arrtop
        lda pgend + 1
        adc #0
        sta arrtop + 1
        lda #<HEAP
        sta heaptop
        lda #>HEAP
        sta heaptop + 1
        lda #0
        sta csp
        sta dataptr + 1
        sta contline + 1
        lda #<PROG
        sta dline
        lda #>PROG
        sta dline + 1
        ; the variable tables to zero
        lda #0
        tax
@zero:
.repeat (VARS_END - INTVARS + 255) / 256, page
        sta INTVARS + page * 256,x
.endrepeat
        inx
        bne @zero
        rts

; --- The prompt ---------------------------------------------------------------

Ready:
        ldx #$FF
        txs
        jsr FreshLine
        jsr PrintInline
        .byte "READY", CH_CR, 0
MainLoop:
        ldx #$FF
        txs
        lda #0
        sta inmode
        sta curline + 1
        sta inverse
        jsr ReadLine
        ldx #0
@skip:  lda INBUF,x
        beq MainLoop
        cmp #' '
        bne @some
        inx
        bne @skip
@some:  cmp #'0'
        bcc @direct
        cmp #'9' + 1
        bcs @direct
        ; a program line: its number first
        lda #<INBUF
        sta src
        lda #>INBUF
        sta src + 1
        txa
        tay
        jsr ParseDigits
        lda acc + 1
        bpl @numok
        jmp SyntaxError
@numok: tya
        tax
        jsr Crunch
        jsr EnterLine
        jmp MainLoop
@direct:
        jsr Crunch
        lda #<(CRBUF + 2)
        sta txtptr
        lda #>(CRBUF + 2)
        sta txtptr + 1
        jmp ExecStatement

; --- The line editor -----------------------------------------------------------

; Reads a line into INBUF (zero-terminated). Backspace deletes, the up
; arrow brings back the line typed before, the down arrow clears the line;
; Control+C breaks a running program (and INPUT) or drops the line.
ReadLine:
        ldx #0
@key:   stx cnt
        jsr WaitKey
        ldx cnt
        cmp #CH_CR
        beq @done
        cmp #CH_BS
        beq @back
        cmp #CH_UP
        beq @up
        cmp #CH_DOWN
        beq @down
        cmp #3
        beq @ctrlc
        cmp #$20
        bcc @key
        cmp #$7F
        bcs @key
        jsr @put
        jmp @key
@back:  txa
        beq @key
        jsr RubOut
        jmp @key
@up:    jsr @erase
@again: lda LASTBUF,x
        beq @key
        jsr @put
        bcc @again
        bcs @key
@down:  jsr @erase
        jmp @key
@erase: txa
        beq @erased
        jsr RubOut
        jmp @erase
@erased:
        rts
; one character in at the end, C set when the line is full
@put:   cpx #INBUF_SIZE
        bcs @full
        sta INBUF,x
        inx
        jsr PutChar
        clc
@full:  rts
@ctrlc: lda curline + 1
        ora inmode
        beq @drop
        lda #0
        sta inmode
        jmp Break
@drop:  ldx #0
@done:  lda #0
        sta INBUF,x
        txa
        beq @nl
@keep:  lda INBUF,x
        sta LASTBUF,x
        dex
        bpl @keep
        ldx cnt
        lda cur_col             ; a full row has already moved on
        beq @same
@nl:    jmp NewLine
@same:  rts

; Takes the last character (X of them) off the line and the screen.
RubOut: dex
        stx cnt
        lda cur_col
        beq @up
        lda #CH_BS
        jsr PutChar
        ldx cnt
        rts
@up:    ldy cur_row
        beq @done
        dey
        ldx #31
        jsr SetPos
        lda #' '
        jsr DrawChar
@done:  ldx cnt
        rts

; Waits for a key; the time it took stirs the random seed.
WaitKey:
        jsr GetKey
        pha
        lda blink_count
        eor seed
        sta seed
        inc seed + 1
        pla
        rts

; --- The tokeniser ------------------------------------------------------------------

; INBUF from X on into CRBUF + 3 on, ended by a zero; tok := body length.
Crunch:
        ldy #0
@next:  sty tok
@loop:  ldy tok
        lda INBUF,x
        bne :+
        jmp @end
:
        cmp #' '
        bne @notspace
        inx
        bne @loop
@notspace:
        cmp #'"'
        bne @notstr
@str:   sta CRBUF + 3,y
        iny
        inx
        lda INBUF,x
        beq @strend
        cmp #'"'
        bne @str
        sta CRBUF + 3,y
        iny
        inx
@strend:
        jmp @next
@notstr:
        ; the keywords in token order, at letters only
        stx flag
        jsr Upper
        cmp #'A'
        bcc @nokw
        cmp #'Z' + 1
        bcs @nokw
        lda #<KeywordTable
        sta tmp
        lda #>KeywordTable
        sta tmp + 1
        lda #$80
        sta tmp2
@kw:    ldx flag
        ldy #0
        lda (tmp),y
        beq @nokw
@ch:    lda (tmp),y
        and #$7F
        sta tmp2 + 1
        lda INBUF,x
        jsr Upper
        cmp tmp2 + 1
        bne @skipkw
        lda (tmp),y
        bmi @match
        iny
        inx
        bne @ch
@skipkw:
        lda (tmp),y
        bmi @endkw
        iny
        bne @skipkw
@endkw: iny
        tya
        clc
        adc tmp
        sta tmp
        bcc @nocarry
        inc tmp + 1
@nocarry:
        inc tmp2
        jmp @kw
@nokw:  ldx flag
        ldy tok
        lda INBUF,x
        jsr Upper
        sta CRBUF + 3,y
        iny
        inx
        jmp @next
@match: inx
        ldy tok
        lda tmp2
        sta CRBUF + 3,y
        iny
        cmp #TK_REM
        beq @raw
        cmp #TK_DATA
        beq :+
        jmp @next
:
        ; DATA: as typed up to a colon outside quotes
        lda #0
        sta flag
@data:  lda INBUF,x
        beq @end
        cmp #'"'
        bne @dq
        lda flag
        eor #1
        sta flag
        lda #'"'
        bne @dput
@dq:    cmp #':'
        bne @dput
        lda flag
        beq @dcolon
        lda #':'
@dput:  sta CRBUF + 3,y
        iny
        inx
        bne @data
@dcolon:
        jmp @next
@raw:   lda INBUF,x
        beq @end
        sta CRBUF + 3,y
        iny
        inx
        bne @raw
@end:   lda #0
        sta CRBUF + 3,y
        sty tok
        rts

Upper:  cmp #'a'
        bcc @done
        cmp #'z' + 1
        bcs @done
        and #$DF
@done:  rts

KeywordTable:
        keyword_table

; --- The program store ---------------------------------------------------------

; lp := the line numbered lnum (C set), or the first line above it (C clear).
FindLine:
        lda #<PROG
        sta lp
        lda #>PROG
        sta lp + 1
FindFrom:
        ldy #0
@loop:  lda (lp),y
        beq @no
        ldy #2
        lda (lp),y
        cmp lnum + 1
        bcc @next
        bne @no
        dey
        lda (lp),y
        cmp lnum
        bcc @next
        beq @yes
@no:    clc
        rts
@yes:   sec
        rts
@next:  ldy #0
        lda (lp),y
        clc
        adc lp
        sta lp
        bcc @loop
        inc lp + 1
        bne @loop

; Stores the line in CRBUF as number acc (tok bytes of body): a body
; replaces or adds the line, an empty one deletes it.
EnterLine:
        lda acc
        sta lnum
        sta CRBUF + 1
        lda acc + 1
        sta lnum + 1
        sta CRBUF + 2
        lda tok
        clc
        adc #4
        sta CRBUF
        jsr FindLine
        lda #0
        sta cnt + 1
        bcc @room
        ldy #0
        lda (lp),y
        sta cnt + 1             ; the old line's length
@room:  lda tok
        beq @delete
        ; room: pgend + new - old must stay below PROG_TOP - 1
        lda pgend
        clc
        adc CRBUF
        sta tmp
        lda pgend + 1
        adc #0
        sta tmp + 1
        lda tmp
        sec
        sbc cnt + 1
        sta tmp
        lda tmp + 1
        sbc #0
        cmp #>(PROG_TOP - $100)
        bcc @fits
        ldx #ERR_MEMORY
        jmp ErrorX
@fits:  lda cnt + 1
        beq @insert
        jsr DeleteAt
@insert:
        ; move lp..pgend up by the new length
        lda pgend
        sec
        sbc lp
        sta cnt
        lda pgend + 1
        sbc lp + 1
        sta cnt + 1
        inc cnt                 ; the end byte too
        bne @c1
        inc cnt + 1
@c1:    lda lp
        sta src
        lda lp + 1
        sta src + 1
        lda lp
        clc
        adc CRBUF
        sta dst
        lda lp + 1
        adc #0
        sta dst + 1
        jsr MoveUp
        lda pgend
        clc
        adc CRBUF
        sta pgend
        bcc @c2
        inc pgend + 1
@c2:    ldy #0
@copy:  lda CRBUF,y
        sta (lp),y
        iny
        cpy CRBUF
        bne @copy
        jmp ClearAll
@delete:
        lda cnt + 1
        beq @gone
        jsr DeleteAt
@gone:  jmp ClearAll

; Removes the line at lp (cnt + 1 bytes long).
DeleteAt:
        lda lp
        clc
        adc cnt + 1
        sta src
        lda lp + 1
        adc #0
        sta src + 1
        lda lp
        sta dst
        lda lp + 1
        sta dst + 1
        ; count := pgend - src + 1
        lda pgend
        sec
        sbc src
        sta cnt
        lda pgend + 1
        sbc src + 1
        tax
        lda cnt
        clc
        adc #1
        sta cnt
        bcc @hi
        inx
@hi:    stx tmp3
        ; forward copy of cnt (low), tmp3 (high) bytes
        ldy #0
@loop:  lda cnt
        ora tmp3
        beq @done
        lda (src),y
        sta (dst),y
        inc src
        bne @s
        inc src + 1
@s:     inc dst
        bne @d
        inc dst + 1
@d:     lda cnt
        bne @dec
        dec tmp3
@dec:   dec cnt
        jmp @loop
@done:  lda pgend
        sec
        sbc cnt + 1
        sta pgend
        bcs @ok
        dec pgend + 1
@ok:    rts

; Copies cnt bytes from src to dst > src, from the top down.
MoveUp:
        lda cnt
        ora cnt + 1
        beq @done
        ; src, dst := their last bytes
        lda src
        clc
        adc cnt
        sta src
        lda src + 1
        adc cnt + 1
        sta src + 1
        lda dst
        clc
        adc cnt
        sta dst
        lda dst + 1
        adc cnt + 1
        sta dst + 1
        ldy #0
@loop:  lda src
        bne @s
        dec src + 1
@s:     dec src
        lda dst
        bne @d
        dec dst + 1
@d:     dec dst
        lda (src),y
        sta (dst),y
        lda cnt
        bne @c
        dec cnt + 1
@c:     dec cnt
        lda cnt
        ora cnt + 1
        bne @loop
@done:  rts

; Checks the program from PROG: line lengths, terminators, token bytes and
; ascending numbers. C clear and pgend set when it is whole.
ValidateProgram:
        lda #<PROG
        sta lp
        lda #>PROG
        sta lp + 1
        lda #0
        sta flag
@line:  ldy #0
        lda (lp),y
        beq @end
        cmp #4
        bcc @bad
        sta cnt
        ; the line must end below PROG_TOP - $100
        clc
        adc lp
        lda lp + 1
        adc #0
        cmp #>(PROG_TOP - $100)
        bcs @bad
        ldy #1
        lda (lp),y
        sta tmp
        iny
        lda (lp),y
        bmi @bad
        sta tmp + 1
        lda flag
        beq @first
        lda lnum
        cmp tmp
        lda lnum + 1
        sbc tmp + 1
        bcs @bad
@first: lda #1
        sta flag
        lda tmp
        sta lnum
        lda tmp + 1
        sta lnum + 1
        ldy #3
@body:  iny
        cpy cnt
        beq @term
        dey
        lda (lp),y
        beq @bad
        cmp #TK_LAST_FN + 1
        bcs @bad
        iny
        bne @body
@term:  dey
        lda (lp),y
        bne @bad
        lda cnt
        clc
        adc lp
        sta lp
        bcc @line
        inc lp + 1
        bne @line
@end:   lda lp
        sta pgend
        lda lp + 1
        sta pgend + 1
        clc
        rts
@bad:   sec
        rts

; --- The statement loop --------------------------------------------------------------

StatementTable:
        .addr StEnd - 1, StFor - 1, StNext - 1, StData - 1, StInput - 1, StDim - 1
        .addr StRead - 1, StLetTok - 1, StGoto - 1, StRun - 1, StIf - 1, StRestore - 1
        .addr StGosub - 1, StReturn - 1, StRem - 1, StStop - 1, StOn - 1, StWait - 1
        .addr StLoad - 1, StPrint - 1, StCont - 1, StList - 1, StNew - 1, StPoke - 1
        .addr StCall - 1, StRandomize - 1, StCls - 1, StPlot - 1, StLine - 1, StCircle - 1
        .addr StLocate - 1, StBeep - 1, StMon - 1

; After a statement: its end must follow.
ExecNext:
        jsr CHRGOT
        beq EndLine
        cmp #':'
        beq ExecStatement
        jmp SyntaxError
ExecStatement:
        lda #<TEMPS
        sta temptop
        lda #>TEMPS
        sta temptop + 1
        jsr CHRGET
ExecA:  beq EndLine
        cmp #':'
        beq ExecStatement
        cmp #$80
        bcc @plain
        cmp #TK_LAST_STMT + 1
        bcs @bad
        asl a
        tax
        lda #>(ExecNext - 1)
        pha
        lda #<(ExecNext - 1)
        pha
        lda StatementTable + 1,x
        pha
        lda StatementTable,x
        pha
        jmp CHRGET
@plain: cmp #'?'
        beq @print
        jsr StLet
        jmp ExecNext
@print: jsr CHRGET
        jsr StPrint
        jmp ExecNext
@bad:   jmp SyntaxError

EndLine:
        lda curline + 1
        bne @prog
        jmp Ready
@prog:  ldy #0
        lda (curline),y
        clc
        adc curline
        sta curline
        bcc RunLine
        inc curline + 1
; Runs the line at curline.
RunLine:
        ldx #$FF
        txs
        ldy #0
        lda (curline),y
        beq ProgramEnd
        jsr CheckBreak
        lda curline
        clc
        adc #2
        sta txtptr
        lda curline + 1
        adc #0
        sta txtptr + 1
        jmp ExecStatement
ProgramEnd:
        jmp Ready

; Control and C held together: BREAK IN the line about to run.
CheckBreak:
        lda $87FD
        and #$20
        bne @no
        lda $877F
        and #$20
        beq Break
@no:    rts
Break:
        jsr KeyFlush
        lda curline
        sta contline
        lda curline + 1
        sta contline + 1
        lda #0
        sta contptr + 1
        jsr FreshLine
        jsr PrintInline
        .byte "BREAK", 0
        jmp InLine

; --- Errors --------------------------------------------------------------------------

SyntaxError:
        ldx #ERR_SYNTAX
ErrorX:
Error:  txa
        pha
        jsr FreshLine
        pla
        tax
        lda ErrorLo,x
        ldy ErrorHi,x
        cpx #ERR_UNDEF
        php
        jsr PrintString
        plp
        bne @msg
        jsr PrintSpace
        lda lnum
        sta acc
        lda lnum + 1
        sta acc + 1
        jsr PrintAcc
@msg:   lda #0
        sta contline + 1
        jsr Beep
        jsr KeyFlush
InLine: lda curline + 1
        beq @direct
        jsr PrintInline
        .byte " IN ", 0
        ldy #1
        lda (curline),y
        sta acc
        iny
        lda (curline),y
        sta acc + 1
        jsr PrintAcc
@direct:
        jsr NewLine
        jmp Ready

ErrorLo:
        .lobytes E0, E1, E2, E3, E4, E5, E6, E7, E8, E9, E10, E11, E12, E13, E14
ErrorHi:
        .hibytes E0, E1, E2, E3, E4, E5, E6, E7, E8, E9, E10, E11, E12, E13, E14
E0:     .byte "SYNTAX ERROR", 0
E1:     .byte "DIVISION BY ZERO", 0
E2:     .byte "OUT OF MEMORY", 0
E3:     .byte "RETURN WITHOUT GOSUB", 0
E4:     .byte "NEXT WITHOUT FOR", 0
E5:     .byte "BAD SUBSCRIPT", 0
E6:     .byte "OVERFLOW", 0
E7:     .byte "UNDEFINED LINE", 0
E8:     .byte "TYPE MISMATCH", 0
E9:     .byte "OUT OF DATA", 0
E10:    .byte "ILLEGAL QUANTITY", 0
E11:    .byte "STRING TOO LONG", 0
E12:    .byte "CAN'T CONTINUE", 0
E13:    .byte "REDIMENSIONED ARRAY", 0
E14:    .byte "BAD PROGRAM", 0

; --- Small helpers ----------------------------------------------------------------------

; Prints slen bytes from sptr.
PrintText:
        ldy #0
@loop:  cpy slen
        beq @done
        lda (sptr),y
        jsr PutChar
        iny
        bne @loop
@done:  rts

; txtptr += Y, then the byte there.
AdvanceTxt:
        tya
        clc
        adc txtptr
        sta txtptr
        bcc @same
        inc txtptr + 1
@same:  jmp CHRGOT

; A decimal line number at txtptr into lnum (and acc).
LineNumber:
        jsr CHRGOT
        cmp #'0'
        bcc @bad
        cmp #'9' + 1
        bcs @bad
        jsr DigitsAtTxt
        lda acc + 1
        bmi @bad
        sta lnum + 1
        lda acc
        sta lnum
        jmp AdvanceTxt
@bad:   jmp SyntaxError

; The byte at txtptr must be A; steps past it.
ExpectByte:
        sta tmp3
        jsr CHRGOT
        cmp tmp3
        bne @bad
        jmp CHRGET
@bad:   jmp SyntaxError

ExpectComma:
        lda #','
        bne ExpectByte

; An integer expression into acc.
IntArg = EvalInt

; A comma and an integer expression.
CommaInt:
        jsr ExpectComma
        jmp EvalInt

; The statement must end here.
StatementEnd:
        jsr CHRGOT
        beq @ok
        cmp #':'
        bne @bad
@ok:    rts
@bad:   jmp SyntaxError

; txtptr to the end of the line.
SkipToEnd:
        ldy #0
@loop:  lda (txtptr),y
        beq @done
        iny
        bne @loop
@done:  jmp AdvanceTxt

; dst := A bytes of temporary string space.
AllocTemp:
        ldx temptop
        stx dst
        ldx temptop + 1
        stx dst + 1
        clc
        adc temptop
        sta temptop
        bcc @same
        inc temptop + 1
@same:  lda #<TEMPS_END           ; the space must end at TEMPS_END at most
        cmp temptop
        lda #>TEMPS_END
        sbc temptop + 1
        bcs @ok
        ldx #ERR_MEMORY
        jmp ErrorX
@ok:    rts

; The text of token A into sptr/slen.
KeywordText:
        sec
        sbc #$80
        tax
        lda #<KeywordTable
        sta sptr
        lda #>KeywordTable
        sta sptr + 1
        ldy #0
@find:  txa
        beq @here
@skip:  lda (sptr),y
        iny
        asl a
        bcc @skip
        dex
        bne @skip
        tya
        clc
        adc sptr
        sta sptr
        bcc @here
        inc sptr + 1
@here:  ldy #0
@len:   lda (sptr),y
        iny
        asl a
        bcc @len
        sty slen
        rts

; --- Statements of the program flow ---------------------------------------------------

StEnd:  jsr StatementEnd
        jmp Ready

StStop: jsr StatementEnd
        lda txtptr
        sta contptr
        lda txtptr + 1
        sta contptr + 1
        lda curline
        sta contline
        lda curline + 1
        sta contline + 1
        jsr FreshLine
        jsr PrintInline
        .byte "BREAK", 0
        jmp InLine

StCont: jsr StatementEnd
        lda contline + 1
        bne @go
        ldx #ERR_CONT
        jmp ErrorX
@go:    sta curline + 1
        lda contline
        sta curline
        lda #0
        sta contline + 1
        ldx #$FF
        txs
        lda contptr + 1
        bne @inside
        jmp RunLine
@inside:
        sta txtptr + 1
        lda contptr
        sta txtptr
        jmp ExecNext

StNew:  jsr StatementEnd
        jsr NewProgram
        jmp Ready

StRun:  beq @start
        cmp #':'
        beq @start
        jsr LineNumber
        jsr StatementEnd
        jsr ClearAll
        jmp GotoLnum
@start: jsr ClearAll
        lda #<PROG
        sta curline
        lda #>PROG
        sta curline + 1
        jmp RunLine

StGoto: jsr LineNumber
; Goes on at line lnum.
GotoLnum:
        ; search from the running line when the target lies after it
        lda curline + 1
        beq @top
        ldy #1
        lda (curline),y
        cmp lnum
        iny
        lda (curline),y
        sbc lnum + 1
        bcs @top
        lda curline
        sta lp
        lda curline + 1
        sta lp + 1
        jsr FindFrom
        jmp @found
@top:   jsr FindLine
@found: bcs @go
        ldx #ERR_UNDEF
        jmp ErrorX
@go:    lda lp
        sta curline
        lda lp + 1
        sta curline + 1
        jmp RunLine

StGosub:
        jsr LineNumber
PushGosub:
        ldx csp
        cpx #CSTACK_SIZE - 5
        bcc @room
        ldx #ERR_MEMORY
        jmp ErrorX
@room:  lda txtptr
        sta CSTACK,x
        lda txtptr + 1
        sta CSTACK + 1,x
        lda curline
        sta CSTACK + 2,x
        lda curline + 1
        sta CSTACK + 3,x
        lda #1
        sta CSTACK + 4,x
        txa
        clc
        adc #5
        sta csp
        jmp GotoLnum

StReturn:
        ldx csp
@pop:   beq @none
        lda CSTACK - 1,x
        cmp #1
        beq @found
        txa                     ; a FOR frame: 11 bytes
        sec
        sbc #11
        tax
        jmp @pop
@found: jsr Resume
        txa
        sec
        sbc #5
        sta csp
        rts
@none:  ldx #ERR_RETURN
        jmp ErrorX

; Back to the text position and line of the FOR or GOSUB frame whose top
; is at X: both keep them just under their mark.
Resume: lda CSTACK - 5,x
        sta txtptr
        lda CSTACK - 4,x
        sta txtptr + 1
        lda CSTACK - 3,x
        sta curline
        lda CSTACK - 2,x
        sta curline + 1
        rts

StIf:   jsr EvalInt
        lda acc
        ora acc + 1
        bne @true
        jmp SkipToEnd
@true:  jsr CHRGOT
        cmp #TK_THEN
        beq @then
        cmp #TK_GOTO
        bne @bad
@exec:  pla
        pla
        jsr CHRGOT
        jmp ExecA
@then:  jsr CHRGET
        cmp #'0'
        bcc @exec
        cmp #'9' + 1
        bcs @exec
        jsr LineNumber
        jmp GotoLnum
@bad:   jmp SyntaxError

StOn:   jsr EvalInt
        jsr CHRGOT
        cmp #TK_GOTO
        beq @kind
        cmp #TK_GOSUB
        bne @bad
@kind:  sta tok
        ; the wanted position (1 up) in tmp2, lines counted in flag
        lda acc
        sta tmp2
        lda acc + 1
        sta tmp2 + 1
        lda #0
        sta flag
        sta arg + 1             ; 1 once the target is known
@item:  jsr CHRGET
        jsr LineNumber
        inc flag
        lda tmp2 + 1
        bne @other
        lda flag
        cmp tmp2
        bne @other
        lda lnum
        sta arg
        lda lnum + 1
        sta sign
        lda #1
        sta arg + 1
@other: jsr CHRGOT
        cmp #','
        beq @item
        jsr StatementEnd
        lda arg + 1
        beq @none
        lda arg
        sta lnum
        lda sign
        sta lnum + 1
        lda tok
        cmp #TK_GOSUB
        beq @gosub
        jmp GotoLnum
@gosub: jmp PushGosub
@none:  rts
@bad:   jmp SyntaxError

StRem:  jmp SkipToEnd

StLetTok:
        jmp StLet

StMon:  lda #0
        sta basic_mode
        jsr ClearScreen
        jmp MonitorCold

; LIST [from][-[to]]
StList: lda #0
        sta tmp2
        sta tmp2 + 1
        lda #$FF
        sta arg
        lda #$7F
        sta arg + 1
        jsr CHRGOT
        cmp #'-'
        beq @dash
        cmp #'0'
        bcc @go
        cmp #'9' + 1
        bcs @go
        jsr LineNumber
        lda lnum
        sta tmp2
        sta arg
        lda lnum + 1
        sta tmp2 + 1
        sta arg + 1
        jsr CHRGOT
        cmp #'-'
        bne @go
        lda #$FF
        sta arg
        lda #$7F
        sta arg + 1
@dash:  jsr CHRGET
        cmp #'0'
        bcc @go
        cmp #'9' + 1
        bcs @go
        jsr LineNumber
        lda lnum
        sta arg
        lda lnum + 1
        sta arg + 1
@go:    jsr StatementEnd
        lda tmp2
        sta lnum
        lda tmp2 + 1
        sta lnum + 1
        jsr FindLine
@line:  ldy #0
        lda (lp),y
        beq @done
        ; past the end of the range?
        ldy #1
        lda arg
        cmp (lp),y
        iny
        lda arg + 1
        sbc (lp),y
        bcc @done
        jsr ListLine
        lda KEY_SHIFT_ROW       ; Space stops the listing, as in the monitor
        and #$10
        beq @done
        lda $87FD               ; and so do Control and C
        and #$20
        bne @on
        lda $877F
        and #$20
        beq @done
@on:    ldy #0
        lda (lp),y
        clc
        adc lp
        sta lp
        bcc @line
        inc lp + 1
        bne @line
@done:  rts

; Prints the line at lp as text.
ListLine:
        jsr FreshLine
        ldy #1
        lda (lp),y
        sta acc
        iny
        lda (lp),y
        sta acc + 1
        jsr PrintAcc
        jsr PrintSpace
        lda #0
        sta flag                ; the last character printed of the body
        lda #3
        sta tok                 ; index of the byte
@byte:  ldy tok
        lda (lp),y
        beq @end
        bmi @token
        sta flag
        jsr PutChar
        inc tok
        bne @byte
@token: pha
        ; a space before unless behind a letter, digit, $, " or )
        lda flag
        jsr SpaceBefore
        bcc @nospace
        jsr PrintSpace
@nospace:
        pla
        pha
        jsr KeywordText
        ldy #0
@kwch:  lda (sptr),y
        and #$7F
        jsr PutChar
        iny
        cpy slen
        bne @kwch
        dey
        lda (sptr),y
        and #$7F
        sta flag
        pla
        inc tok
        cmp #TK_REM
        beq @byte
        cmp #TK_DATA
        beq @byte
        ldy tok
        lda (lp),y
        beq @end
        ldx #5
@nsp:   cmp NoSpaceAfter,x
        beq @byte
        dex
        bpl @nsp
        lda #' '
        sta flag
        jsr PutChar
        jmp @byte
@end:   jmp NewLine

NoSpaceAfter:
        .byte "():,;", 0

; C set when the character A asks for a space before a keyword.
SpaceBefore:
        cmp #'$'
        beq @yes
        cmp #'"'
        beq @yes
        cmp #')'
        beq @yes
        cmp #'0'
        bcc @no
        cmp #'9' + 1
        bcc @yes
        and #$DF
        cmp #'A'
        bcc @no
        cmp #'Z' + 1
        bcs @no
@yes:   sec
        rts
@no:    clc
        rts
