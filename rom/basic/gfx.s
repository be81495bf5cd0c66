; SPDX-License-Identifier: MIT
; BASIC's pictures and sounds: PLOT, LINE, CIRCLE, BEEP, and the pixel and
; key tests behind POINT and INKEY.
.include "lurak.inc"
.include "basic/basic.inc"

.import EvalInt, CommaInt, Quantity, UDivide, UMultiply, CheckBreak
.import KeyAddrLo, KeyAddrHi, KeyNotModifier, KeyPlain, KeyShifted
.export PixelAddress, Inkey, StPlot, StLine, StCircle, StBeep

.segment "BASIC2"

; tmp := the screen byte of pixel (gx, gy), tmp2 := its bit; C set when the
; pixel lies off the screen.
PixelAddress:
        lda gx + 1
        ora gy + 1
        bne @off
        lda gy
        lsr a
        lsr a
        lsr a
        clc
        adc #>SCREEN
        sta tmp + 1
        lda gy
        asl a
        asl a
        asl a
        asl a
        asl a
        sta tmp
        lda gx
        lsr a
        lsr a
        lsr a
        ora tmp
        sta tmp
        lda gx
        and #7
        tax
        lda Bits,x
        sta tmp2
        clc
        rts
@off:   sec
        rts
Bits:   .byte $01, $02, $04, $08, $10, $20, $40, $80

; Sets, clears or inverts (gmode 1, 0, 2) pixel (gx, gy) when it is on the
; screen.
PlotPoint:
        jsr PixelAddress
        bcs @done
        ldy #0
        lda gmode
        beq @clear
        cmp #2
        beq @invert
        lda (tmp),y
        ora tmp2
        sta (tmp),y
        rts
@clear: lda tmp2
        eor #$FF
        and (tmp),y
        sta (tmp),y
        rts
@invert:
        lda (tmp),y
        eor tmp2
        sta (tmp),y
@done:  rts

; A coordinate, -8192 to 8191, into acc.
Coordinate:
        jsr EvalInt
CheckCoordinate:
        lda acc + 1
        clc
        adc #$20
        cmp #$40
        bcs @bad
        rts
@bad:   jmp Quantity
CommaCoordinate:
        jsr CommaInt
        jmp CheckCoordinate

; [, mode] into gmode: 1 when there is none.
Mode:   lda #1
        sta gmode
        jsr CHRGOT
        cmp #','
        bne @done
        jsr CommaInt
        lda acc + 1
        bne @bad
        lda acc
        cmp #3
        bcs @bad
        sta gmode
@done:  rts
@bad:   jmp Quantity

; PLOT x, y [, mode]
StPlot: jsr Coordinate
        lda acc
        pha
        lda acc + 1
        pha
        jsr CommaCoordinate
        lda acc
        sta gy
        lda acc + 1
        sta gy + 1
        pla
        sta gx + 1
        pla
        sta gx
        jsr Mode
        jmp PlotPoint

; Two coordinates into gx2, gy2.
PointArg:
        lda acc
        sta gx2
        lda acc + 1
        sta gx2 + 1
        jsr CommaCoordinate
        lda acc
        sta gy2
        lda acc + 1
        sta gy2 + 1
        rts

; LINE x1, y1, x2, y2 [, mode]
StLine: jsr Coordinate
        jsr PointArg
        lda gx2
        sta gx
        lda gx2 + 1
        sta gx + 1
        lda gy2
        sta gy
        lda gy2 + 1
        sta gy + 1
        jsr CommaCoordinate
        jsr PointArg
        jsr Mode
        ; dx := |x2 - x1|, dy := -|y2 - y1|, their directions
        ldx #1
        lda gx2
        sec
        sbc gx
        sta gdx
        lda gx2 + 1
        sbc gx + 1
        sta gdx + 1
        bpl @xpos
        ldx #$FF
        lda #0
        sec
        sbc gdx
        sta gdx
        lda #0
        sbc gdx + 1
        sta gdx + 1
@xpos:  stx gsx
        ldx #1
        lda gy2
        sec
        sbc gy
        sta gdy
        lda gy2 + 1
        sbc gy + 1
        sta gdy + 1
        bmi @yneg
        ldx #$FF                ; dy := -dy
        lda #0
        sec
        sbc gdy
        sta gdy
        lda #0
        sbc gdy + 1
        sta gdy + 1
        ldx #1
        bne @ydir
