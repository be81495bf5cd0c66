; SPDX-License-Identifier: MIT
; The tape loader. The cassette input reads $00 or $FF; every bit is one
; pulse, a run of $00 reads and then a run of $FF reads, least significant
; bit first. The pulse lengths are counted in reads of the input, not in
; time, so the loader measures the low run by counting reads: about 49 for
; a 1 and 24 for a 0.
;
; A recording: 64 bytes of $00 (the leader), the sync byte $A5, a header
; of 18 bytes (name 10, load address 2, length 2, start address 2, data
; check 2), the header's check (2), then the data. Both checks are
; CRC-16 (polynomial $1021, start value $FFFF) stored low byte first.
.include "lurak.inc"

THRESHOLD   = 37                ; low runs this long or longer are a 1
LEADER_BITS = 64                ; zero bits that must come before a sync
END_BITS    = 16                ; 16 x 256 zero bits without a sync: the end
SYNC_BYTE   = $A5
NAME_SIZE   = 10
HEADER_SIZE = 18

.segment "BSS"
tape_byte:  .res 1
tape_index: .res 1
leader:     .res 1
zero_run:   .res 2
tape_stage: .res 1              ; 0 searching, 1 inside a recording
tape_list:  .res 1              ; 1 while T lists the tape
crc:        .res 2
header:
hdr_name:   .res NAME_SIZE
hdr_load:   .res 2
hdr_len:    .res 2
hdr_start:  .res 2
hdr_check:  .res 2
hdr_crc:    .res 2
want_name:  .res NAME_SIZE
want:       .res 1              ; 1 when L named a recording
store:      .res 1              ; 1 when the data goes to memory
left:       .res 2
tape_loading: .res 1            ; 1 while a BASIC program comes into memory

.segment "CRTCODE"

; One bit into C. Space held breaks off. Keeps Y.
TapeBit:
        lda KEY_SHIFT_ROW
        and #$10
        beq TapeBreak
        ldx #0
@high:  lda TAPE_IN             ; the rest of the last pulse
        bne @high
@low:   inx
        beq TapeSilent          ; no pulses at all
        lda TAPE_IN
        beq @low
        cpx #THRESHOLD
        rts

; One byte into A, least significant bit first.
TapeByte:
        ldy #8
@bit:   jsr TapeBit
        ror tape_byte
        dey
        bne @bit
        lda tape_byte
        rts

TapeBreak:
        jsr FreshLine
        jsr PrintInline
        .byte "Break.", CH_CR, 0
        lda basic_mode
        beq @monitor
        jmp BasicTapeError
@monitor:
        jmp MonitorWarm

TapeSilent:
        lda tape_list
        beq @load
        lda tape_stage
        bne @lost
        jmp ListEnd
@load:  lda tape_stage
        bne @lost
        jsr MonitorError
        .byte "no tape signal", 0
@lost:  jsr MonitorError
        .byte "tape signal lost", 0

; Finds the next recording and reads its sync byte. C set at the end of the
; tape (a long stretch of zero bits with no recording).
FindSync:
        lda #0
        sta tape_stage
        sta zero_run
        sta zero_run+1
@restart:
        lda #0
        sta leader
@bit:   jsr TapeBit
        bcs @one
        inc leader
        bne @count
        dec leader              ; stays at 255
@count: inc zero_run
        bne @bit
        inc zero_run+1
        lda zero_run+1
        cmp #END_BITS
        bcc @bit
        rts                     ; C is set
@one:   lda #0
        sta zero_run
        sta zero_run+1
        lda leader
        cmp #LEADER_BITS
        bcc @restart
        ; this 1 is bit 0 of the sync byte
        lda #$80
        sta tape_byte
        ldy #7
@sync:  jsr TapeBit
        ror tape_byte
        dey
        bne @sync
        lda tape_byte
        cmp #SYNC_BYTE
        bne @restart
        lda #1
        sta tape_stage
        clc
        rts

; Adds A to the CRC.
CrcByte:
        eor crc+1
        sta crc+1
        ldx #8
@shift: asl crc
        rol crc+1
        bcc @next
        lda crc+1
        eor #$10
        sta crc+1
        lda crc
        eor #$21
        sta crc
