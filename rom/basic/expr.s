; SPDX-License-Identifier: MIT
; BASIC's expressions: integers and strings, variables and arrays, the
; string heap and the functions.
.include "lurak.inc"
.include "basic/basic.inc"

.import ErrorX, SyntaxError, ExpectByte, ExpectComma, AdvanceTxt, AllocTemp
.import FreeBytes, PixelAddress, Inkey
.export Eval, EvalInt, EvalStr, Primary, FindVar, FindName, StoreString
.export CheckInt, NumToText, PrintAcc, ParseDigits, ParseSigned, StrLiteral
.export Overflow, NegAcc, Divide, FindArray, MakeArray, Quantity, TypeMismatch
.export Random, CopyBytes, UDivide, UMultiply, ArrayIndex, DigitsAtTxt

.segment "BASIC1"

TypeMismatch:
        ldx #ERR_TYPE
        jmp ErrorX
Overflow:
        ldx #ERR_OVERFLOW
        jmp ErrorX
Quantity:
        ldx #ERR_QUANTITY
        jmp ErrorX

CheckInt:
        bit vtype
        bmi TypeMismatch
        rts
CheckStr:
        bit vtype
        bpl TypeMismatch
        rts

EvalInt:
        jsr Eval
        jmp CheckInt
EvalStr:
        jsr Eval
        jmp CheckStr

; OR, the loosest. Deep nesting must leave the processor's stack room.
Eval:   tsx
        cpx #$40
        bcs @room
        ldx #ERR_MEMORY
        jmp ErrorX
@room:  jsr EvalAnd
@loop:  jsr CHRGOT
        cmp #TK_OR
        bne @done
        jsr CheckInt
        lda acc + 1
        pha
        lda acc
        pha
        jsr CHRGET
        jsr EvalAnd
        jsr CheckInt
        pla
        ora acc
        sta acc
        pla
        ora acc + 1
        sta acc + 1
        jmp @loop
@done:  rts

EvalAnd:
        jsr EvalNot
@loop:  jsr CHRGOT
        cmp #TK_AND
        bne @done
        jsr CheckInt
        lda acc + 1
        pha
        lda acc
        pha
        jsr CHRGET
        jsr EvalNot
        jsr CheckInt
        pla
        and acc
        sta acc
        pla
        and acc + 1
        sta acc + 1
        jmp @loop
@done:  rts

EvalNot:
        jsr CHRGOT
        cmp #TK_NOT
        bne EvalCmp
        jsr CHRGET
        jsr EvalNot
        jsr CheckInt
        lda acc
        eor #$FF
        sta acc
        lda acc + 1
        eor #$FF
        sta acc + 1
        rts

; Comparisons: -1 true, 0 false. The relation as bits: 1 less, 2 equal,
; 4 greater.
EvalCmp:
        jsr EvalAdd
@loop:  jsr CHRGOT
        ldx #0
@rel:   cmp #'<'
        bne @r2
        txa
        ora #1
        bne @nx
@r2:    cmp #'='
        bne @r3
        txa
        ora #2
        bne @nx
@r3:    cmp #'>'
        bne @got
        txa
        ora #4
@nx:    tax
        jsr CHRGET
        jmp @rel
@got:   txa
        bne @some
        rts
@some:  pha
        bit vtype
        bmi @str
        lda acc + 1
        pha
        lda acc
        pha
        jsr EvalAdd
        jsr CheckInt
        pla
        sta tmp
        pla
        sta tmp + 1
        lda tmp
        cmp acc
        lda tmp + 1
        sbc acc + 1
        bvc @nv
        eor #$80
@nv:    bmi @less
        lda tmp
        cmp acc
        bne @greater
        lda tmp + 1
        cmp acc + 1
        bne @greater
@equal: lda #2
        bne @res
@less:  lda #1
        bne @res
@greater:
        lda #4
@res:   sta tmp
        pla
        and tmp
        beq @false
        lda #$FF
@false: sta acc
        sta acc + 1
        lda #0
        sta vtype
        jmp @loop
@str:   lda sptr + 1
        pha
        lda sptr
        pha
        lda slen
        pha
        jsr EvalAdd
        jsr CheckStr
        pla
        sta tmp2
        pla
        sta tmp
        pla
        sta tmp + 1
        ldy #0
@sc:    cpy tmp2
        beq @leftend
        cpy slen
        beq @greater
        lda (tmp),y
        cmp (sptr),y
        bcc @less
        bne @greater
        iny
        bne @sc
