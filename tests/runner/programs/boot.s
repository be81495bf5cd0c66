; SPDX-License-Identifier: MIT
; A CRT ROM that copies the first BASIC ROM byte to 0x0010, marks 0x0011
; and traps; its vectors point at the start.
        .code
reset:  lda $C000
        sta $10
        lda #$A5
        sta $11
done:   jmp done
nmi:    rti

        .segment "VECTORS"
        .word nmi, reset, nmi
