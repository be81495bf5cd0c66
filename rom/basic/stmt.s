; SPDX-License-Identifier: MIT
; BASIC's statements for values, data, loops and the machine.
.include "lurak.inc"
.include "basic/basic.inc"

.import Eval, EvalInt, EvalStr, FindVar, FindName, StoreString, CheckInt
.import PrintAcc, ParseSigned, StrLiteral, ArrayIndex, MakeArray, NumToText
.import TypeMismatch, Quantity, SkipSpaces, Random
.import ErrorX, SyntaxError, ExpectByte, ExpectComma, CommaInt, AdvanceTxt
.import PrintText, ReadLine, StatementEnd, CheckBreak, FindLine, LineNumber
.import ValidateProgram, NewProgram, ClearAll, Ready, Resume
.export StPrint, StInput, StLet, StDim, StRead, StData, StRestore, StPoke
.export StCall, StWait, StRandomize, StCls, StLocate, StLoad, StFor, StNext

.segment "BASIC2"

; PRINT [item] [; | , | TAB(n)] ...
StPrint:
@item:  beq @newline
        cmp #':'
        beq @newline
        cmp #';'
        beq @semi
        cmp #','
        beq @comma
        cmp #TK_TAB
        beq @tab
        jsr Eval
        bit vtype
        bmi @str
        jsr PrintAcc
        jmp @next
@str:   jsr PrintText
@next:  lda #<TEMPS
        sta temptop
        lda #>TEMPS
        sta temptop + 1
        jsr CHRGOT
        jmp @item
@semi:  jsr CHRGET
        jmp @after
@comma: jsr PrintSpace
        lda cur_col
        and #7
        bne @comma
        jsr CHRGET
@after: beq @done
        cmp #':'
        beq @done
        jmp @item
@tab:   jsr CHRGET
        lda #'('
        jsr ExpectByte
        jsr EvalInt
        lda #')'
        jsr ExpectByte
        lda acc + 1
        bne @tabbed
@space: lda cur_col
        cmp acc
        bcs @tabbed
        jsr PrintSpace
        lda cur_col
        bne @space
@tabbed:
        jsr CHRGOT
        jmp @after
@newline:
        jmp NewLine
@done:  rts

; [LET] name = expression
StLet:  jsr FindVar
        lda varptr
        pha
        lda varptr + 1
        pha
        lda vtype
        pha
        lda #'='
        jsr ExpectByte
        jsr Eval
        pla
        eor vtype
        bmi @mismatch
        pla
        sta varptr + 1
        pla
        sta varptr
        bit vtype
        bmi @str
        ldy #0
        lda acc
        sta (varptr),y
        iny
        lda acc + 1
        sta (varptr),y
        rts
@str:   jmp StoreString
@mismatch:
        jmp TypeMismatch

; DIM name(n) [, name(n)] ...
StDim:  jsr FindName
        cmp #'('
        bne @bad
        jsr ArrayIndex
        bcs @new
        ldx #ERR_REDIM
        jmp ErrorX
@new:   lda acc
        sta arg
        lda acc + 1
        sta arg + 1
        jsr MakeArray
        jsr CHRGOT
        cmp #','
        bne @done
        jsr CHRGET
        jmp StDim
@done:  rts
@bad:   jmp SyntaxError

; INPUT ["prompt";] name [, name] ...
StInput:
        cmp #'"'
        bne @noprompt
        jsr StrLiteral
        jsr PrintText
        jsr CHRGOT
        cmp #';'
        beq @sep
        cmp #','
        beq :+
        jmp @bad
:
@sep:   jsr CHRGET
@noprompt:
        lda txtptr
        sta gx2
        lda txtptr + 1
        sta gx2 + 1
@ask:   lda #'?'
        jsr PutChar
        jsr PrintSpace
@read:  jsr InputLine
        lda #0
        sta tok
@var:   jsr CHRGOT
        jsr FindVar
        lda #<INBUF
        sta src
        lda #>INBUF
        sta src + 1
        ldy tok
        bit vtype
        bmi @str
        jsr ParseSigned
        bcs @redo
        lda (src),y
        beq @int
        cmp #','
        bne @redo
@int:   sty tok
        ldy #0
        lda acc
        sta (varptr),y
        iny
        lda acc + 1
        sta (varptr),y
        jmp @more