@leftend:
        cpy slen
        beq @equal
        bne @less

EvalAdd:
        jsr EvalMul
@loop:  jsr CHRGOT
        cmp #'+'
        beq @plus
        cmp #'-'
        beq @minus
        rts
@plus:  bit vtype
        bmi @cat
        lda acc + 1
        pha
        lda acc
        pha
        jsr CHRGET
        jsr EvalMul
        jsr CheckInt
        pla
        clc
        adc acc
        sta acc
        pla
        adc acc + 1
        sta acc + 1
        bvs @ovf
        jmp @loop
@ovf:   jmp Overflow
@minus: jsr CheckInt
        lda acc + 1
        pha
        lda acc
        pha
        jsr CHRGET
        jsr EvalMul
        jsr CheckInt
        pla
        sec
        sbc acc
        sta acc
        pla
        sbc acc + 1
        sta acc + 1
        bvs @ovf
        jmp @loop
@cat:   lda sptr + 1
        pha
        lda sptr
        pha
        lda slen
        pha
        jsr CHRGET
        jsr EvalMul
        jsr CheckStr
        pla
        sta tmp2
        pla
        sta tmp
        pla
        sta tmp + 1
        jsr Concat
        jmp @loop

; The string at tmp (tmp2 long) joined with sptr/slen, as a temporary.
Concat:
        lda tmp2
        clc
        adc slen
        bcc @fits
        ldx #ERR_LONG
        jmp ErrorX
@fits:  sta tmp3
        ; the left one the newest temporary? then the right one goes behind it
        lda tmp
        clc
        adc tmp2
        tax
        lda tmp + 1
        adc #0
        cmp temptop + 1
        bne @copy
        cpx temptop
        bne @copy
        lda slen
        jsr AllocTemp
        jsr CopyRight
        jmp @done
@copy:  lda tmp3
        jsr AllocTemp
        lda dst
        pha
        lda dst + 1
        pha
        lda tmp
        sta src
        lda tmp + 1
        sta src + 1
        ldx tmp2
        jsr CopyBytes
        lda dst
        clc
        adc tmp2
        sta dst
        bcc @c
        inc dst + 1
@c:     jsr CopyRight
        pla
        sta tmp + 1
        pla
        sta tmp
@done:  lda tmp
        sta sptr
        lda tmp + 1
        sta sptr + 1
        lda tmp3
        sta slen
        rts
CopyRight:
        lda sptr
        sta src
        lda sptr + 1
        sta src + 1
        ldx slen
; Copies X bytes (0: none) from src to dst, upwards.
CopyBytes:
        ldy #0
        cpx #0
        beq @done
@loop:  lda (src),y
        sta (dst),y
        iny
        dex
        bne @loop
@done:  rts

EvalMul:
        jsr EvalUnary
@loop:  jsr CHRGOT
        cmp #'*'
        beq @op
        cmp #'/'
        beq @op
        cmp #TK_MOD
        beq @op
        rts
@op:    pha
        jsr CheckInt
        lda acc + 1
        pha
        lda acc
        pha
        jsr CHRGET
        jsr EvalUnary
        jsr CheckInt
        pla
        sta arg
        pla
        sta arg + 1
        pla
        cmp #'*'
        bne @div
        jsr Multiply
        jmp @loop
@div:   pha
        jsr Divide
        pla
        cmp #'/'
        beq @loop
        lda tmp
        sta acc
        lda tmp + 1
        sta acc + 1
        jmp @loop

NegAcc: lda #0
        sec
        sbc acc
        sta acc
        lda #0
        sbc acc + 1
        sta acc + 1
        rts
AbsAcc: lda acc + 1
        bmi NegAcc
        rts
AbsArg: lda arg + 1
        bpl @done
        lda #0
        sec
        sbc arg
        sta arg
        lda #0
        sbc arg + 1
        sta arg + 1
@done:  rts

; acc := arg * acc, OVERFLOW beyond 16 bits signed.
Multiply:
        lda arg + 1
        eor acc + 1
        sta sign
        jsr AbsArg
        jsr AbsAcc
        jsr UMultiply
        lda tmp2
        ora tmp2 + 1
        bne @ovf
        lda tmp
        sta acc
        lda tmp + 1
        sta acc + 1
        bpl @sign
        ; 32768 only as -32768
        cmp #$80
        bne @ovf
        lda tmp
        bne @ovf
        lda sign
        bpl @ovf
        rts
