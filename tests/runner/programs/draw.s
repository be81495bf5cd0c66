; SPDX-License-Identifier: MIT
; Draws a known picture: a checkerboard of 8 x 8 blocks (a lit block where
; the block column plus the block row is odd) with the main diagonal
; inverted, then traps.
        .code
ptr     = $00           ; screen address, two bytes
row     = $02           ; screen line 0..255

start:  lda #$00
        sta ptr
        lda #$60
        sta ptr+1
        lda #0
        sta row
line:   ldy #0
byte:   tya             ; block column = byte index
        eor row_block
        and #1
        beq dark
        lda #$FF
        bne put
dark:   lda #$00
put:    sta (ptr),y
        iny
        cpy #32
        bne byte
        ; The diagonal: pixel x = row sits in byte row/8, bit row%8 (bit 0 leftmost).
        lda row
        lsr
        lsr
        lsr
        tay
        lda row
        and #7
        tax
        lda bits,x
        eor (ptr),y
        sta (ptr),y
        ; next line
        clc
        lda ptr
        adc #32
        sta ptr
        bcc :+
        inc ptr+1
:       inc row
        lda row
        lsr
        lsr
        lsr
        sta row_block
        lda row
        bne line
done:   jmp done

row_block: .byte 0
bits:   .byte $01, $02, $04, $08, $10, $20, $40, $80
