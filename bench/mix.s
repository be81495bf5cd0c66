; SPDX-License-Identifier: MIT
; A workload for measuring the core: an endless round of the kinds of work
; the machine's software does. Loaded and started at $0400 in RAM; touches
; page zero, the stack, $0200-$03FF, $1000-$2FFF and the screen at $6000.

src     = $F0           ; pointers of the block moves
dst     = $F2
count   = $F4
acc     = $F6           ; 16-bit accumulator
mul1    = $F8
mul2    = $F9
prod    = $FA           ; 16-bit product
bcdsum  = $FC           ; 3-byte BCD counter

        .segment "CODE"
start:  ldx     #$FF
        txs
        cld
round:
; Block move through pointers: 8 pages from $1000 to the screen.
        lda     #$00
        sta     src
        sta     dst
        lda     #$10
        sta     src+1
        lda     #$60
        sta     dst+1
        ldx     #8
        ldy     #0
copy:   lda     (src),y
        sta     (dst),y
        iny
        bne     copy
        inc     src+1
        inc     dst+1
        dex
        bne     copy

; Block move with absolute indexing, backwards: $2000 -> $2100.
        ldx     #0
move2:  lda     $2000,x
        sta     $2100,x
        dex
        bne     move2

; Fill a page.
        lda     #$AA
        ldx     #0
fill:   sta     $0200,x
        inx
        bne     fill

; Binary arithmetic: a 16-bit sum over a table, and shift-and-add products.
        lda     #0
        sta     acc
        sta     acc+1
        ldx     #0
sum:    lda     $1000,x
        clc
        adc     acc
        sta     acc
        lda     acc+1
        adc     #0
        sta     acc+1
        inx
        bne     sum

        ldx     #32
mulloop:
        txa
        sta     mul1
        eor     #$5A
        sta     mul2
        jsr     multiply
        lda     prod
        sec
        sbc     acc
        sta     acc
        lda     prod+1
        sbc     acc+1
        sta     acc+1
        dex
        bne     mulloop

; Decimal arithmetic: a BCD counter and BCD subtraction.
        sed
        ldx     #100
bcdloop:
        clc
        lda     bcdsum
        adc     #$37
        sta     bcdsum
        lda     bcdsum+1
        adc     #0
        sta     bcdsum+1
        lda     bcdsum+2
        adc     #0
        sta     bcdsum+2
        sec
        lda     bcdsum
        sbc     #$12
        sta     $0300,x
        dex
        bne     bcdloop
        cld

; Subroutine calls with stack traffic: save and restore registers.
        ldy     #64
calls:  jsr     saveregs
        dey
        bne     calls

; Search: compare a table against a value, counting matches.
        ldx     #0
        ldy     #0
search: lda     $2000,x
        cmp     #$40
        bcc     :+
        iny
:       bit     $0200
        inx
        bne     search
        sty     count

; Shifts and read-modify-write on memory.
        ldx     #0
rmw:    asl     $2000,x
        rol     $2001,x
        lsr     $2100,x
        inc     $2200,x
        inx
        bne     rmw

        jmp     round

; prod := mul1 * mul2 (8 x 8 -> 16 bits).
multiply:
        lda     #0
        sta     prod
        sta     prod+1
        lda     mul2
        sta     count
        ldy     #8
mbit:   lsr     mul1
        bcc     :+
        clc
        lda     prod+1
        adc     count
        sta     prod+1
:       ror     prod+1
        ror     prod
        dey
        bne     mbit
        rts

saveregs:
        php
        pha
        txa
        pha
        tya
        pha
        jsr     leaf
        pla
        tay
        pla
        tax
        pla
        plp
        rts
leaf:   lda     count
        clc
        adc     #1
        sta     count
        rts