@sign:  lda sign
        bpl @done
        jmp NegAcc
@done:  rts
@ovf:   jmp Overflow

; tmp2:tmp := arg * acc, unsigned; acc is used up.
UMultiply:
        lda #0
        sta tmp2
        sta tmp2 + 1
        ldx #16
@bit:   lsr acc + 1
        ror acc
        bcc @noadd
        lda tmp2
        clc
        adc arg
        sta tmp2
        lda tmp2 + 1
        adc arg + 1
        sta tmp2 + 1
@noadd: ror tmp2 + 1
        ror tmp2
        ror tmp + 1
        ror tmp
        dex
        bne @bit
        rts

; acc := arg / acc truncated, tmp := the remainder with arg's sign.
Divide: lda acc
        ora acc + 1
        bne @ok
        ldx #ERR_DIV0
        jmp ErrorX
@ok:    lda arg + 1
        sta flag
        eor acc + 1
        sta sign
        jsr AbsArg
        jsr AbsAcc
        jsr UDivide
        jmp DivSigns

; arg := arg / acc, tmp := the remainder, unsigned.
UDivide:
        lda #0
        sta tmp
        sta tmp + 1
        ldx #16
@bit:   asl arg
        rol arg + 1
        rol tmp
        rol tmp + 1
        lda tmp
        sec
        sbc acc
        tay
        lda tmp + 1
        sbc acc + 1
        bcc @no
        sta tmp + 1
        sty tmp
        inc arg
@no:    dex
        bne @bit
        rts
DivSigns:
        lda arg
        sta acc
        lda arg + 1
        sta acc + 1
        bpl @qok
        lda sign                ; 32768: only -32768 / 1
        bpl Overflow2
@qok:   lda sign
        bpl @rem
        jsr NegAcc
@rem:   lda flag
        bpl @done
        lda #0
        sec
        sbc tmp
        sta tmp
        lda #0
        sbc tmp + 1
        sta tmp + 1
@done:  rts
Overflow2:
        jmp Overflow

EvalUnary:
        jsr CHRGOT
        cmp #'-'
        bne @plus
        jsr CHRGET
        jsr EvalUnary
        jsr CheckInt
        lda acc + 1
        cmp #$80
        bne @neg
        lda acc
        beq Overflow2
@neg:   jmp NegAcc
@plus:  cmp #'+'
        bne Primary
        jsr CHRGET
        jmp EvalUnary

; A number, string, variable, function or parenthesis.
Primary:
        jsr CHRGOT
        cmp #'0'
        bcc @other
        cmp #'9' + 1
        bcs @other
        jsr DigitsAtTxt
        lda acc + 1
        bmi Overflow2
        lda #0
        sta vtype
        jmp AdvanceTxt
@other: cmp #'"'
        bne :+
        jmp StrLiteral
:
        cmp #'('
        beq @paren
        cmp #'&'
        beq @hex
        cmp #$80
        bcs @token
        cmp #'A'
        bcc @bad
        cmp #'Z' + 1
        bcs @bad
        jsr FindVar
        ldy #0
        bit vtype
        bmi @strvar
        lda (varptr),y
        sta acc
        iny
        lda (varptr),y
        sta acc + 1
        rts
@strvar:
        lda (varptr),y
        sta slen
        iny
        lda (varptr),y
        sta sptr
        iny
        lda (varptr),y
        sta sptr + 1
        rts
@paren: jsr CHRGET
        jsr Eval
        lda #')'
        jmp ExpectByte
@bad:   jmp SyntaxError
@hex:   lda txtptr
        sta src
        lda txtptr + 1
        sta src + 1
        ldy #0
        jsr HexDigits
        bcs @bad
        lda #0
        sta vtype
        jmp AdvanceTxt
@token: cmp #TK_NOT
        bne @fn
        jmp EvalNot
@fn:    cmp #TK_FIRST_FN
        bcc @bad
        cmp #TK_LAST_FN + 1
        bcs @bad
        sbc #TK_FIRST_FN - 1    ; carry is clear
        asl a
        tax
        lda FunctionTable + 1,x
        pha
        lda FunctionTable,x
        pha
        jmp CHRGET

