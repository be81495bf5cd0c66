; SPDX-License-Identifier: MIT
; Flips the speaker every 448 cycles without end: 4 (STA) + 2 (LDX) +
; 88 * 5 - 1 (the delay loop) + 3 (JMP).
        .code
start:  sta $8800
        ldx #88
delay:  dex
        bne delay
        jmp start
