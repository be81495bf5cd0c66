; SPDX-License-Identifier: MIT
; Every documented opcode in every addressing mode, with its flags.
; Success trap $0403; failure trap $040A with the failing check's number in
; A (low) and X (high); see check.inc.
;
; The operand of the memory modes lives at $10 and $0300, reached as:
;   zp $10, zp,X $0C+4, abs $0300, abs,X $02FC+4, abs,Y $02F8+8,
;   (zp,X) ($1C+4) -> $20/$21 = $0300, (zp),Y ($22) = $02F8, +8
; SETUP leaves X = 4 and Y = 8 for them.

        .include "check.inc"

operand = $10
operand_abs = $0300

; op in all eight modes of the arithmetic and logic group: A and P before,
; the operand, A and P after.
.macro ALU_ALL op, ain, pin, m, aout, pout
        lda     #m
        sta     operand
        sta     operand_abs
        TEST
        SETUP   ain, pin
        op      #m
        EXPECT_AP aout, pout
        TEST
        SETUP   ain, pin
        op      operand
        EXPECT_AP aout, pout
        TEST
        SETUP   ain, pin
        op      operand-4,x
        EXPECT_AP aout, pout
        TEST
        SETUP   ain, pin
        op      operand_abs
        EXPECT_AP aout, pout
        TEST
        SETUP   ain, pin
        op      operand_abs-4,x
        EXPECT_AP aout, pout
        TEST
        SETUP   ain, pin
        op      operand_abs-8,y
        EXPECT_AP aout, pout
        TEST
        SETUP   ain, pin
        op      ($1C,x)
        EXPECT_AP aout, pout
        TEST
        SETUP   ain, pin
        op      ($22),y
        EXPECT_AP aout, pout
.endmacro

; A read-modify-write op in its memory modes and, if given, on A.
.macro RMW_MEM op, min, pin, mout, pout
        lda     #min
        sta     operand
        sta     operand_abs
        TEST
        SETUP   $00, pin
        op      operand
        EXPECT_MEM operand, mout
        EXPECT_P pout
        lda     #min
        sta     operand
        TEST
        SETUP   $00, pin
        op      operand-4,x
        EXPECT_MEM operand, mout
        EXPECT_P pout
        TEST
        SETUP   $00, pin
        op      operand_abs
        EXPECT_MEM operand_abs, mout
        EXPECT_P pout
        lda     #min
        sta     operand_abs
        TEST
        SETUP   $00, pin
        op      operand_abs-4,x
        EXPECT_MEM operand_abs, mout
        EXPECT_P pout
.endmacro

.macro RMW_ALL op, min, pin, mout, pout
        RMW_MEM op, min, pin, mout, pout
        TEST
        SETUP   min, pin
        op      a
        EXPECT_AP mout, pout
.endmacro

.macro CLEAR_TARGETS
        lda     #0
        sta     operand
        sta     operand_abs
.endmacro

        PROGRAM_START

        ; Pointers for the indirect modes.
        lda     #<operand_abs
        sta     $20
        lda     #>operand_abs
        sta     $21
        lda     #<(operand_abs-8)
        sta     $22
        lda     #>(operand_abs-8)
        sta     $23

; ---- ADC, SBC: binary and decimal ---------------------------------------
        ALU_ALL adc, $50, $20, $50, $A0, $E0
        ALU_ALL adc, $FF, $E2, $01, $00, $23
        ALU_ALL adc, $7F, $21, $00, $80, $E0
        ALU_ALL adc, $58, $29, $46, $05, $29    ; decimal: only C changes
        ALU_ALL adc, $50, $EA, $50, $00, $EB
        ALU_ALL sbc, $50, $21, $B0, $A0, $E0
        ALU_ALL sbc, $50, $E1, $50, $00, $23
        ALU_ALL sbc, $50, $20, $50, $FF, $A0    ; borrow in
        ALU_ALL sbc, $00, $29, $01, $99, $28    ; decimal
        ALU_ALL sbc, $10, $E9, $01, $09, $E9

; ---- AND, ORA, EOR, LDA, CMP --------------------------------------------
        ALU_ALL and, $F0, $20, $3C, $30, $20
        ALU_ALL and, $0F, $20, $F0, $00, $22
        ALU_ALL and, $FF, $63, $80, $80, $E1
        ALU_ALL ora, $80, $22, $01, $81, $A0
        ALU_ALL ora, $00, $A0, $00, $00, $22
        ALU_ALL eor, $FF, $20, $FF, $00, $22
        ALU_ALL eor, $0F, $22, $F0, $FF, $A0
        ALU_ALL lda, $00, $22, $80, $80, $A0
        ALU_ALL lda, $FF, $A0, $00, $00, $22
        ALU_ALL lda, $00, $E3, $01, $01, $61
        ALU_ALL cmp, $42, $60, $42, $42, $63
        ALU_ALL cmp, $41, $21, $42, $41, $A0
        ALU_ALL cmp, $43, $E2, $42, $43, $61