@next:  dex
        bne @shift
        rts

CrcStart:
        lda #$FF
        sta crc
        sta crc+1
        rts

; Reads the header behind a sync. C set when its check fails.
ReadHeader:
        jsr CrcStart
        lda #0
        sta tape_index
@byte:  jsr TapeByte
        ldx tape_index
        sta header,x
        jsr CrcByte
        inc tape_index
        lda tape_index
        cmp #HEADER_SIZE
        bne @byte
        jsr TapeByte
        sta hdr_crc
        jsr TapeByte
        sta hdr_crc+1
CompareCrc:
        lda hdr_crc
        cmp crc
        bne @bad
        lda hdr_crc+1
        cmp crc+1
        bne @bad
        clc
        rts
@bad:   sec
        rts

; Reads the data of the recording, to memory at its load address when
; store is 1. C set when the data check fails.
ReadData:
        jsr CrcStart
        lda hdr_load
        sta ptr1
        lda hdr_load+1
        sta ptr1+1
        lda hdr_len
        sta left
        lda hdr_len+1
        sta left+1
@byte:  lda left
        ora left+1
        beq @end
        jsr TapeByte
        ldx store
        beq @skip
        ldy #0
        sta (ptr1),y
@skip:  jsr CrcByte
        inc ptr1
        bne @count
        inc ptr1+1
@count: lda left
        bne @low
        dec left+1
@low:   dec left
        jmp @byte
@end:   lda hdr_check
        sta hdr_crc
        lda hdr_check+1
        sta hdr_crc+1
        jmp CompareCrc

; Prints the header's name, unprintable bytes as dots.
PrintName:
        ldx #0
@char:  lda hdr_name,x
        cmp #$20
        bcc @dot
        cmp #$7F
        bcc @show
@dot:   lda #'.'
@show:  jsr PutChar
        inx
        cpx #NAME_SIZE
        bne @char
        rts

; T: lists the recordings from where the tape stands to its end.
CmdTapeList:
        jsr NeedEnd
        lda #1
        sta tape_list
        lda #0
        sta store
        jsr PrintInline
        .byte "Name       Load Len  Run", CH_CR, 0
@next:  jsr FindSync
        bcs ListEnd
        jsr ReadHeader
        bcc @good
        jsr PrintInline
        .byte "(damaged header)", CH_CR, 0
        jmp @next
@good:  jsr PrintName
        jsr PrintSpace
        lda hdr_load
        sta num
        lda hdr_load+1
        sta num+1
        jsr PrintHex16
        jsr PrintSpace
        lda hdr_len
        sta num
        lda hdr_len+1
        sta num+1
        jsr PrintHex16
        jsr PrintSpace
        lda hdr_start
        sta num
        lda hdr_start+1
        sta num+1
        jsr PrintHex16
        jsr ReadData
        bcs @bad
        jsr PrintInline
        .byte " ok", CH_CR, 0
        jmp @next
@bad:   jsr PrintInline
        .byte " bad", CH_CR, 0
        jmp @next
ListEnd:
        lda #0
        sta tape_list
        jsr FreshLine
        jsr PrintInline
        .byte "End of tape.", CH_CR, 0
        jmp MonitorWarm

; Reads the next recording's header and shows its name. The tape's end is
; an error: no recording at all, or not the one wanted.
NextHeader:
        jsr FindSync
        bcc @found
        lda want
        bne @notfound
        jsr MonitorError
        .byte "no recording found", 0
@notfound:
        jsr MonitorError
        .byte "recording not found", 0
@found: jsr ReadHeader
        bcc @header
        jsr MonitorError
        .byte "damaged header", 0
@header:
        jsr PrintInline
        .byte "Found ", 0
        jsr PrintName
        jmp NewLine

; C set when the header's name is the one wanted (or none is).
NameMatches:
        lda want
        beq @yes
        ldx #NAME_SIZE - 1
@cmp:   lda hdr_name,x
        eor want_name,x
        beq @same
        cmp #$20                ; letters differing only in case
        bne @no
        lda hdr_name,x
        and #$DF
        cmp #'A'
        bcc @no
        cmp #'Z' + 1
        bcs @no