; A string in quotes at txtptr; it may stay open to the end of the line.
StrLiteral:
        lda txtptr
        clc
        adc #1
        sta sptr
        lda txtptr + 1
        adc #0
        sta sptr + 1
        ldy #0
@scan:  iny
        lda (txtptr),y
        beq @end
        cmp #'"'
        bne @scan
        dey
        sty slen
        iny
        iny
        bne @set
@end:   dey
        sty slen
        iny
@set:   lda #$80
        sta vtype
        jmp AdvanceTxt

; --- Variables -------------------------------------------------------------------

; The variable or array element at txtptr: varptr, vtype.
FindVar:
        jsr FindName
        cmp #'('
        bne :+
        jmp ArrayElement
:
        rts

; A name at txtptr: varptr := its simple variable's slot, vtype its kind;
; A = the byte behind it.
FindName:
        sec
        sbc #'A'
        cmp #26
        bcs @bad
        pha
        lda #0
        sta name2
        jsr CHRGET
        sec
        sbc #'A'
        cmp #26
        bcs @one
        adc #1
        sta name2
        jsr CHRGET
@one:   jsr CHRGOT
        cmp #'$'
        beq @str
        pla
        tax
        lda name2
        asl a
        adc IntLo,x
        sta varptr
        lda IntHi,x
        adc #0
        sta varptr + 1
        lda #0
        sta vtype
        jmp CHRGOT
@str:   pla
        tax
        lda name2
        asl a
        adc name2
        adc StrLo,x
        sta varptr
        lda StrHi,x
        adc #0
        sta varptr + 1
        lda #$80
        sta vtype
        jmp CHRGET
@bad:   jmp SyntaxError

IntLo:
.repeat 26, i
        .byte <(INTVARS + i * 54)
.endrepeat
IntHi:
.repeat 26, i
        .byte >(INTVARS + i * 54)
.endrepeat
StrLo:
.repeat 26, i
        .byte <(STRVARS + i * 81)
.endrepeat
StrHi:
.repeat 26, i
        .byte >(STRVARS + i * 81)
.endrepeat

; An element: varptr holds the simple variable's slot, the array's name.
ArrayElement:
        jsr ArrayIndex
        bcc @found
        lda acc
        pha
        lda acc + 1
        pha
        lda #10
        sta arg
        lda #0
        sta arg + 1
        jsr MakeArray
        pla
        sta acc + 1
        pla
        sta acc
@found: lda acc + 1
        bmi @bad
        ldy #4
        lda (tmp),y
        cmp acc
        iny
        lda (tmp),y
        sbc acc + 1
        bcc @bad
        lda acc
        sta arg
        lda acc + 1
        sta arg + 1
        asl acc
        rol acc + 1
        bit vtype
        bpl @two
        lda acc
        clc
        adc arg
        sta acc
        lda acc + 1
        adc arg + 1
        sta acc + 1
@two:   lda tmp
        clc
        adc #6
        tax
        lda tmp + 1
        adc #0
        tay
        txa
        clc
        adc acc
        sta varptr
        tya
        adc acc + 1
        sta varptr + 1
        jmp CHRGOT
@bad:   ldx #ERR_SUBSCRIPT
        jmp ErrorX

; The index in parentheses at txtptr into acc, then FindArray; varptr and
; vtype are kept.
ArrayIndex:
        lda varptr
        pha
        lda varptr + 1
        pha
        lda vtype
        pha
        jsr CHRGET
        jsr EvalInt
        lda #')'
        jsr ExpectByte
        pla
        sta vtype
        pla
        sta varptr + 1
        pla
        sta varptr
; tmp := the array named varptr (C clear), C set when there is none.
FindArray:
        lda pgend
        clc
        adc #1
        sta tmp
        lda pgend + 1
        adc #0
        sta tmp + 1
@loop:  lda tmp
        cmp arrtop
        bne @check
        lda tmp + 1
        cmp arrtop + 1
        beq @none
@check: ldy #0
        lda (tmp),y
        cmp varptr
        bne @next
        iny
        lda (tmp),y
        cmp varptr + 1
        beq @found
@next:  ldy #2
        lda (tmp),y
        clc
        adc tmp
        tax
        iny
        lda (tmp),y
        adc tmp + 1
        sta tmp + 1
        stx tmp
        jmp @loop
@found: clc
        rts
@none:  sec
        rts

; A new array named varptr, of kind vtype, indices 0 to arg: tmp := it.
MakeArray:
        lda arg + 1
        bpl @size
        ldx #ERR_SUBSCRIPT
        jmp ErrorX