; ---- STA in all its modes: writes A, changes no flag ---------------------
        CLEAR_TARGETS
        TEST
        SETUP   $5A, $E3
        sta     operand
        EXPECT_MEM operand, $5A
        EXPECT_AP $5A, $E3
        CLEAR_TARGETS
        TEST
        SETUP   $5B, $20
        sta     operand-4,x
        EXPECT_MEM operand, $5B
        EXPECT_AP $5B, $20
        CLEAR_TARGETS
        TEST
        SETUP   $5C, $E3
        sta     operand_abs
        EXPECT_MEM operand_abs, $5C
        EXPECT_AP $5C, $E3
        CLEAR_TARGETS
        TEST
        SETUP   $5D, $E3
        sta     operand_abs-4,x
        EXPECT_MEM operand_abs, $5D
        EXPECT_AP $5D, $E3
        CLEAR_TARGETS
        TEST
        SETUP   $5E, $E3
        sta     operand_abs-8,y
        EXPECT_MEM operand_abs, $5E
        EXPECT_AP $5E, $E3
        CLEAR_TARGETS
        TEST
        SETUP   $5F, $E3
        sta     ($1C,x)
        EXPECT_MEM operand_abs, $5F
        EXPECT_AP $5F, $E3
        CLEAR_TARGETS
        TEST
        SETUP   $60, $22
        sta     ($22),y
        EXPECT_MEM operand_abs, $60
        EXPECT_AP $60, $22

; ---- Shifts, rotates, INC, DEC -------------------------------------------
        RMW_ALL asl, $81, $20, $02, $21
        RMW_ALL asl, $40, $61, $80, $E0
        RMW_ALL asl, $80, $20, $00, $23
        RMW_ALL lsr, $01, $A0, $00, $23
        RMW_ALL lsr, $80, $21, $40, $20
        RMW_ALL rol, $80, $20, $00, $23
        RMW_ALL rol, $40, $21, $81, $A0
        RMW_ALL ror, $01, $20, $00, $23
        RMW_ALL ror, $02, $21, $81, $A0
        RMW_MEM inc, $7F, $20, $80, $A0
        RMW_MEM inc, $FF, $21, $00, $23
        RMW_MEM dec, $01, $A1, $00, $23
        RMW_MEM dec, $00, $62, $FF, $E0

; ---- LDX, LDY ------------------------------------------------------------
        lda     #$80
        sta     operand
        sta     operand_abs
        TEST
        SETUP   $00, $22
        ldx     #$80
        EXPECT_X $80
        EXPECT_P $A0
        TEST
        SETUP   $00, $22
        ldx     operand
        EXPECT_X $80
        EXPECT_P $A0
        TEST
        SETUP   $00, $22
        ldx     operand-8,y
        EXPECT_X $80
        EXPECT_P $A0
        TEST
        SETUP   $00, $22
        ldx     operand_abs
        EXPECT_X $80
        EXPECT_P $A0
        TEST
        SETUP   $00, $22
        ldx     operand_abs-8,y
        EXPECT_X $80
        EXPECT_P $A0
        TEST
        SETUP   $00, $A1
        ldy     #$00
        EXPECT_Y $00
        EXPECT_P $23
        lda     #$00
        sta     operand
        sta     operand_abs
        TEST
        SETUP   $00, $A1
        ldy     operand
        EXPECT_Y $00
        EXPECT_P $23
        TEST
        SETUP   $00, $A1
        ldy     operand-4,x
        EXPECT_Y $00
        EXPECT_P $23
        TEST
        SETUP   $00, $A1
        ldy     operand_abs
        EXPECT_Y $00
        EXPECT_P $23
        TEST
        SETUP   $00, $A1
        ldy     operand_abs-4,x
        EXPECT_Y $00
        EXPECT_P $23

; ---- STX, STY ------------------------------------------------------------
        CLEAR_TARGETS
        TEST
        SETUP_XY $00, $84, $08, $A1
        stx     operand
        EXPECT_MEM operand, $84
        EXPECT_P $A1
        CLEAR_TARGETS
        TEST
        SETUP_XY $00, $85, $08, $22
        stx     operand-8,y
        EXPECT_MEM operand, $85
        EXPECT_P $22
        CLEAR_TARGETS
        TEST
        SETUP_XY $00, $86, $08, $22
        stx     operand_abs
        EXPECT_MEM operand_abs, $86
        EXPECT_P $22
        CLEAR_TARGETS
        TEST
        SETUP_XY $00, $04, $87, $A1
        sty     operand
        EXPECT_MEM operand, $87
        EXPECT_P $A1
        CLEAR_TARGETS
        TEST
        SETUP_XY $00, $04, $88, $22
        sty     operand-4,x
        EXPECT_MEM operand, $88
        EXPECT_P $22
        CLEAR_TARGETS
        TEST
        SETUP_XY $00, $04, $89, $22
        sty     operand_abs
        EXPECT_MEM operand_abs, $89
        EXPECT_P $22