@str:   jsr SkipSpaces
        jsr CHRGOT
        sta flag                ; a comma when more names follow
        tya
        clc
        adc #<INBUF
        sta sptr
        lda #>INBUF
        adc #0
        sta sptr + 1
        ldx #0
@sc:    lda (src),y
        beq @se
        cmp #','
        bne @sn
        lda flag
        cmp #','
        beq @se
@sn:    iny
        inx
        bne @sc
@se:    stx slen
        sty tok
        jsr StoreString
@more:  jsr CHRGOT
        cmp #','
        bne @done
        jsr CHRGET
        ldy tok
        lda INBUF,y
        beq @again
        cmp #','
        bne @redo
        iny
        sty tok
        jmp @var
@again: lda #'?'
        jsr PutChar
        jsr PutChar
        jsr PrintSpace
        jsr InputLine
        lda #0
        sta tok
        jmp @var
@done:  rts
@redo:  jsr PrintInline
        .byte "?REDO", CH_CR, 0
        lda gx2
        sta txtptr
        lda gx2 + 1
        sta txtptr + 1
        jmp @ask
@bad:   jmp SyntaxError

; A line for INPUT: Control+C breaks, also in direct mode.
InputLine:
        lda #$80
        sta inmode
        jsr ReadLine
        lda #0
        sta inmode
        rts

; READ name [, name] ...
StRead: jsr FindVar
        jsr NextDataItem
        lda dataptr
        sta src
        lda dataptr + 1
        sta src + 1
        ldy #0
        bit vtype
        bmi @str
        jsr ParseSigned
        bcc :+
        jmp @bad
:
        jsr ItemEnd
        bne @bad
        ldy #0
        lda acc
        sta (varptr),y
        iny
        lda acc + 1
        sta (varptr),y
        ldy tok
        jmp @adv
@str:   jsr SkipSpaces
        cmp #'"'
        bne @raw
        iny
        sty cnt
@q:     lda (src),y
        beq @qend
        cmp #'"'
        beq @qclose
        iny
        bne @q
@qclose:
        tya
        sec
        sbc cnt
        iny
        pha
        jsr SkipSpaces
        jsr ItemEnd
        bne @bad2
        pla
        jmp @set
@qend:  tya
        sec
        sbc cnt
        jmp @set
@raw:   sty cnt
@r:     jsr ItemEnd
        beq @rend
        iny
        bne @r
@rend:  tya
        sec
        sbc cnt
@set:   sta slen
        sty tok
        lda src
        clc
        adc cnt
        sta sptr
        lda src + 1
        adc #0
        sta sptr + 1
        jsr StoreString
        ldy tok
@adv:   tya
        clc
        adc dataptr
        sta dataptr
        bcc @c
        inc dataptr + 1
@c:     jsr CHRGOT
        cmp #','
        bne @done
        jsr CHRGET
        jmp StRead
@done:  rts
@bad2:  pla
@bad:   jmp SyntaxError

; Z set when (src),Y ends a DATA item (comma, colon, end); tok := Y.
ItemEnd:
        sty tok
        lda (src),y
        beq @yes
        cmp #','
        beq @yes
        cmp #':'
@yes:   rts

; dataptr := the start of the next DATA item.
NextDataItem:
        lda dataptr + 1
        beq @fromline
        ldy #0
        lda (dataptr),y
        cmp #','
        bne @rest
        inc dataptr
        bne @in
        inc dataptr + 1
@in:    rts
@rest:  lda dataptr
        sta tmp
        lda dataptr + 1
        sta tmp + 1
        jmp @scan
@fromline:
        ldy #0
        lda (dline),y
        beq @out
@body:  lda dline
        clc
        adc #3
        sta tmp
        lda dline + 1
        adc #0
        sta tmp + 1
@scan:  ldy #0
@byte:  lda (tmp),y
        beq @eol
        cmp #TK_DATA
        beq @found
        inc tmp
        bne @byte
        inc tmp + 1
        bne @byte
@eol:   lda (dline),y
        clc
        adc dline
        sta dline
        bcc @c
        inc dline + 1
@c:     lda (dline),y
        bne @body
@out:   ldx #ERR_DATA
        jmp ErrorX