@size:  lda arg
        clc
        adc #1
        sta cnt
        sta tmp2
        lda arg + 1
        adc #0
        sta cnt + 1
        sta tmp2 + 1
        asl cnt
        rol cnt + 1
        bcs @oom
        bit vtype
        bpl @two
        lda cnt
        clc
        adc tmp2
        sta cnt
        lda cnt + 1
        adc tmp2 + 1
        sta cnt + 1
        bcs @oom
@two:   lda cnt
        clc
        adc #6
        sta cnt
        bcc @c
        inc cnt + 1
        beq @oom
@c:     lda arrtop
        clc
        adc cnt
        sta tmp2
        lda arrtop + 1
        adc cnt + 1
        bcs @oom
        sta tmp2 + 1
        lda #<PROG_TOP
        cmp tmp2
        lda #>PROG_TOP
        sbc tmp2 + 1
        bcs @fits
@oom:   ldx #ERR_MEMORY
        jmp ErrorX
@fits:  lda arrtop
        sta tmp
        sta dst
        lda arrtop + 1
        sta tmp + 1
        sta dst + 1
        ; zero cnt bytes
        ldy #0
        ldx cnt + 1
        beq @last
@page:  tya
@zp:    sta (dst),y
        iny
        bne @zp
        inc dst + 1
        dex
        bne @page
@last:  ldx cnt
        beq @head
        lda #0
@zl:    sta (dst),y
        iny
        dex
        bne @zl
@head:  ldy #0
        lda varptr
        sta (tmp),y
        iny
        lda varptr + 1
        sta (tmp),y
        iny
        lda cnt
        sta (tmp),y
        iny
        lda cnt + 1
        sta (tmp),y
        iny
        lda arg
        sta (tmp),y
        iny
        lda arg + 1
        sta (tmp),y
        lda tmp2
        sta arrtop
        lda tmp2 + 1
        sta arrtop + 1
        rts

; --- Strings -----------------------------------------------------------------------

; The string sptr/slen into the descriptor at varptr.
StoreString:
        ldy #0
        lda slen
        bne @some
        sta (varptr),y
        rts
@some:  ; its own block still big enough?
        iny
        lda (varptr),y
        sta dst
        iny
        lda (varptr),y
        sta dst + 1
        ora dst
        beq @new
        lda dst
        sec
        sbc #3
        sta tmp
        lda dst + 1
        sbc #0
        sta tmp + 1
        ldy #1
        lda (tmp),y
        cmp varptr
        bne @new
        iny
        lda (tmp),y
        cmp varptr + 1
        bne @new
        ldy #0
        lda (tmp),y
        cmp slen
        bcc @new
        jmp @copy
@new:   jsr HeapRoom
        bcc @alloc
        ; the heap is full: a string inside it is kept safe first
        lda sptr + 1
        cmp #>HEAP
        bcc @safe
        lda slen
        jsr AllocTemp
        jsr CopyRight
        lda dst
        sta sptr
        lda dst + 1
        sta sptr + 1
@safe:  jsr Collect
        jsr HeapRoom
        bcc @alloc
        ldx #ERR_MEMORY
        jmp ErrorX
@alloc: ldy #0
        lda slen
        sta (heaptop),y
        iny
        lda varptr
        sta (heaptop),y
        iny
        lda varptr + 1
        sta (heaptop),y
        lda heaptop
        clc
        adc #3
        sta dst
        lda heaptop + 1
        adc #0
        sta dst + 1
        lda dst
        clc
        adc slen
        sta heaptop
        lda dst + 1
        adc #0
        sta heaptop + 1
@copy:  jsr CopyRight
        ldy #0
        lda slen
        sta (varptr),y
        iny
        lda dst
        sta (varptr),y
        iny
        lda dst + 1
        sta (varptr),y
        rts

; C clear when slen + 3 bytes fit above heaptop.
HeapRoom:
        lda heaptop
        sec
        adc slen                ; + 1
        tax
        lda heaptop + 1
        adc #0
        tay
        txa
        clc
        adc #2
        tax
        tya
        adc #0
        cmp #>HEAP_END
        bcc @yes
        bne @no
        cpx #<HEAP_END + 1
        bcc @yes
@no:    sec
        rts
@yes:   clc
        rts

