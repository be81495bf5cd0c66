; SPDX-License-Identifier: MIT
; The demonstration tape's program: a moonlit range of hills drawn on the
; bitmap, a tune on the speaker, then back to the monitor on a key press.
; It loads and starts at $1000 and reaches the monitor only through its
; jump table.
.include "../api.inc"

SCREEN  = $6000
SPEAKER = $8800

px      = $10                   ; pixel to plot
py      = $11
pixel   = $12                   ; its screen byte
seed    = $14                   ; the star generator
count   = $16
tone    = $18                   ; the note being played
length  = $19
top     = $1B
column  = $1C
rowy    = $1D
span    = $1E

MOON_X  = 190
MOON_Y  = 56
HORIZON = 200

.segment "CODE"
Start:
        jsr MON_CLS
        jsr Stars
        jsr Moon
        jsr Hills
        jsr Ground
        ldx #4
        ldy #26
        jsr MON_SETPOS
        lda #<Title
        ldy #>Title
        jsr MON_PRINT
        ldx #7
        ldy #28
        jsr MON_SETPOS
        lda #<Subtitle
        ldy #>Subtitle
        jsr MON_PRINT
        jsr Tune
        ldx #10
        ldy #30
        jsr MON_SETPOS
        lda #<Prompt
        ldy #>Prompt
        jsr MON_PRINT
        jsr MON_GETKEY
        jmp MON_CLS             ; its RTS takes us back to the monitor

Title:    .byte "LURAK - moonlit hills", 0
Subtitle: .byte "from the demo tape", 0
Prompt:   .byte "Press a key.", 0

; Sets the pixel px, py.
Plot:
        jsr PixelAddress
        ldy #0
        ora (pixel),y
        sta (pixel),y
        rts

; pixel := the screen byte of px, py; A := its bit.
PixelAddress:
        lda py
        sta pixel
        lda #0
        sta pixel+1
.repeat 5
        asl pixel
        rol pixel+1
.endrepeat
        lda px
        lsr a
        lsr a
        lsr a
        ora pixel
        sta pixel
        lda pixel+1
        clc
        adc #>SCREEN
        sta pixel+1
        lda px
        and #7
        tax
        lda Bits,x
        rts

Bits:   .byte $01, $02, $04, $08, $10, $20, $40, $80

; Ninety stars from a 16-bit shift register, in the upper sky.
Stars:
        lda #$E1
        sta seed
        lda #$AC
        sta seed+1
        lda #90
        sta count
@star:  jsr Random
        sta px
        jsr Random
        and #$7F
        sta py
        jsr Plot
        dec count
        bne @star
        rts

Random:
        ldx #8
@bit:   lsr seed+1
        ror seed
        bcc @next
        lda seed+1
        eor #$B4
        sta seed+1
@next:  dex
        bne @bit
        lda seed
        rts

; The full moon: one span of pixels per line.
Moon:
        ldx #0
@line:  stx rowy
        lda MoonHalf,x
        sta span
        txa
        clc
        adc #MOON_Y - 22
        sta py
        lda #MOON_X
        sec
        sbc span
        sta px
        lda span
        asl a
        sta count
        inc count
@dot:   jsr Plot
        inc px
        dec count
        bne @dot
        ldx rowy
        inx
        cpx #MoonLines
        bne @line
        rts

; Half the width of each line of a disc of radius 22.
MoonHalf:
        .byte 0,6,9,11,12,13,15,16,16,17,18,19,19,20,20,20,21,21,21,21,21,21,22
        .byte 21,21,21,21,21,21,20,20,20,19,19,18,17,16,16,15,13,12,11,9,6,0
MoonLines = * - MoonHalf

; The hills: for every column a solid ridge, shading below it down to the
; horizon.
Hills:
        lda #0
        sta column
@column:
        ldx column
        stx px
        lda Heights,x
        sta top
        sta py
@down:  lda py
        sec
        sbc top
        cmp #3
        bcc @set                ; the ridge
        lda py                  ; below it a checkerboard
        eor px
        and #1
        bne @skip