@yneg:  ldx #$FF
@ydir:  stx gsy
        lda gdx
        clc
        adc gdy
        sta gerr
        lda gdx + 1
        adc gdy + 1
        sta gerr + 1
@loop:  jsr PlotPoint
        lda gx
        cmp gx2
        bne @on
        lda gx + 1
        cmp gx2 + 1
        bne @on
        lda gy
        cmp gy2
        bne @on
        lda gy + 1
        cmp gy2 + 1
        beq @done
@on:    lda gerr
        asl a
        sta gstep
        lda gerr + 1
        rol a
        sta gstep + 1
        ; e2 >= dy: a step in x
        lda gstep
        cmp gdy
        lda gstep + 1
        sbc gdy + 1
        bvc @v1
        eor #$80
@v1:    bmi @noX
        lda gerr
        clc
        adc gdy
        sta gerr
        lda gerr + 1
        adc gdy + 1
        sta gerr + 1
        ldx #gx
        lda gsx
        jsr Step
@noX:   ; e2 <= dx: a step in y
        lda gdx
        cmp gstep
        lda gdx + 1
        sbc gstep + 1
        bvc @v2
        eor #$80
@v2:    bmi @loop
        lda gerr
        clc
        adc gdx
        sta gerr
        lda gerr + 1
        adc gdx + 1
        sta gerr + 1
        ldx #gy
        lda gsy
        jsr Step
        jmp @loop
@done:  rts

; The zero-page word at X plus A (1 or $FF).
Step:   cmp #1
        beq @inc
        lda 0,x
        bne @dec
        dec 1,x
@dec:   dec 0,x
        rts
@inc:   inc 0,x
        bne @done
        inc 1,x
@done:  rts

; CIRCLE x, y, r [, mode]
StCircle:
        jsr Coordinate
        jsr PointArg
        jsr CommaCoordinate
        lda acc + 1
        bpl :+
        jmp @bad
:
        lda acc
        sta gdx                 ; x := r
        lda acc + 1
        sta gdx + 1
        jsr Mode
        lda #0
        sta gdy                 ; y := 0
        sta gdy + 1
        lda #1                  ; err := 1 - r
        sec
        sbc gdx
        sta gerr
        lda #0
        sbc gdx + 1
        sta gerr + 1
@loop:  ; while x >= y
        lda gdx
        cmp gdy
        lda gdx + 1
        sbc gdy + 1
        bcc @done
        lda gdx
        sta tmp3
        lda gdx + 1
        sta tmp3 + 1
        lda gdy
        sta arg
        lda gdy + 1
        sta arg + 1
        jsr Plot4
        ; on the diagonal the mirrored points are the same ones
        lda gdx
        cmp gdy
        bne @mirror
        lda gdx + 1
        cmp gdy + 1
        beq @next
@mirror:
        lda gdy
        sta tmp3
        lda gdy + 1
        sta tmp3 + 1
        lda gdx
        sta arg
        lda gdx + 1
        sta arg + 1
        jsr Plot4
@next:  inc gdy
        bne @y
        inc gdy + 1
@y:     lda gerr + 1
        bmi @inside
        lda gdx
        bne @x
        dec gdx + 1
@x:     dec gdx
        ; err += 2 (y - x) + 1
        lda gdy
        sec
        sbc gdx
        sta tmp
        lda gdy + 1
        sbc gdx + 1
        sta tmp + 1
        jmp @add
@inside:
        ; err += 2 y + 1
        lda gdy
        sta tmp
        lda gdy + 1
        sta tmp + 1
@add:   asl tmp
        rol tmp + 1
        sec
        lda gerr
        adc tmp
        sta gerr
        lda gerr + 1
        adc tmp + 1
        sta gerr + 1
        jmp @loop
@done:  rts
@bad:   jmp Quantity

; Plots (cx ± tmp3, cy ± arg), each point once (so that inverting works).
Plot4:  lda tmp3
        ora tmp3 + 1
        beq @twoY
        lda arg
        ora arg + 1
        beq @twoX
        jsr PlotAt
        jsr NegTmp3
        jsr PlotAt
        jsr NegArg
        jsr PlotAt
        jsr NegTmp3
        jmp PlotAt
