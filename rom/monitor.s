; SPDX-License-Identifier: MIT
; The resident monitor: the start-up screen, the line editor and the
; commands. Numbers are hexadecimal throughout.
.include "lurak.inc"

LINE_SIZE   = 32
MON_LOW     = $00C0             ; the monitor's own memory, which the
MON_HIGH    = $03FF             ; memory commands leave alone

.segment "BSS"
line_buf:   .res LINE_SIZE      ; the line being edited, zero-terminated
last_buf:   .res LINE_SIZE      ; the previous line, for the up arrow
line_ptr:   .res 1              ; parse position in line_buf
line_len:   .res 1
line_pos:   .res 1              ; edit position in line_buf
line_start: .res 1              ; screen column of line_buf[0]
line_max:   .res 1
last_len:   .res 1
line_cut:   .res 1              ; a key was dropped from the full line
dump_next:  .res 2              ; where M goes on
lines_left: .res 1
use_end:    .res 1
count:      .res 2
fill_byte:  .res 1
loaded_ok:  .res 1              ; a recording has been loaded
loaded_start: .res 2            ; and starts here
basic_mode: .res 1              ; 1 while BASIC runs: errors go back to it

.segment "BASHEAD"
        jmp MonitorCold         ; $C000
        jmp MonitorWarm         ; $C003
        .byte "LURAK-MON"       ; $C006: the CRT slot checks for this

.segment "BASCODE"

MonitorCold:
        lda #$FF
        sta inverse
        jsr PrintInline
        .byte "      LURAK MONITOR 1.0       ", CH_CR, 0
        lda #0
        sta inverse
        jsr PrintInline
        .byte CH_CR
        .byte "A free system ROM.", CH_CR
        .byte "Programs: RAM 0400-5FFF.", CH_CR
        .byte "Type H and Return for help.", CH_CR, CH_CR, 0
        lda #<USER_RAM
        sta dump_next
        lda #>USER_RAM
        sta dump_next+1
        jmp MainLoop

; Back to the prompt, on a fresh line.
MonitorWarm:
        cld
        ldx #$FF
        txs
        jmp MainLoop

; A BRK or NMI came: show where and the registers.
MonitorBreak:
        ldx #$FF
        txs
        lda #0
        sta inverse
        jsr FreshLine
        lda break_kind
        cmp #2
        beq @nmi
        jsr PrintInline
        .byte "BRK at ", 0
        jmp @at
@nmi:   jsr PrintInline
        .byte "NMI at ", 0
@at:    lda reg_pc
        sta num
        lda reg_pc+1
        sta num+1
        jsr PrintHex16
        jsr NewLine
        jsr ShowRegisters
        jmp MainLoop

MainLoop:
        ldx #$FF
        txs
        lda #0
        sta basic_mode
        sta inverse
        jsr FreshLine
        lda #'>'
        jsr PutChar
        jsr PrintSpace
        jsr ReadLine
        bcs @cut
        jsr Execute
        jmp MainLoop
@cut:   jsr MonitorError
        .byte "line too long", 0

; A new line unless the cursor is at the start of one.
FreshLine:
        lda cur_col
        beq @done
        jsr NewLine
@done:  rts

; Reports an error and goes back to the prompt. Called with the message
; behind the JSR: jsr MonitorError / .byte "text", 0.
MonitorError:
        pla
        sta ptr1
        pla
        sta ptr1+1
        inc ptr1
        bne @ok
        inc ptr1+1
@ok:    lda #0
        sta inverse
        jsr FreshLine
        jsr PrintInline
        .byte "Error: ", 0
        lda ptr1
        ldy ptr1+1
        jsr PrintString
        jsr NewLine
        jsr Beep
        jsr KeyFlush
        lda basic_mode
        beq @monitor
        jmp BasicTapeError
@monitor:
        jmp MainLoop

; --- The line editor ---------------------------------------------------------