; ---- CPX, CPY: V unchanged ------------------------------------------------
        lda     #$42
        sta     operand
        sta     operand_abs
        TEST
        SETUP_XY $00, $42, $00, $60
        cpx     #$42
        EXPECT_P $63
        TEST
        SETUP_XY $00, $41, $00, $21
        cpx     operand
        EXPECT_P $A0
        TEST
        SETUP_XY $00, $43, $00, $E2
        cpx     operand_abs
        EXPECT_P $61
        TEST
        SETUP_XY $00, $00, $42, $60
        cpy     #$42
        EXPECT_P $63
        TEST
        SETUP_XY $00, $00, $41, $21
        cpy     operand
        EXPECT_P $A0
        TEST
        SETUP_XY $00, $00, $43, $E2
        cpy     operand_abs
        EXPECT_P $61

; ---- BIT: N and V from the operand, Z from the AND, C kept ---------------
        lda     #$C0
        sta     operand
        sta     operand_abs
        TEST
        SETUP   $3F, $21
        bit     operand
        EXPECT_AP $3F, $E3
        TEST
        SETUP   $3F, $20
        bit     operand_abs
        EXPECT_AP $3F, $E2
        lda     #$01
        sta     operand
        sta     operand_abs
        TEST
        SETUP   $01, $E2
        bit     operand
        EXPECT_AP $01, $20
        TEST
        SETUP   $01, $E3
        bit     operand_abs
        EXPECT_AP $01, $21

; ---- Transfers, increments, decrements of registers ----------------------
        TEST
        SETUP   $80, $22
        tax
        EXPECT_X $80
        EXPECT_P $A0
        TEST
        SETUP   $00, $A0
        tay
        EXPECT_Y $00
        EXPECT_P $22
        TEST
        SETUP_XY $55, $7F, $00, $A2
        txa
        EXPECT_AP $7F, $20
        TEST
        SETUP_XY $55, $00, $FF, $22
        tya
        EXPECT_AP $FF, $A0
        TEST
        SETUP_XY $00, $FF, $00, $20
        inx
        EXPECT_X $00
        EXPECT_P $22
        TEST
        SETUP_XY $00, $00, $7F, $22
        iny
        EXPECT_Y $80
        EXPECT_P $A0
        TEST
        SETUP_XY $00, $00, $00, $22
        dex
        EXPECT_X $FF
        EXPECT_P $A0
        TEST
        SETUP_XY $00, $00, $01, $A0
        dey
        EXPECT_Y $00
        EXPECT_P $22
        ; TSX sees the stack pointer; TXS changes no flag.
        TEST
        tsx
        stx     $30
        SETUP_XY $00, $80, $00, $22
        txs
        EXPECT_P $22
        SETUP   $00, $22
        tsx
        EXPECT_X $80
        EXPECT_P $A0
        ldx     $30
        txs

; ---- Stack: PHA, PLA, PHP, PLP -------------------------------------------
        TEST
        SETUP   $80, $22
        pha
        lda     #$00
        pla
        EXPECT_AP $80, $A0
        TEST
        lda     #$00
        pha
        plp
        EXPECT_P $20            ; bit 5 forced on
        TEST
        lda     #$FF
        pha
        plp
        php                     ; B is a real bit here: pushed as it is
        pla
        cmp     #$FF
        FAIL_UNLESS_EQUAL
        SETUP   $00, $20        ; B clear again

; ---- Flag instructions ----------------------------------------------------
        TEST
        SETUP   $00, $20
        sec
        EXPECT_P $21
        TEST
        SETUP   $00, $E3
        clc
        EXPECT_P $E2
        TEST
        SETUP   $00, $20
        sed
        EXPECT_P $28
        TEST
        SETUP   $00, $2B
        cld
        EXPECT_P $23
        TEST
        SETUP   $00, $E3
        clv
        EXPECT_P $A3
        TEST
        SETUP   $00, $20
        sei
        EXPECT_P $24
        TEST
        SETUP   $00, $24
        cli
        EXPECT_P $20
        TEST
        SETUP   $77, $E3
        nop
        EXPECT_AP $77, $E3

; ---- Branches, taken and not taken, both directions -----------------------
.macro BRANCH_TAKEN op, pval
        TEST
        SETUP   $00, pval
        op      :+
        jmp     fail
:
.endmacro
.macro BRANCH_NOT_TAKEN op, pval
        TEST
        SETUP   $00, pval
        op      :+
        jmp     :++
