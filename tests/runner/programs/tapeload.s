; SPDX-License-Identifier: MIT
; Reads one byte from the tape and traps. A pulse is a run of reads of 0x00
; followed by a run of reads of 0xFF; a long low run (more than 36 reads) is
; a 1 bit, a short one a 0 bit, least significant bit first. The byte lands
; at 0x0010, and 0x0011..0x0018 keep the eight low-run lengths.
        .code
BYTE    = $10
RUNS    = $11
count   = $19

start:  lda #0
        sta BYTE
        ldx #0
bitlp:  lda #0
        sta count
low:    inc count
        lda $87FF
        beq low
        lda count
        sta RUNS,x
high:   lda $87FF
        bne high
        lda count
        cmp #37                 ; carry set for a long run: a 1 bit
        ror BYTE
        inx
        cpx #8
        bne bitlp
done:   jmp done