; Reads a line into line_buf: as many characters as the rest of the screen
; row holds. Backspace deletes, left and right move within the line, up
; brings back the previous line, down clears it, F1 asks for help. Returns
; C set when a key was dropped because the line was full (and nothing was
; deleted since): the line is not what was typed and must not be run.
ReadLine:
        lda cur_col
        sta line_start
        lda #32
        sec
        sbc line_start
        cmp #LINE_SIZE - 1      ; and room for the zero behind it
        bcc :+
        lda #LINE_SIZE - 1
:       sta line_max
        lda #0
        sta line_len
        sta line_pos
        sta line_cut
@key:   lda line_start          ; the cursor; on the last cell of a full row
        clc
        adc line_pos
        cmp #32
        bcc :+
        lda #31
:       sta cur_col
        jsr GetKey
        cmp #CH_CR
        bne :+
        jmp @done
:
        cmp #CH_BS
        beq @back
        cmp #CH_LEFT
        beq @left
        cmp #CH_RIGHT
        beq @right
        cmp #CH_UP
        bne :+
        jmp @up
:
        cmp #CH_DOWN
        bne :+
        jmp @down
:
        cmp #CH_F1
        bne :+
        jmp @help
:
        cmp #$20
        bcc @key
        cmp #$7F
        bcs @key
        ; insert at the edit position
        ldx line_len
        cpx line_max
        bcs @full
        pha
@shift: cpx line_pos
        beq @put
        lda line_buf - 1,x
        sta line_buf,x
        dex
        jmp @shift
@put:   pla
        sta line_buf,x
        inc line_len
        inc line_pos
        jmp @redraw
@full:  sta line_cut
        jsr Beep
        jmp @key
@back:  ldx line_pos
        beq @again
        lda #0
        sta line_cut
@close: lda line_buf,x
        sta line_buf - 1,x
        inx
        cpx line_len
        bcc @close
        beq @close
        dec line_len
        dec line_pos
        jmp @redraw
@again: jmp @key
@left:  lda line_pos
        beq @again
        dec line_pos
        jmp @key
@right: lda line_pos
        cmp line_len
        bcc :+
        jmp @key
:
        inc line_pos
        jmp @key
@up:    lda #0
        sta line_cut
        ldx last_len
        cpx line_max            ; a recalled line longer than this row
        bcc @fits               ; holds is cut too
        beq @fits
        stx line_cut
        ldx line_max
@fits:  stx line_len
        stx line_pos
@copy:  lda last_buf,x
        sta line_buf,x
        dex
        bpl @copy
        jmp @redraw
@down:  lda #0
        sta line_len
        sta line_pos
        sta line_cut
        jmp @redraw
@help:  lda #0
        sta line_cut
        lda #'H'
        sta line_buf
        lda #1
        sta line_len
        jsr @draw
@done:  ldx line_len
        lda #0
        sta line_buf,x
        txa
        beq @nokeep
        stx last_len
@keep:  lda line_buf,x
        sta last_buf,x
        dex
        bpl @keep
@nokeep:
        jsr NewLine
        lda line_cut            ; C set for a cut line
        cmp #1
        rts
@redraw:
        jsr @draw
        jmp @key
; draws the whole line, blanks behind it
@draw:  ldx #0
@cell:  txa
        clc
        adc line_start
        sta cur_col
        lda #' '
        cpx line_len
        bcs @blank
        lda line_buf,x
@blank: jsr DrawChar
        inx
        cpx line_max
        bcc @cell
        rts

; --- Parsing -------------------------------------------------------------------

; Skips spaces; A = the next character (0 at the end, with Z set), Y its
; index.
ParseSkipSpaces:
        ldy line_ptr
@skip:  lda line_buf,y
        cmp #' '
        bne @done
        iny
        bne @skip
@done:  sty line_ptr
        cmp #0
        rts

; Reads a hexadecimal number of one to four digits into num. C clear when
; one was there; C set, and nothing used up, at the end of the line.
ParseHex:
        jsr ParseSkipSpaces
        bne @some
        sec
        rts
@some:  lda #0
        sta num
        sta num+1
        ldx #0                  ; digits so far
