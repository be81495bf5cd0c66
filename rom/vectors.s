; SPDX-License-Identifier: MIT
; The CRT slot: the jump table for programs, the start after reset, and the
; entries of BRK, IRQ and NMI.
.include "lurak.inc"

.segment "BSS"
reg_a:      .res 1              ; the processor's registers as a BRK or NMI
reg_x:      .res 1              ; found them
reg_y:      .res 1
reg_p:      .res 1
reg_s:      .res 1
reg_pc:     .res 2
break_kind: .res 1              ; 0 none yet, 1 BRK, 2 NMI
test_char:  .res 1              ; what KeyTest hands back

.segment "JUMPTAB"
        jmp MonitorWarm         ; $E000
        jmp PutChar             ; $E003
        jmp GetKey              ; $E006
        jmp KeyTest             ; $E009
        jmp PrintString         ; $E00C
        jmp ClearScreen         ; $E00F
        jmp SetPos              ; $E012
        jmp PrintHex            ; $E015
        jmp Beep                ; $E018

.segment "CRTCODE"

; C set and the code in A when a key is waiting (it is taken), else C
; clear. Looks at the keyboard once. Keeps X and Y and the shared pointers.
KeyTest:
        txa
        pha
        tya
        pha
        jsr KeyPoll
        jsr KeyTakeOrNot
        sta test_char
        pla
        tay
        pla
        tax
        lda test_char
        rts
KeyTakeOrNot:
        jsr KeyAvailable
        bcc @none
        jsr GetKey              ; returns at once: a key is waiting
        sec
@none:  rts

Reset:
        sei
        cld
        ldx #$FF
        txs
        ; the monitor's own memory starts out clear
        lda #0
        ldx #$3F
@zp:    sta $C0,x
        dex
        bpl @zp
        ldx #0
@ram:   sta $0200,x
        sta $0300,x
        inx
        bne @ram
        jsr KeyInit
        jsr ClearScreen
        ; the BASIC slot must hold the monitor that belongs to this image
        ldx #SignatureEnd - Signature - 1
@sig:   lda Signature,x
        cmp $C006,x
        bne @foreign
        dex
        bpl @sig
        jmp BasicCold
@foreign:
        jsr PrintInline
        .byte "The BASIC slot holds no", CH_CR
        .byte "matching monitor.", CH_CR, 0
@echo:  jsr GetKey
        jsr PutChar
        jmp @echo

Signature:
        .byte "LURAK-MON"
SignatureEnd:

; BRK and IRQ share a vector; the B bit of the pushed status tells them
; apart. An IRQ has nothing to serve here and returns at once.
IrqEntry:
        sta reg_a
        pla
        pha
        and #$10
        bne @brk
        lda reg_a
        rti
@brk:   lda #1
        bne SaveRegisters

NmiEntry:
        sta reg_a
        lda #2
SaveRegisters:
        sta break_kind
        stx reg_x
        sty reg_y
        pla
        sta reg_p
        pla
        sta reg_pc
        pla
        sta reg_pc+1
        tsx
        stx reg_s
        cld
        lda break_kind
        cmp #1
        bne @show
        ; BRK pushes the address two bytes past itself
        lda reg_pc
        sec
        sbc #2
        sta reg_pc
        bcs @show
        dec reg_pc+1
@show:  jmp MonitorBreak

.segment "VECTORS"
        .word NmiEntry, Reset, IrqEntry
