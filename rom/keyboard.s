; SPDX-License-Identifier: MIT
; The keyboard: the matrix is read at 20 addresses; a held key reads 0 on
; its bit. A key press counts once the whole matrix has read the same in
; two ticks in a row (debouncing); a key held on repeats after a delay.
; Characters go into a small buffer, so keys typed while the screen scrolls
; are kept.
.include "lurak.inc"

KEY_ROWS     = 20
REPEAT_DELAY = 200              ; ticks before a held key repeats (about half a second)
REPEAT_RATE  = 20               ; ticks between repeats (about 20 a second)
BUFFER_SIZE  = 16               ; a power of two
TICK_DELAY   = 150              ; idle loop passes per tick: a tick is some 3000 to 4000 cycles

.segment "ZEROPAGE"
key_ptr:     .res 2             ; the matrix address being read: the
                                ; commands' pointers stay as they were

.export KeyAddrLo, KeyAddrHi, KeyNotModifier, KeyPlain, KeyShifted

.segment "BSS"
key_char:    .res 1             ; the key GetKey hands back
key_now:     .res KEY_ROWS      ; this tick's matrix, a 1 for each held key
key_last:    .res KEY_ROWS      ; the previous tick's
key_stable:  .res KEY_ROWS      ; the last matrix that held still for two ticks
key_buffer:  .res BUFFER_SIZE
key_head:    .res 1
key_tail:    .res 1
repeat_key:  .res 1             ; key number being repeated, $FF none
repeat_row:  .res 1
repeat_bit:  .res 1
repeat_wait: .res 1
new_bits:    .res 1
key_row:     .res 1

.segment "CRTCODE"

KeyInit:
        lda #0
        ldx #KEY_ROWS - 1
@clear: sta key_last,x
        sta key_stable,x
        dex
        bpl @clear
        sta key_head
        sta key_tail
        lda #$FF
        sta repeat_key
        rts

; One keyboard tick. Keeps no register, but the shared pointers and num.
KeyPoll:
        ; read the matrix
        ldx #KEY_ROWS - 1
@read:  lda KeyAddrLo,x
        sta key_ptr
        lda KeyAddrHi,x
        sta key_ptr+1
        ldy #0
        lda (key_ptr),y
        eor #$F0
        and #$F0
        sta key_now,x
        dex
        bpl @read
        ; a matrix that changed since the last tick is not believed yet
        ldy #0
        ldx #KEY_ROWS - 1
@cmp:   lda key_now,x
        cmp key_last,x
        beq @same
        iny
        sta key_last,x
@same:  dex
        bpl @cmp
        tya
        beq @steady
        rts
@steady:
        ; keys down now that were up in the last steady matrix
        ldx #KEY_ROWS - 1
@rows:  lda key_stable,x
        eor #$FF
        and key_now,x
        and KeyNotModifier,x
        beq @nextrow
        sta new_bits
        stx key_row
        ldy #0                  ; bit 7 is key 0 of the row
@bits:  asl new_bits
        bcc @nextbit
        ; key number = 4 * row + position
        txa
        asl a
        asl a
        sty repeat_bit
        ora repeat_bit
        sta repeat_key
        lda key_row
        sta repeat_row
        lda BitOfPosition,y
        sta repeat_bit
        lda #REPEAT_DELAY
        sta repeat_wait
        tya
        pha
        jsr QueueKey
        pla
        tay
        ldx key_row
@nextbit:
        iny
        cpy #4
        bne @bits
@nextrow:
        lda key_now,x
        sta key_stable,x
        dex
        bpl @rows
        ; the key pressed last repeats while it stays down
        ldx repeat_key
        cpx #$FF
        beq @done
        ldx repeat_row
        lda key_stable,x
        and repeat_bit
        bne @held
        lda #$FF
        sta repeat_key
@done:  rts
@held:  dec repeat_wait
        bne @done
        lda #REPEAT_RATE
        sta repeat_wait
        ; falls into QueueKey

; Puts the character of repeat_key, as Shift and Control make it, into the
; buffer and clicks. A full buffer drops it.
QueueKey:
        ldx repeat_key
        lda key_stable + 3      ; Shift is bit 5 of the fourth row
        ora key_now + 3
        and #$20
        beq @plain
        lda KeyShifted,x
        jmp @got
@plain: lda KeyPlain,x
@got:   beq @none
        tay
        lda key_stable + 1      ; Control is bit 5 of the second row
        ora key_now + 1
        and #$20
        beq @store
        tya
        and #$DF                ; Control with a letter: codes 1 to 26
        cmp #'A'
        bcc @store
        cmp #'Z' + 1
        bcs @store
        and #$1F
        tay
@store: lda key_tail
        clc
        adc #1
        and #BUFFER_SIZE - 1
        cmp key_head
        beq @none               ; full
        ldx key_tail
        sta key_tail
        tya
        sta key_buffer,x
        jmp Click
@none:  rts

