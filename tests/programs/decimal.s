; SPDX-License-Identifier: MIT
; Decimal ADC and SBC against the BCD sum and difference, computed here in
; binary, for every pair of two-digit BCD operands, both carries and two
; patterns of the other flags (N, V and Z must come out as they went in).
; Success trap $0403; failure trap $040A with A = 1 (ADC) or 2 (SBC), and
; the operands as binary numbers at $10 (A), $11 (operand), $12 (carry).

        .include "check.inc"

bcd     = $0200         ; bcd+i: i (0..99) as two BCD digits
va      = $10
vm      = $11
vc      = $12
vp      = $13           ; index into patterns
pattern = $14           ; P before the instruction: D set, C = vc
expa    = $15
expp    = $16
gota    = $17
gotp    = $18
ones    = $20
tens    = $21
carry   = $22

        PROGRAM_START

; The table, counted up digit by digit in binary.
        ldx     #0
        stx     ones
        stx     tens
build:  lda     tens
        asl     a
        asl     a
        asl     a
        asl     a
        ora     ones
        sta     bcd,x
        inc     ones
        lda     ones
        cmp     #10
        bne     :+
        lda     #0
        sta     ones
        inc     tens
:       inx
        cpx     #100
        bne     build

; Expected A and P from t (0..199) in A: the digits of t mod 100, C = t >= 100.
.macro EXPECT_FROM_T
        ldx     #0
        cmp     #100
        bcc     :+
        sbc     #100
        ldx     #1
:       tay
        lda     bcd,y
        sta     expa
        stx     carry
        lda     pattern
        and     #$FE
        ora     carry
        sta     expp
.endmacro

; A := bcd[va], P := pattern, then op with bcd[vm]; result to gota/gotp.
.macro RUN_DECIMAL op
        lda     pattern
        pha
        ldx     va
        lda     bcd,x
        ldy     vm
        plp
        op      bcd,y
        php
        cld
        sta     gota
        pla
        sta     gotp
.endmacro

.macro COMPARE_OR_FAIL number
        lda     gota
        cmp     expa
        bne     :+
        lda     gotp
        cmp     expp
        beq     :++
:       lda     #number
        sta     test_no
        jmp     fail
:
.endmacro

        lda     #0
        sta     va
loop_a: lda     #0
        sta     vm
loop_m: lda     #0
        sta     vc
loop_c: lda     #0
        sta     vp
loop_p: ldx     vp
        lda     patterns,x
        ora     vc
        sta     pattern

        ; ADC: t = a + m + c
        lda     va
        clc
        adc     vm
        clc
        adc     vc
        EXPECT_FROM_T
        RUN_DECIMAL adc
        COMPARE_OR_FAIL 1

        ; SBC: t = a - m - (1 - c) + 100, never negative
        lda     va
        clc
        adc     vc
        clc
        adc     #99
        sec
        sbc     vm
        EXPECT_FROM_T
        RUN_DECIMAL sbc
        COMPARE_OR_FAIL 2

        inc     vp
        lda     vp
        cmp     #2
        beq     :+
        jmp     loop_p
:       inc     vc
        lda     vc
        cmp     #2
        beq     :+
        jmp     loop_c
:       inc     vm
        lda     vm
        cmp     #100
        beq     :+
        jmp     loop_m
:       inc     va
        lda     va
        cmp     #100
        beq     :+
        jmp     loop_a
:       jmp     pass

patterns:
        .byte   $28             ; D only
        .byte   $EA             ; D with N, V and Z set