@digit: lda line_buf,y
        jsr HexValue
        bcs @end
        cpx #4
        bcs @long
        asl num
        rol num+1
        asl num
        rol num+1
        asl num
        rol num+1
        asl num
        rol num+1
        ora num
        sta num
        inx
        iny
        bne @digit
@end:   lda line_buf,y
        beq @ok
        cmp #' '
        beq @ok
        jsr MonitorError
        .byte "not a hex number", 0
@ok:    cpx #0
        bne @good
        jsr MonitorError
        .byte "not a hex number", 0
@good:  sty line_ptr
        clc
        rts
@long:  jsr MonitorError
        .byte "number too long", 0

; The value of the hexadecimal digit in A, C clear; C set for no digit.
HexValue:
        cmp #'0'
        bcc @no
        cmp #'9' + 1
        bcc @dec
        and #$DF
        cmp #'A'
        bcc @no
        cmp #'F' + 1
        bcs @no
        sbc #'A' - 10 - 1       ; carry is clear
        clc
        rts
@dec:   sbc #'0' - 1            ; carry is clear
        clc
        rts
@no:    sec
        rts

; A number that must be there.
NeedHex:
        jsr ParseHex
        bcs @missing
        rts
@missing:
        jsr MonitorError
        .byte "a number is missing", 0

; A byte value that must be there, into A.
NeedByte:
        jsr NeedHex
        lda num+1
        bne @big
        lda num
        rts
@big:   jsr MonitorError
        .byte "a byte is 00 to FF", 0

; Nothing more may follow.
NeedEnd:
        jsr ParseSkipSpaces
        bne @extra
        rts
@extra: jsr MonitorError
        .byte "too much on the line", 0

; ptr1..ptr2 (inclusive) must not touch the monitor's memory.
CheckRange:
        lda ptr1+1              ; ptr1 <= MON_HIGH ?
        cmp #>MON_HIGH
        beq @low
        bcs @fine
@low:   lda ptr2+1              ; and ptr2 >= MON_LOW ?
        bne @hit
        lda ptr2
        cmp #<MON_LOW
        bcc @fine
@hit:   jsr MonitorError
        .byte "00C0-03FF is monitor RAM", 0
@fine:  rts

; Fails unless ptr1 <= ptr2.
CheckOrder:
        lda ptr2
        cmp ptr1
        lda ptr2+1
        sbc ptr1+1
        bcs @ok
        jsr MonitorError
        .byte "end lies before start", 0
@ok:    rts

; --- The commands --------------------------------------------------------------

Execute:
        lda #0
        sta line_ptr
        jsr ParseSkipSpaces
        bne @some
        rts
@some:  iny
        sty line_ptr
        cmp #'?'
        beq @help
        and #$DF
        ldx #CommandCount - 1
@find:  cmp CommandLetters,x
        beq @found
        dex
        bpl @find
        jsr MonitorError
        .byte "unknown command, H: help", 0
@help:  ldx #0
@found: lda CommandHi,x
        pha
        lda CommandLo,x
        pha
        rts

CommandLetters:
        .byte "HMEFCGRTLXKB"
CommandCount = * - CommandLetters
CommandLo:
        .lobytes CmdHelp-1, CmdMemory-1, CmdEnter-1, CmdFill-1, CmdCopy-1, CmdGo-1, CmdRegisters-1, CmdTapeList-1, CmdLoad-1, CmdRun-1, CmdClear-1, CmdBasic-1
CommandHi:
        .hibytes CmdHelp-1, CmdMemory-1, CmdEnter-1, CmdFill-1, CmdCopy-1, CmdGo-1, CmdRegisters-1, CmdTapeList-1, CmdLoad-1, CmdRun-1, CmdClear-1, CmdBasic-1

; B: back to BASIC, the program kept.
CmdBasic:
        jsr NeedEnd
        jmp BasicWarm

CmdHelp:
        jsr NeedEnd
        lda #<HelpText
        ldy #>HelpText
        jmp PrintString

