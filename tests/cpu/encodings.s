; SPDX-License-Identifier: MIT
; Every instruction of the published 6502 set once, in the order of its
; opcode value, written the way the assembler reads it. The core's opcode
; table must name the same operation and addressing mode for each byte the
; assembler produces (Cpu6502TableTest). Zero-page operands are $10,
; absolute ones $1234; branches go to the next instruction.
.segment "CODE"
  brk
  ora ($10,x)
  ora $10
  asl $10
  php
  ora #$10
  asl a
  ora $1234
  asl $1234
  bpl *+2
  ora ($10),y
  ora $10,x
  asl $10,x
  clc
  ora $1234,y
  ora $1234,x
  asl $1234,x
  jsr $1234
  and ($10,x)
  bit $10
  and $10
  rol $10
  plp
  and #$10
  rol a
  bit $1234
  and $1234
  rol $1234
  bmi *+2
  and ($10),y
  and $10,x
  rol $10,x
  sec
  and $1234,y
  and $1234,x
  rol $1234,x
  rti
  eor ($10,x)
  eor $10
  lsr $10
  pha
  eor #$10
  lsr a
  jmp $1234
  eor $1234
  lsr $1234
  bvc *+2
  eor ($10),y
  eor $10,x
  lsr $10,x
  cli
  eor $1234,y
  eor $1234,x
  lsr $1234,x
  rts
  adc ($10,x)
  adc $10
  ror $10
  pla
  adc #$10
  ror a
  jmp ($1234)
  adc $1234
  ror $1234
  bvs *+2
  adc ($10),y
  adc $10,x
  ror $10,x
  sei
  adc $1234,y
  adc $1234,x
  ror $1234,x
  sta ($10,x)
  sty $10
  sta $10
  stx $10
  dey
  txa
  sty $1234
  sta $1234
  stx $1234
  bcc *+2
  sta ($10),y
  sty $10,x
  sta $10,x
  stx $10,y
  tya
  sta $1234,y
  txs
  sta $1234,x
  ldy #$10
  lda ($10,x)
  ldx #$10
  ldy $10
  lda $10
  ldx $10
  tay
  lda #$10
  tax
  ldy $1234
  lda $1234
  ldx $1234
  bcs *+2
  lda ($10),y
  ldy $10,x
  lda $10,x
  ldx $10,y
  clv
  lda $1234,y
  tsx
  ldy $1234,x
  lda $1234,x
  ldx $1234,y
  cpy #$10
  cmp ($10,x)
  cpy $10
  cmp $10
  dec $10
  iny
  cmp #$10
  dex
  cpy $1234
  cmp $1234
  dec $1234
  bne *+2
  cmp ($10),y
  cmp $10,x
  dec $10,x
  cld
  cmp $1234,y
  cmp $1234,x
  dec $1234,x
  cpx #$10
  sbc ($10,x)
  cpx $10
  sbc $10
  inc $10
  inx
  sbc #$10
  nop
  cpx $1234
  sbc $1234
  inc $1234
  beq *+2
  sbc ($10),y
  sbc $10,x
  inc $10,x
  sed
  sbc $1234,y
  sbc $1234,x
  inc $1234,x