; Moves the strings still owned down to the heap's start.
Collect:
        lda #<HEAP
        sta src
        sta dst
        lda #>HEAP
        sta src + 1
        sta dst + 1
@block: lda src
        cmp heaptop
        bne @one
        lda src + 1
        cmp heaptop + 1
        bne @one
        lda dst
        sta heaptop
        lda dst + 1
        sta heaptop + 1
        rts
@one:   ldy #0
        lda (src),y
        sta cnt
        iny
        lda (src),y
        sta tmp
        iny
        lda (src),y
        sta tmp + 1
        beq @skip
        lda src
        clc
        adc #3
        sta tmp2
        lda src + 1
        adc #0
        sta tmp2 + 1
        ldy #1
        lda (tmp),y
        cmp tmp2
        bne @skip
        iny
        lda (tmp),y
        cmp tmp2 + 1
        bne @skip
        ; owned: its descriptor follows it down
        lda dst
        clc
        adc #3
        ldy #1
        sta (tmp),y
        lda dst + 1
        adc #0
        iny
        sta (tmp),y
        ldy #0
@head:  lda (src),y
        sta (dst),y
        iny
        cpy #3
        bne @head
        lda dst
        clc
        adc #3
        sta tmp3
        lda dst + 1
        adc #0
        sta tmp3 + 1
        ldy #0
        ldx cnt
        beq @moved
@text:  lda (tmp2),y
        sta (tmp3),y
        iny
        dex
        bne @text
@moved: lda dst
        clc
        adc cnt
        tax
        lda dst + 1
        adc #0
        tay
        txa
        clc
        adc #3
        sta dst
        tya
        adc #0
        sta dst + 1
@skip:  lda src
        clc
        adc cnt
        tax
        lda src + 1
        adc #0
        tay
        txa
        clc
        adc #3
        sta src
        tya
        adc #0
        sta src + 1
        jmp @block

; --- Numbers as text -----------------------------------------------------------------

; acc as decimal text into numbuf, X := its length.
NumToText:
        ldx #0
        lda acc
        sta tmp
        lda acc + 1
        sta tmp + 1
        bpl @pos
        lda #'-'
        sta numbuf
        inx
        lda #0
        sec
        sbc tmp
        sta tmp
        lda #0
        sbc tmp + 1
        sta tmp + 1
@pos:   lda #0
        sta sign
        ldy #0
@power: lda #'0'
        sta tmp2
@sub:   lda tmp
        sec
        sbc PowLo,y
        sta tmp3
        lda tmp + 1
        sbc PowHi,y
        bcc @digit
        sta tmp + 1
        lda tmp3
        sta tmp
        inc tmp2
        bne @sub
@digit: lda tmp2
        cmp #'0'
        bne @put
        lda sign
        beq @skip
@put:   lda tmp2
        sta numbuf,x
        sta sign
        inx
@skip:  iny
        cpy #4
        bne @power
        lda tmp
        ora #'0'
        sta numbuf,x
        inx
        rts
PowLo:  .lobytes 10000, 1000, 100, 10
PowHi:  .hibytes 10000, 1000, 100, 10

PrintAcc:
        jsr NumToText
        ldy #0
@loop:  lda numbuf,y
        jsr PutChar
        iny
        dex
        bne @loop
        rts

; The digits at txtptr into acc; Y := their count.
DigitsAtTxt:
        lda txtptr
        sta src
        lda txtptr + 1
        sta src + 1
        ldy #0
; Decimal digits at (src),Y on into acc (0-65535, more is an OVERFLOW); Y
; ends behind them.
ParseDigits:
        lda #0
        sta acc
        sta acc + 1
@digit: lda (src),y
        sec
        sbc #'0'
        cmp #10
        bcs @end
        pha
        lda acc
        sta tmp3
        lda acc + 1
        sta tmp3 + 1
        asl acc
        rol acc + 1
        bcs @ovf
        asl acc
        rol acc + 1
        bcs @ovf
        lda acc
        clc
        adc tmp3
        sta acc
        lda acc + 1
        adc tmp3 + 1
        sta acc + 1
        bcs @ovf
        asl acc
        rol acc + 1
        bcs @ovf
        pla
        clc
        adc acc
        sta acc
        bcc @next
        inc acc + 1
        beq Overflow3
@next:  iny
        bne @digit
@end:   rts
@ovf:   pla
Overflow3:
        jmp Overflow