@twoX:  jsr PlotAt              ; (±a, 0)
        jsr NegTmp3
        jmp PlotAt
@twoY:  jsr PlotAt              ; (0, ±b), or the centre alone
        lda arg
        ora arg + 1
        beq @one
        jsr NegArg
        jmp PlotAt
@one:   rts
NegArg: lda #0
        sec
        sbc arg
        sta arg
        lda #0
        sbc arg + 1
        sta arg + 1
        rts
NegTmp3:
        lda #0
        sec
        sbc tmp3
        sta tmp3
        lda #0
        sbc tmp3 + 1
        sta tmp3 + 1
        rts
PlotAt: lda gx2
        clc
        adc tmp3
        sta gx
        lda gx2 + 1
        adc tmp3 + 1
        sta gx + 1
        lda gy2
        clc
        adc arg
        sta gy
        lda gy2 + 1
        adc arg + 1
        sta gy + 1
        jmp PlotPoint

LOOP_UNITS = 8                  ; the cycles of BEEP's loop around its delay, / 10

; BEEP pitch, length: a square wave of pitch Hz for length fiftieths of a
; second; pitch 0 or less is silence.
StBeep: jsr EvalInt
        lda acc
        sta gdx
        lda acc + 1
        sta gdx + 1
        jsr CommaInt
        lda acc + 1
        bpl :+
        jmp @done
:
        ; the time in units of 10 cycles: length x 1985
        lda #<1985
        sta arg
        lda #>1985
        sta arg + 1
        jsr UMultiply           ; tmp (low), tmp2 (high)
        lda tmp
        sta gerr
        lda tmp + 1
        sta gerr + 1
        lda tmp2
        sta gmode
        ; half a period in the same units: 49613 / pitch, less the loop's own
        lda gdx + 1
        bmi @quiet
        ora gdx
        beq @quiet
        lda #<49613
        sta arg
        lda #>49613
        sta arg + 1
        lda gdx
        sta acc
        lda gdx + 1
        sta acc + 1
        jsr UDivide             ; arg := the quotient
        lda arg                 ; the half period counts against the time;
        sta gdx                 ; the delay is shorter by the loop's own
        lda arg + 1             ; 80 cycles
        sta gdx + 1
        lda arg
        sec
        sbc #LOOP_UNITS
        sta gstep
        lda arg + 1
        sbc #0
        sta gstep + 1
        bcc @short
        ora gstep
        bne @ok
@short: lda #1
        sta gstep
        lda #0
        sta gstep + 1
@ok:    lda #$FF
        sta gsx                 ; the speaker flips
        bne @half
@quiet: lda #100                ; silence in steps of about 1000 cycles
        sta gstep
        lda #100 + LOOP_UNITS
        sta gdx
        lda #0
        sta gstep + 1
        sta gdx + 1
        sta gsx
@half:  lda gsx
        beq @silent
        sta SPEAKER
@silent:
        ldx gstep
        ldy gstep + 1
        iny
@delay: nop
        bit $00
        dex
        bne @delay
        dey
        bne @delay
        ; time left -= the half period
        lda gerr
        sec
        sbc gdx
        sta gerr
        lda gerr + 1
        sbc gdx + 1
        sta gerr + 1
        lda gmode
        sbc #0
        sta gmode
        bcc @done
        jsr CheckBreak
        nop                     ; the loop to 80 cycles
        nop
        jmp @half
@done:  rts

; The code of a key held now, or 0.
Inkey:  ldx #19
@row:   lda KeyAddrLo,x
        sta tmp
        lda KeyAddrHi,x
        sta tmp + 1
        ldy #0
        lda (tmp),y
        eor #$F0
        and #$F0
        and KeyNotModifier,x
        bne @found
        dex
        bpl @row
        lda #0
        rts
@found: ldy #0
@bit:   asl a
        bcs @pos
        iny
        bne @bit
@pos:   sty tmp2
        txa
        asl a
        asl a
        ora tmp2
        tax
        lda KEY_SHIFT_ROW
        and #$20
        bne @plain
        lda KeyShifted,x
        rts
@plain: lda KeyPlain,x
        rts