:       jmp     fail
:
.endmacro
        BRANCH_TAKEN bpl, $63
        BRANCH_NOT_TAKEN bpl, $A0
        BRANCH_TAKEN bmi, $A0
        BRANCH_NOT_TAKEN bmi, $63
        BRANCH_TAKEN bvc, $A3
        BRANCH_NOT_TAKEN bvc, $60
        BRANCH_TAKEN bvs, $60
        BRANCH_NOT_TAKEN bvs, $A3
        BRANCH_TAKEN bcc, $E2
        BRANCH_NOT_TAKEN bcc, $21
        BRANCH_TAKEN bcs, $21
        BRANCH_NOT_TAKEN bcs, $E2
        BRANCH_TAKEN bne, $E1
        BRANCH_NOT_TAKEN bne, $22
        BRANCH_TAKEN beq, $22
        BRANCH_NOT_TAKEN beq, $E1
        ; Backward: a counted loop.
        TEST
        lda     #0
        ldx     #5
:       clc
        adc     #3
        dex
        bne     :-
        cmp     #15
        FAIL_UNLESS_EQUAL

; ---- Jumps, subroutines, returns, BRK --------------------------------------
        TEST
        jmp     :+
        jmp     fail
:
        ; JMP (ind) takes the high byte from across the page boundary.
        TEST
        lda     #<jmp_target
        sta     $02FF
        lda     #>jmp_target
        sta     $0300
        lda     #>fail
        sta     $0200
        .byte   $6C             ; jmp ($02FF), written out: the assembler
        .word   $02FF           ; warns about exactly this case
        jmp     fail
jmp_target:
        ; JSR pushes the address of its own last byte; RTS returns after it.
        TEST
        lda     #0
        sta     $30
        jsr     subroutine
jsr_last = * - 1
        lda     $30
        cmp     #1
        FAIL_UNLESS_EQUAL
        tsx
        cpx     #$FF
        FAIL_UNLESS_EQUAL
        ; RTI pulls P (bit 5 forced), then PC, with no +1.
        TEST
        lda     #>rti_target
        pha
        lda     #<rti_target
        pha
        lda     #$C3
        pha
        lda     #$00
        rti
        jmp     fail
rti_target:
        EXPECT_P $E3
        ; BRK skips a byte, pushes P with B set, clears D, sets I, and
        ; continues at the IRQ vector.
        TEST
        lda     #<brk_handler
        sta     $FFFE
        lda     #>brk_handler
        sta     $FFFF
        SETUP   $00, $29
        brk
brk_padding:
        .byte   $EA
brk_return:
        EXPECT_P $29            ; the P the handler left on the stack
        SETUP   $00, $20

; ---- Opcodes outside the documented set: one-byte no-operations ---------
        TEST
        SETUP_XY $5A, $00, $33, $E3
        .repeat 16, hi
          .if hi <> 10
            .byte hi*16+$02
            inx
          .endif
        .endrepeat
        .repeat 16, hi
          .byte hi*16+$03
          inx
          .byte hi*16+$07
          inx
          .byte hi*16+$0B
          inx
          .byte hi*16+$0F
          inx
        .endrepeat
        .byte $04, $E8, $14, $E8, $34, $E8, $44, $E8, $54, $E8, $64, $E8, $74, $E8
        .byte $D4, $E8, $F4, $E8, $0C, $E8, $1C, $E8, $3C, $E8, $5C, $E8, $7C, $E8
        .byte $9C, $E8, $DC, $E8, $FC, $E8, $1A, $E8, $3A, $E8, $5A, $E8, $7A, $E8
        .byte $DA, $E8, $FA, $E8, $80, $E8, $89, $E8, $9E, $E8
        php
        cpx     #(15 + 64 + 26)         ; $A2 (LDX #) is left out above
        FAIL_UNLESS_EQUAL
        plp
        EXPECT_Y $33
        EXPECT_AP $5A, $61              ; the INXs changed N and Z only
        jmp     pass

subroutine:
        inc     $30
        tsx
        lda     $0101,x
        cmp     #<jsr_last
        FAIL_UNLESS_EQUAL
        lda     $0102,x
        cmp     #>jsr_last
        FAIL_UNLESS_EQUAL
        rts

brk_handler:
        php
        pla
        cmp     #$25            ; I set, D clear, C kept, B as it was (clear)
        FAIL_UNLESS_EQUAL
        tsx
        lda     $0101,x         ; pushed P: B set
        cmp     #$39
        FAIL_UNLESS_EQUAL
        lda     $0102,x
        cmp     #<brk_return
        FAIL_UNLESS_EQUAL
        lda     $0103,x
        cmp     #>brk_return
        FAIL_UNLESS_EQUAL
        lda     #$29            ; return with B clear again
        sta     $0101,x
        rti