HelpText:
        .byte "Commands, numbers in hex:", CH_CR
        .byte "M [from [to]]  show memory", CH_CR
        .byte "E addr bb ...  change memory", CH_CR
        .byte "F from to bb   fill", CH_CR
        .byte "C from to dest copy", CH_CR
        .byte "G addr         jump to addr", CH_CR
        .byte "R              registers", CH_CR
        .byte "T              list the tape", CH_CR
        .byte "L [name]       load from tape", CH_CR
        .byte "X              run loaded prog.", CH_CR
        .byte "K              clear the screen", CH_CR
        .byte "B              back to BASIC", CH_CR
        .byte "H or ?         this help", CH_CR
        .byte "Space stops tape and listings.", CH_CR
        .byte "Up arrow: the line before.", CH_CR, 0

CmdClear:
        jsr NeedEnd
        jmp ClearScreen

; M [from [to]]: eight lines, or every line up to to.
CmdMemory:
        lda #0
        sta use_end
        lda #8
        sta lines_left
        jsr ParseHex
        bcs @go
        lda num
        sta dump_next
        lda num+1
        sta dump_next+1
        jsr ParseHex
        bcs @go
        lda num
        sta ptr2
        lda num+1
        sta ptr2+1
        lda dump_next
        sta ptr1
        lda dump_next+1
        sta ptr1+1
        jsr CheckOrder
        inc use_end
@go:    jsr NeedEnd
@line:  lda dump_next
        sta ptr1
        lda dump_next+1
        sta ptr1+1
        jsr DumpLine
        lda dump_next
        clc
        adc #8
        sta dump_next
        bcc @nowrap
        inc dump_next+1
        bne @nowrap
        rts                     ; past FFFF
@nowrap:
        lda use_end
        beq @count
        lda ptr2                ; on while dump_next <= ptr2
        cmp dump_next
        lda ptr2+1
        sbc dump_next+1
        bcc @stop
        jmp @more
@count: dec lines_left
        beq @stop
@more:  jsr KeyPoll             ; a key stops the listing
        jsr KeyAvailable
        bcc @line
        jsr KeyFlush
@stop:  rts

; One line of M: address, 8 bytes in two groups, the same as text.
DumpLine:
        lda ptr1
        sta num
        lda ptr1+1
        sta num+1
        jsr PrintHex16
        ldy #0
@hex:   tya
        and #3
        bne @nosp
        jsr PrintSpace
@nosp:  lda (ptr1),y
        jsr PrintHex
        iny
        cpy #8
        bne @hex
        jsr PrintSpace
        ldy #0
@text:  lda (ptr1),y
        cmp #$20
        bcc @dot
        cmp #$7F
        bcc @show
@dot:   lda #'.'
@show:  jsr PutChar
        iny
        cpy #8
        bne @text
        jmp NewLine

; E addr bb ...: stores the bytes from addr on and shows them.
CmdEnter:
        jsr NeedHex
        lda num
        sta ptr1
        sta dump_next
        lda num+1
        sta ptr1+1
        sta dump_next+1
        lda #0
        sta count
@next:  jsr ParseHex
        bcs @end
        lda num+1
        bne @big
        lda ptr1                ; this byte's address must be free to change
        sta ptr2
        lda ptr1+1
        sta ptr2+1
        jsr CheckRange
        ldy #0
        lda num
        sta (ptr1),y
        inc count
        inc ptr1
        bne @next
        inc ptr1+1
        jmp @next
@big:   jsr MonitorError
        .byte "a byte is 00 to FF", 0
@end:   lda count
        bne @show
        jsr MonitorError
        .byte "no bytes given", 0
@show:  lda dump_next
        sta ptr1
        lda dump_next+1
        sta ptr1+1
        jmp DumpLine

; Reads from and to into ptr1 and ptr2, checked.
ParseRange:
        jsr NeedHex
        lda num
        sta ptr1
        lda num+1
        sta ptr1+1
        jsr NeedHex
        lda num
        sta ptr2
        lda num+1
        sta ptr2+1
        jmp CheckOrder

; F from to bb
CmdFill:
        jsr ParseRange
        jsr NeedByte
        sta fill_byte
        jsr NeedEnd
        jsr CheckRange
        ldy #0
@store: lda fill_byte
        sta (ptr1),y
        lda ptr1
        cmp ptr2
        bne @on
        lda ptr1+1
        cmp ptr2+1
        beq @done
