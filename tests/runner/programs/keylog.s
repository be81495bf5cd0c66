; SPDX-License-Identifier: MIT
; Scans the 20 keyboard addresses without end and logs every newly pressed
; key: one byte, address index * 8 + bit, appended at LOG (0x6000, so the
; log also shows on the screen's top lines). LOGLEN (0x0010) counts the
; entries; the matrix bytes of the last scan stay at 0x0020..0x0033.
        .code
LOGLEN  = $10
PREV    = $20
idx     = $11
newly   = $12
bitno   = $13
LOG     = $6000

start:  ldx #19
        lda #$F0
init:   sta PREV,x
        dex
        bpl init
        lda #0
        sta LOGLEN
        ldx #0
clear:  sta LOG,x
        inx
        bne clear

scan:   ldx #0
next:   stx idx
        txa
        asl
        tay
        lda addrs,y
        sta read+1
        lda addrs+1,y
        sta read+2
read:   lda $FFFF               ; the keyboard address, patched in
        tay                     ; the new byte
        eor #$FF
        and PREV,x              ; bits that were 1 and are 0 now
        and #$F0
        sta newly
        tya
        sta PREV,x
        lda #7
        sta bitno
        ldy #$80
try:    tya
        and newly
        beq skip
        lda idx
        asl
        asl
        asl
        ora bitno
        ldx LOGLEN
        sta LOG,x
        inc LOGLEN
        ldx idx
skip:   dec bitno
        tya
        lsr
        tay
        cpy #$08
        bne try
        ldx idx
        inx
        cpx #20
        bne next
        jmp scan

addrs:  .word $87FC, $87FD, $87FA, $87FB, $87F6, $87F7, $87EE, $87EF, $87DE, $87DF
        .word $87BE, $87BF, $877E, $877F, $86FE, $86FF, $85FE, $85FF, $83FE, $83FF