@set:   jsr Plot
@skip:  inc py
        lda py
        cmp #HORIZON
        bne @down
        inc column
        bne @column
        rts

; The ridge's height per column: the sum of three triangle waves of periods
; 96, 41 and 17 pixels.
Heights:
        .byte 156,153,150,149,147,144,142,140,138,136,136,134,134,134,133,134
        .byte 135,134,133,132,132,131,130,130,128,128,128,128,129,131,133,135
        .byte 138,141,142,141,140,139,139,138,138,138,138,138,140,139,140,141
        .byte 142,143,144,145,144,142,143,143,144,146,146,148,150,151,153,156
        .byte 159,160,163,166,167,167,168,169,170,171,173,173,173,171,170,169
        .byte 168,167,166,165,165,164,161,158,156,154,151,149,148,146,144,144
        .byte 143,144,145,144,146,147,146,145,144,144,142,141,142,140,140,140
        .byte 140,140,141,142,142,141,140,138,136,133,131,129,127,126,126,126
        .byte 126,127,128,129,130,130,131,132,133,133,134,136,136,136,138,138
        .byte 140,142,145,146,149,151,152,155,158,159,160,161,163,162,161,161
        .byte 160,161,161,162,163,163,164,165,166,167,167,167,166,164,162,159
        .byte 157,155,154,154,156,155,156,157,156,157,158,158,157,156,156,154
        .byte 153,153,151,151,152,153,152,151,150,148,148,147,146,144,141,139
        .byte 137,134,132,129,129,127,126,125,124,123,122,122,124,125,125,126
        .byte 128,128,129,131,132,132,134,137,138,141,144,145,148,150,152,152
        .byte 151,151,150,150,150,148,149,149,150,151,152,153,153,154,155,155

; A double line at the horizon.
Ground:
        ldx #31
        lda #$FF
@byte:  sta SCREEN + HORIZON * 32,x
        sta SCREEN + (HORIZON + 2) * 32,x
        dex
        bpl @byte
        rts

; Plays the tune: each note a square wave, length half-waves of tone loop
; passes each, and a short rest after it.
Tune:
        ldx #0
@note:  lda Notes,x
        beq @done
        sta tone
        lda Notes+1,x
        sta length
        lda Notes+2,x
        sta length+1
        txa
        pha
@half:  sta SPEAKER
        ldx tone
@wait:  dex
        bne @wait
        lda length
        bne @low
        dec length+1
@low:   dec length
        lda length
        ora length+1
        bne @half
        ldy #40                 ; a rest of about 40 ms
@rest:  dex
        bne @rest
        dey
        bne @rest
        pla
        clc
        adc #3
        tax
        jmp @note
@done:  rts

; A note: its frequency in Hz and its length in milliseconds, on a clock of
; about 1.33 MHz (20000 cycles every 15 ms); a tone loop pass is 5 cycles
; and a half-wave some 30 more.
CLOCK = 1333333
.macro note freq, ms
        .byte (CLOCK / (2 * (freq)) - 30) / 5
        .word (freq) * (ms) * 2 / 1000
.endmacro
C5 = 523
D5 = 587
E5 = 659
F5 = 698
G5 = 784
Q = 280                         ; a quarter note
Notes:
        note E5, Q
        note E5, Q
        note F5, Q
        note G5, Q
        note G5, Q
        note F5, Q
        note E5, Q
        note D5, Q
        note C5, Q
        note C5, Q
        note D5, Q
        note E5, Q
        note E5, Q * 3 / 2
        note D5, Q / 2
        note D5, Q * 2
        note E5, Q
        note E5, Q
        note F5, Q
        note G5, Q
        note G5, Q
        note F5, Q
        note E5, Q
        note D5, Q
        note C5, Q
        note C5, Q
        note D5, Q
        note E5, Q
        note D5, Q * 3 / 2
        note C5, Q / 2
        note C5, Q * 2
        .byte 0