@found: lda tmp
        clc
        adc #1
        sta dataptr
        lda tmp + 1
        adc #0
        sta dataptr + 1
        rts

; DATA when it runs: passed over up to a colon outside quotes.
StData: ldy #0
        ldx #0
@loop:  lda (txtptr),y
        beq @done
        cmp #'"'
        bne @colon
        txa
        eor #1
        tax
        bpl @next
@colon: cmp #':'
        bne @next
        cpx #0
        beq @done
@next:  iny
        bne @loop
@done:  jmp AdvanceTxt

; RESTORE [line]
StRestore:
        beq @top
        cmp #':'
        beq @top
        jsr LineNumber
        jsr FindLine
        bcs @found
        ldx #ERR_UNDEF
        jmp ErrorX
@found: lda lp
        sta dline
        lda lp + 1
        sta dline + 1
        jmp @done
@top:   lda #<PROG
        sta dline
        lda #>PROG
        sta dline + 1
@done:  lda #0
        sta dataptr + 1
        rts

; FOR name = from TO to [STEP step]. The stack frame, 11 bytes: variable,
; limit, step, text position, line, and 2 on top.
StFor:  jsr FindVar
        jsr CheckInt
        lda varptr
        pha
        lda varptr + 1
        pha
        lda #'='
        jsr ExpectByte
        jsr EvalInt
        pla
        sta varptr + 1
        pla
        sta varptr
        ldy #0
        lda acc
        sta (varptr),y
        iny
        lda acc + 1
        sta (varptr),y
        lda varptr
        pha
        lda varptr + 1
        pha
        lda #TK_TO
        jsr ExpectByte
        jsr EvalInt
        lda acc
        pha
        lda acc + 1
        pha
        lda #1
        sta arg
        lda #0
        sta arg + 1
        jsr CHRGOT
        cmp #TK_STEP
        bne @nostep
        jsr CHRGET
        jsr EvalInt
        lda acc
        sta arg
        lda acc + 1
        sta arg + 1
@nostep:
        jsr StatementEnd
        pla
        sta tmp + 1
        pla
        sta tmp
        pla
        sta varptr + 1
        pla
        sta varptr
        ; an open loop of the same variable ends here
        ldx csp
@scan:  beq @push
        lda CSTACK - 1,x
        cmp #2
        bne @push
        lda CSTACK - 11,x
        cmp varptr
        bne @down
        lda CSTACK - 10,x
        cmp varptr + 1
        bne @down
        txa
        sec
        sbc #11
        sta csp
        jmp @push
@down:  txa
        sec
        sbc #11
        tax
        jmp @scan
@push:  ldx csp
        cpx #CSTACK_SIZE - 11
        bcc @room
        ldx #ERR_MEMORY
        jmp ErrorX
@room:  lda varptr
        sta CSTACK,x
        lda varptr + 1
        sta CSTACK + 1,x
        lda tmp
        sta CSTACK + 2,x
        lda tmp + 1
        sta CSTACK + 3,x
        lda arg
        sta CSTACK + 4,x
        lda arg + 1
        sta CSTACK + 5,x
        lda txtptr
        sta CSTACK + 6,x
        lda txtptr + 1
        sta CSTACK + 7,x
        lda curline
        sta CSTACK + 8,x
        lda curline + 1
        sta CSTACK + 9,x
        lda #2
        sta CSTACK + 10,x
        txa
        clc
        adc #11
        sta csp
        rts

; NEXT [name [, name] ...]
StNext: beq @novar
        cmp #':'
        beq @novar
@named: jsr FindVar
        jsr CheckInt
        lda #1
        bne @flag
@novar: lda #0
@flag:  sta flag
@find:  ldx csp
        beq @none
        lda CSTACK - 1,x
        cmp #2
        bne @none
        lda flag
        beq @this
        lda CSTACK - 11,x
        cmp varptr
        bne @pop
        lda CSTACK - 10,x
        cmp varptr + 1
        beq @this
@pop:   txa
        sec
        sbc #11
        sta csp
        jmp @find
@none:  ldx #ERR_NEXT
        jmp ErrorX