@on:    inc ptr1
        bne @store
        inc ptr1+1
        jmp @store
@done:  rts

; C from to dest: copies from..to to dest, overlapping or not.
CmdCopy:
        jsr ParseRange
        ; count := to - from
        lda ptr2
        sec
        sbc ptr1
        sta count
        lda ptr2+1
        sbc ptr1+1
        sta count+1
        jsr NeedHex             ; dest into ptr3
        lda num
        sta ptr3
        lda num+1
        sta ptr3+1
        jsr NeedEnd
        ; the destination's end must not pass FFFF
        lda ptr3
        clc
        adc count
        lda ptr3+1
        adc count+1
        bcc @fits
        jsr MonitorError
        .byte "copy runs past FFFF", 0
@fits:  ; the destination range must be free to change
        lda ptr1
        pha
        lda ptr1+1
        pha
        lda ptr2
        pha
        lda ptr2+1
        pha
        lda ptr3
        sta ptr1
        clc
        adc count
        sta ptr2
        lda ptr3+1
        sta ptr1+1
        adc count+1
        sta ptr2+1
        jsr CheckRange
        pla
        sta ptr2+1
        pla
        sta ptr2
        pla
        sta ptr1+1
        pla
        sta ptr1
        ldy #0
        ; copying upwards over itself goes from the end down
        lda ptr3
        cmp ptr1
        lda ptr3+1
        sbc ptr1+1
        bcs @down
@up:    lda (ptr1),y
        sta (ptr3),y
        lda count
        ora count+1
        beq @done
        lda count
        bne @dec1
        dec count+1
@dec1:  dec count
        inc ptr1
        bne @inc2
        inc ptr1+1
@inc2:  inc ptr3
        bne @up
        inc ptr3+1
        jmp @up
@down:  ; ptr1 := to, ptr3 := dest + count
        lda ptr2
        sta ptr1
        lda ptr2+1
        sta ptr1+1
        lda ptr3
        clc
        adc count
        sta ptr3
        lda ptr3+1
        adc count+1
        sta ptr3+1
@back:  lda (ptr1),y
        sta (ptr3),y
        lda count
        ora count+1
        beq @done
        lda count
        bne @dec2
        dec count+1
@dec2:  dec count
        lda ptr1
        bne @dec3
        dec ptr1+1
@dec3:  dec ptr1
        lda ptr3
        bne @dec4
        dec ptr3+1
@dec4:  dec ptr3
        jmp @back
@done:  rts

; G addr: calls addr; a program that ends with RTS comes back to the prompt.
CmdGo:
        jsr NeedHex
        jsr NeedEnd
CallNum:
        jsr @call
        jmp MonitorWarm
@call:  jmp (num)

; X: runs the program that L loaded.
CmdRun:
        jsr NeedEnd
        lda loaded_ok
        bne @go
        jsr MonitorError
        .byte "nothing loaded yet", 0
@go:    lda loaded_start
        sta num
        lda loaded_start+1
        sta num+1
        jmp CallNum

; R: the registers as the last BRK or NMI left them.
CmdRegisters:
        jsr NeedEnd
        lda break_kind
        bne ShowRegisters
        jsr PrintInline
        .byte "No BRK or NMI yet.", CH_CR, 0
        rts
ShowRegisters:
        jsr PrintInline
        .byte "PC   A  X  Y  S  NV-BDIZC", CH_CR, 0
        lda reg_pc
        sta num
        lda reg_pc+1
        sta num+1
        jsr PrintHex16
        jsr PrintSpace
        lda reg_a
        jsr PrintHex
        jsr PrintSpace
        lda reg_x
        jsr PrintHex
        jsr PrintSpace
        lda reg_y
        jsr PrintHex
        jsr PrintSpace
        lda reg_s
        jsr PrintHex
        jsr PrintSpace
        lda reg_p
        sta num
        ldx #8
@bit:   asl num
        lda #'0'
        adc #0
        jsr PutChar
        dex
        bne @bit
        jmp NewLine