@same:  dex
        bpl @cmp
@yes:   sec
        rts
@no:    clc
        rts

; BASIC's LOAD: the next BASIC recording (load address 0), or the one
; named in want_name, into memory from $0400. C set when its data check
; fails. hdr_len is its length.
BasicLoadTape:
        lda #0
        sta tape_list
        sta tape_loading
        jsr PrintInline
        .byte "Searching...", CH_CR, 0
@next:  jsr NextHeader
        lda hdr_load
        ora hdr_load + 1
        bne @other
        jsr NameMatches
        bcs @take
@other: lda #0
        sta store
        jsr ReadData
        jmp @next
@take:  lda hdr_len + 1
        cmp #>($6000 - $0100 - USER_RAM)
        bcc @fits
        jsr MonitorError
        .byte "program too long", 0
@fits:  lda #<USER_RAM
        sta hdr_load
        lda #>USER_RAM
        sta hdr_load + 1
        lda #1
        sta store
        sta tape_loading
        jsr ReadData
        lda #0
        sta tape_loading
        rts

; L [name]: loads the named recording, or the next one. The name may stand
; in quotes; letters match in either case.
CmdLoad:
        lda #0
        sta tape_list
        sta want
        ldx #NAME_SIZE - 1
        lda #' '
@pad:   sta want_name,x
        dex
        bpl @pad
        jsr ParseSkipSpaces
        beq @search
        cmp #'"'
        bne @name
        iny
@name:  ldx #0
@char:  lda line_buf,y
        beq @named
        cmp #'"'
        beq @quote
        cpx #NAME_SIZE
        bcs @long
        sta want_name,x
        inx
        iny
        bne @char
@quote: iny
@named: sty line_ptr
        stx want
        jsr NeedEnd
        lda want
        beq @search
        lda #1
        sta want
@search:
        jsr PrintInline
        .byte "Searching...", CH_CR, 0
@next:  jsr NextHeader
        jsr NameMatches
        bcs @take
@other: lda #0                  ; not this one: pass over its data
        sta store
        jsr ReadData
        jmp @next
@long:  jsr MonitorError
        .byte "names have 10 characters", 0
@take:  lda hdr_load              ; a BASIC program is for BASIC's LOAD
        ora hdr_load+1
        bne @code
        jsr MonitorError
        .byte "BASIC: B, then LOAD", 0
@code:  ; the data must land in RAM outside the monitor's own
        lda hdr_load
        sta ptr1
        lda hdr_load+1
        sta ptr1+1
        cmp #>USER_RAM
        bcc @range
        lda hdr_load
        clc
        adc hdr_len
        sta ptr2
        lda hdr_load+1
        adc hdr_len+1
        bcs @range
        sta ptr2+1
        lda ptr2
        cmp #<RAM_TOP
        lda ptr2+1
        sbc #>RAM_TOP
        bcc @fits
        lda ptr2                ; exactly up to RAM_TOP is fine
        cmp #<RAM_TOP
        bne @range
        lda ptr2+1
        cmp #>RAM_TOP
        beq @fits
@range: jsr MonitorError
        .byte "does not fit in RAM", 0
@fits:  lda #1
        sta store
        lda #0
        sta loaded_ok
        jsr ReadData
        bcc @loaded
        jsr MonitorError
        .byte "checksum wrong, bad load", 0
@loaded:
        lda #1
        sta loaded_ok
        lda hdr_start
        sta loaded_start
        lda hdr_start+1
        sta loaded_start+1
        jsr PrintInline
        .byte "Loaded ", 0
        lda hdr_load
        sta num
        lda hdr_load+1
        sta num+1
        jsr PrintHex16
        lda #'-'
        jsr PutChar
        lda ptr2                ; the last byte is one below the end
        bne @last
        dec ptr2+1
@last:  dec ptr2
        lda ptr2
        sta num
        lda ptr2+1
        sta num+1
        jsr PrintHex16
        jsr PrintInline
        .byte ", X runs it.", CH_CR, 0
        rts