; Spaces, a sign and digits at (src),Y into acc, spaces behind skipped.
; C set when there were no digits.
ParseSigned:
        jsr SkipSpaces
        ldx #0
        cmp #'-'
        bne @plus
        ldx #$80
        iny
        bne @go
@plus:  cmp #'+'
        bne @go
        iny
@go:    stx sign
        lda (src),y
        cmp #'&'
        bne @dec
        jsr HexDigits
        bcs @none
        bcc @sign
@dec:   sty cnt
        jsr ParseDigits
        cpy cnt
        beq @none
        lda sign
        bmi @neg
        lda acc + 1
        bmi Overflow3
        bpl @ok
@neg:   lda acc + 1
        cmp #$80
        bcc @n
        bne Overflow3
        lda acc
        bne Overflow3
@n:     jsr NegAcc
@ok:    jsr SkipSpaces
        clc
        rts
@none:  sec
        rts
@sign:  lda sign                ; a hexadecimal number takes its 16 bits
        bpl @ok
        bmi @n

; `&` and one to four hexadecimal digits at (src),Y into acc; Y ends behind
; them. C set when no digit follows.
HexDigits:
        lda #0
        sta acc
        sta acc + 1
        tax
@digit: iny
        lda (src),y
        sec
        sbc #'0'
        cmp #10
        bcc @value
        sbc #'A' - '0' - 10     ; carry is set
        cmp #10
        bcc @end
        cmp #16
        bcs @end
@value: cpx #4
        bcs Overflow4
        inx
        asl acc
        rol acc + 1
        asl acc
        rol acc + 1
        asl acc
        rol acc + 1
        asl acc
        rol acc + 1
        ora acc
        sta acc
        jmp @digit
@end:   cpx #1                  ; C := no digit
        bcs @some
        sec
        rts
@some:  clc
        rts
Overflow4:
        jmp Overflow
.export SkipSpaces
SkipSpaces:
@loop:  lda (src),y
        cmp #' '
        bne @done
        iny
        bne @loop
@done:  rts

; --- Functions (in the CRT slot) ---------------------------------------------------------------------

.segment "BASIC2"

FunctionTable:
        .addr FnAbs - 1, FnSgn - 1, FnRnd - 1, FnPeek - 1, FnPoint - 1, FnInkey - 1
        .addr FnFre - 1, FnLen - 1, FnAsc - 1, FnVal - 1, FnChr - 1, FnStr - 1
        .addr FnLeft - 1, FnMid - 1, FnRight - 1

OpenParen:
        lda #'('
        jmp ExpectByte
CloseParen:
        lda #')'
        jmp ExpectByte
ParenInt:
        jsr OpenParen
        jsr EvalInt
        jmp CloseParen
ParenStr:
        jsr OpenParen
        jsr EvalStr
        jmp CloseParen
IntResult:
        lda #0
        sta vtype
        rts

FnAbs:  jsr ParenInt
        lda acc + 1
        bpl @done
        cmp #$80
        bne @neg
        lda acc
        bne :+
        jmp Overflow3
:
@neg:   jmp NegAcc
@done:  rts

FnSgn:  jsr ParenInt
        lda acc + 1
        bmi @minus
        ora acc
        beq @done
        lda #1
        sta acc
        lda #0
        sta acc + 1
@done:  rts
@minus: lda #$FF
        sta acc
        sta acc + 1
        rts

; The next of 65535 numbers (a 16-bit xorshift) into seed.
Random: lda seed + 1
        lsr a
        lda seed
        ror a
        eor seed + 1
        sta seed + 1
        ror a
        eor seed
        sta seed
        eor seed + 1
        sta seed + 1
        rts

; RND(n): 1 to n.
FnRnd:  jsr ParenInt
        lda acc + 1
        bmi @bad
        ora acc
        beq @bad
        jsr Random
        lda seed
        sta arg
        lda seed + 1
        and #$7F
        sta arg + 1
        jsr Divide
        lda tmp
        clc
        adc #1
        sta acc
        lda tmp + 1
        adc #0
        sta acc + 1
        rts
@bad:   jmp Quantity

FnPeek: jsr ParenInt
        ldy #0
        lda (acc),y
        sta acc
        sty acc + 1
        rts