@this:  lda CSTACK - 11,x
        sta tmp2
        lda CSTACK - 10,x
        sta tmp2 + 1
        ldy #0
        clc
        lda (tmp2),y
        adc CSTACK - 7,x
        sta (tmp2),y
        sta tmp
        iny
        lda (tmp2),y
        adc CSTACK - 6,x
        sta (tmp2),y
        sta tmp + 1
        bvs @end
        lda CSTACK - 6,x
        bmi @downward
        lda CSTACK - 9,x
        cmp tmp
        lda CSTACK - 8,x
        sbc tmp + 1
        bvc @v1
        eor #$80
@v1:    bmi @end
        jmp @loop
@downward:
        lda tmp
        cmp CSTACK - 9,x
        lda tmp + 1
        sbc CSTACK - 8,x
        bvc @v2
        eor #$80
@v2:    bmi @end
@loop:  jsr Resume
        jmp CheckBreak
@end:   txa
        sec
        sbc #11
        sta csp
        jsr CHRGOT
        cmp #','
        bne @done
        jsr CHRGET
        jmp @named
@done:  rts

; POKE address, byte
StPoke: jsr EvalInt
        lda acc
        pha
        lda acc + 1
        pha
        jsr CommaInt
        pla
        sta tmp + 1
        pla
        sta tmp
        ldy #0
        lda acc
        sta (tmp),y
        rts

; CALL address: the machine code there returns with RTS.
StCall: jsr EvalInt
        lda acc
        sta tmp
        lda acc + 1
        sta tmp + 1
        jsr @call
        jmp InstallAgain
@call:  jmp (tmp)
InstallAgain:
        ; the byte reader may have been overwritten; txtptr is kept
        lda txtptr
        pha
        lda txtptr + 1
        pha
        ldx #9
@copy:  lda ReaderCode,x
        sta CHRGET,x
        dex
        bpl @copy
        pla
        sta txtptr + 1
        pla
        sta txtptr
        rts
ReaderCode:
        .byte $E6, txtptr, $D0, $02, $E6, txtptr + 1, $AD, $00, $00, $60

; WAIT n: n fiftieths of a second (19845 cycles each).
StWait: jsr EvalInt
@loop:  lda acc + 1
        bmi @done
        ora acc
        beq @done
        jsr Fiftieth
        jsr CheckBreak
        lda acc
        bne @dec
        dec acc + 1
@dec:   dec acc
        jmp @loop
@done:  rts

; About 19845 cycles with the loop above around it.
Fiftieth:
        ldy #15
@outer: ldx #0
@inner: dex
        bne @inner
        dey
        bne @outer
        ldx #102
@rest:  dex
        bne @rest
        rts

; RANDOMIZE [seed]
StRandomize:
        beq @done
        cmp #':'
        beq @done
        jsr EvalInt
        lda acc
        sta seed
        lda acc + 1
        sta seed + 1
        ora seed
        bne @done
        inc seed
@done:  jsr Random
        rts

StCls:  jmp ClearScreen

; LOCATE row, column
StLocate:
        jsr EvalInt
        lda acc + 1
        bne @bad
        lda acc
        cmp #32
        bcs @bad
        pha
        jsr CommaInt
        lda acc + 1
        bne @bad
        lda acc
        cmp #32
        bcs @bad
        tax
        pla
        tay
        jmp SetPos
@bad:   jmp Quantity

; LOAD ["name"]: the next BASIC recording on the tape, or the one named.
StLoad: ldx #9
        lda #' '
@pad:   sta want_name,x
        dex
        bpl @pad
        lda #0
        sta want
        jsr CHRGOT
        beq @go
        cmp #':'
        beq @go
        jsr EvalStr
        lda slen
        beq @go
        cmp #11
        bcs @long
        sta want
        ldy #0
@name:  lda (sptr),y
        sta want_name,y
        iny
        cpy slen
        bne @name
@go:    jsr StatementEnd
        jsr BasicLoadTape
        bcs @badprog
        ; the data is in memory from PROG on: it must be one whole program
        jsr ValidateProgram
        bcs @badprog
        lda pgend
        sec
        sbc #<(PROG - 1)
        tax
        lda pgend + 1
        sbc #>(PROG - 1)
        cmp hdr_len + 1
        bne @badprog
        cpx hdr_len
        bne @badprog
        jsr ClearAll
        jmp Ready
@badprog:
        jsr NewProgram
        ldx #ERR_BADPROG
        jmp ErrorX
@long:  jmp Quantity