; C set and the next character in A when one is waiting (it stays in the
; buffer), else C clear.
KeyAvailable:
        ldx key_head
        cpx key_tail
        beq @empty
        lda key_buffer,x
        sec
        rts
@empty: clc
        rts

; Takes the waiting character: C set and the code in A, or C clear.
KeyTake:
        jsr KeyAvailable
        bcc @none
        pha
        inx
        txa
        and #BUFFER_SIZE - 1
        sta key_head
        pla
        sec
@none:  rts

; Forgets every key typed so far.
KeyFlush:
        lda key_tail
        sta key_head
        rts

; Waits for a key with the cursor blinking and returns its code in A.
; Keeps X and Y and the shared pointers.
GetKey:
        txa
        pha
        tya
        pha
        jsr CursorOn
@wait:  jsr KeyTake
        bcs @got
        jsr KeyPoll
        ldx #TICK_DELAY
@delay: nop
        nop
        nop
        dex
        bne @delay
        jsr CursorBlink
        jmp @wait
@got:   sta key_char
        jsr CursorOff
        pla
        tay
        pla
        tax
        lda key_char
        rts

; A short click: two speaker flips about 0.3 ms apart. Keeps X and Y.
Click:
        sta SPEAKER
        pha
        lda #60
@wait:  sec
        sbc #1
        bne @wait
        pla
        sta SPEAKER
        rts

; The error beep: about 0.1 s of a tone near 1 kHz. Keeps X and Y.
Beep:
        txa
        pha
        tya
        pha
        ldy #220
@half:  sta SPEAKER
        ldx #100
@wait:  dex
        bne @wait
        dey
        bne @half
        pla
        tay
        pla
        tax
        rts

; --- The matrix -------------------------------------------------------------
; Rows in the order of their addresses; in each row the keys on bits 7, 6,
; 5 and 4 are key positions 0 to 3. Odd addresses carry keys on bits 5 and
; 4 only.
KeyAddrLo:
        .byte <$87FC, <$87FD, <$87FA, <$87FB, <$87F6, <$87F7, <$87EE, <$87EF, <$87DE, <$87DF
        .byte <$87BE, <$87BF, <$877E, <$877F, <$86FE, <$86FF, <$85FE, <$85FF, <$83FE, <$83FF
KeyAddrHi:
        .byte >$87FC, >$87FD, >$87FA, >$87FB, >$87F6, >$87F7, >$87EE, >$87EF, >$87DE, >$87DF
        .byte >$87BE, >$87BF, >$877E, >$877F, >$86FE, >$86FF, >$85FE, >$85FF, >$83FE, >$83FF

; Shift and Control only change other keys.
KeyNotModifier:
        .byte $F0, $D0, $F0, $D0, $F0, $F0, $F0, $F0, $F0, $F0
        .byte $F0, $F0, $F0, $F0, $F0, $F0, $F0, $F0, $F0, $F0

BitOfPosition:
        .byte $80, $40, $20, $10

; Characters per key number, without and with Shift, as on a US keyboard.
KeyPlain:
        .byte CH_RIGHT, CH_DOWN, CH_UP, CH_LEFT         ; $87FC
        .byte 0, 0, 0, CH_CR                            ; $87FD  Control, Return
        .byte CH_F4, CH_F3, CH_F2, CH_F1                ; $87FA
        .byte 0, 0, 0, ' '                              ; $87FB  Shift, Space
        .byte "6tzr"                                    ; $87F6
        .byte 0, 0, "45"                                ; $87F7
        .byte "7uio"                                    ; $87EE
        .byte 0, 0, "98"                                ; $87EF
        .byte "1wqe"                                    ; $87DE
        .byte 0, 0, "32"                                ; $87DF
        .byte "mkjl"                                    ; $87BE
        .byte 0, 0, ".,"                                ; $87BF
        .byte "ysad"                                    ; $877E
        .byte 0, 0, "cx"                                ; $877F
        .byte "nghf"                                    ; $86FE
        .byte 0, 0, "vb"                                ; $86FF
        .byte "=\';"                                    ; $85FE
        .byte 0, 0, '`', CH_BS                          ; $85FF
        .byte "/[]p"                                    ; $83FE
        .byte 0, 0, "0-"                                ; $83FF
KeyShifted:
        .byte CH_RIGHT, CH_DOWN, CH_UP, CH_LEFT
        .byte 0, 0, 0, CH_CR
        .byte CH_F4, CH_F3, CH_F2, CH_F1
        .byte 0, 0, 0, ' '
        .byte "^TZR"
        .byte 0, 0, "$%"
        .byte "&UIO"
        .byte 0, 0, "(*"
        .byte "!WQE"
        .byte 0, 0, "#@"
        .byte "MKJL"
        .byte 0, 0, "><"
        .byte "YSAD"
        .byte 0, 0, "CX"
        .byte "NGHF"
        .byte 0, 0, "VB"
        .byte "+|", '"', ':'
        .byte 0, 0, '~', CH_BS
        .byte "?{}P"
        .byte 0, 0, ")_"