; POINT(x, y): 1 where the pixel is light, else 0 (also off the screen).
FnPoint:
        jsr OpenParen
        jsr EvalInt
        lda acc
        pha
        lda acc + 1
        pha
        jsr ExpectComma
        jsr EvalInt
        jsr CloseParen
        lda acc
        sta gy
        lda acc + 1
        sta gy + 1
        pla
        sta gx + 1
        pla
        sta gx
        jsr PixelAddress
        lda #0
        sta acc + 1
        bcs @off
        ldy #0
        lda (tmp),y
        and tmp2
        beq @off
        lda #1
@off:   sta acc
        jmp IntResult

FnInkey:
        jsr Inkey
        sta acc
        lda #0
        sta acc + 1
        jmp IntResult

FnFre:  cmp #'('
        bne @now
        jsr ParenInt
@now:   jsr FreeBytes
        jmp IntResult

FnLen:  jsr ParenStr
        lda slen
LenResult:
        sta acc
        lda #0
        sta acc + 1
        jmp IntResult

FnAsc:  jsr ParenStr
        lda slen
        beq Quantity2
        ldy #0
        lda (sptr),y
        jmp LenResult
Quantity2:
        jmp Quantity

; VAL(s): the number at the string's start, 0 when there is none.
FnVal:  jsr ParenStr
        lda slen
        cmp #255
        bcc @len
        lda #254
        sta slen
@len:   clc
        adc #1
        jsr AllocTemp
        jsr CopyRight
        lda #0
        sta (dst),y
        lda dst
        sta src
        lda dst + 1
        sta src + 1
        ldy #0
        jsr ParseSigned
        bcc @num
        lda #0
        sta acc
        sta acc + 1
@num:   jmp IntResult

FnChr:  jsr ParenInt
        lda acc + 1
        bne Quantity2
        lda #1
        jsr AllocTemp
        ldy #0
        lda acc
        sta (dst),y
        lda #1
StrResult:
        sta slen
        lda dst
        sta sptr
        lda dst + 1
        sta sptr + 1
        lda #$80
        sta vtype
        rts

FnStr:  jsr ParenInt
        jsr NumToText
        stx cnt
        txa
        jsr AllocTemp
        ldy #0
@copy:  lda numbuf,y
        sta (dst),y
        iny
        cpy cnt
        bne @copy
        lda cnt
        jmp StrResult

; The string and a count for LEFT$ and RIGHT$: the count in A (0-255).
StrAndCount:
        jsr OpenParen
        jsr EvalStr
        lda sptr
        pha
        lda sptr + 1
        pha
        lda slen
        pha
        jsr ExpectComma
        jsr EvalInt
        jsr CloseParen
RestoreStr:
        pla
        tax
        pla
        tay
        pla
        sta sptr
        sty sptr + 1
        stx slen
        lda #$80
        sta vtype
        lda acc + 1
        bpl :+
        jmp Quantity2
:
        bne @big
        lda acc
        rts
@big:   lda #255
        rts

FnLeft: jsr StrAndCount
        cmp slen
        bcs @all
        sta slen
@all:   rts

FnRight:
        jsr StrAndCount
        cmp slen
        bcs @all
        sta tmp
        lda slen
        sec
        sbc tmp
        clc
        adc sptr
        sta sptr
        bcc @same
        inc sptr + 1
@same:  lda tmp
        sta slen
@all:   rts

; MID$(s, start [, length])
FnMid:  jsr OpenParen
        jsr EvalStr
        lda sptr
        pha
        lda sptr + 1
        pha
        lda slen
        pha
        jsr ExpectComma
        jsr EvalInt
        lda acc + 1
        bmi @bad
        beq @small
        lda #0                  ; beyond any string
        beq @start
@small: lda acc
        beq @bad
@start: sta gstep
        lda #255
        sta gstep + 1
        jsr CHRGOT
        cmp #','
        bne @close
        jsr CHRGET
        jsr EvalInt
        lda acc + 1
        bmi @bad
        bne @close
        lda acc
        sta gstep + 1
@close: jsr CloseParen
        pla
        sta slen
        pla
        sta sptr + 1
        pla
        sta sptr
        lda #$80
        sta vtype
        ldx gstep
        dex
        cpx slen
        bcc @in
        lda #0
        sta slen
        rts
@in:    txa
        clc
        adc sptr
        sta sptr
        bcc @same
        inc sptr + 1
@same:  stx tmp
        lda slen
        sec
        sbc tmp
        sta slen
        lda gstep + 1
        cmp slen
        bcs @done
        sta slen
@done:  rts
@bad:   jmp Quantity
