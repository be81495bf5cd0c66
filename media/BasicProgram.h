// SPDX-License-Identifier: MIT
// BASIC programs of the free ROM as text and as tokenised bytes, on the
// host: the tokeniser and the lister follow the ROM's rules (one keyword
// byte per keyword, 0x80 up in the order of rom/basic/tokens.inc), so that
// a program written on the host loads and lists as if it had been typed.
//
// A program in memory (and in a BASIC recording's data) is a run of lines,
// each: its length (this byte to the terminator, 4 to 255), the line number
// (0 to 32767, little-endian), the body, a 0x00 terminator; then one 0x00
// where the next length would stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "media/TapeRecording.h"

namespace lurak::tap {

inline constexpr uint8_t FirstToken = 0x80;
inline constexpr unsigned MaxLineNumber = 32767;
inline constexpr size_t MaxLineBytes = 255;
inline constexpr size_t MaxBodyBytes = MaxLineBytes - 4;

// The keywords in token order: keyword i is the byte FirstToken + i.
const std::vector<std::string_view>& BasicKeywords();

// The tokenised form of a line's body (the text behind the line number).
// The text holds printable ASCII only (checked by the caller).
std::vector<uint8_t> TokeniseBody(std::string_view text);

// A body as LIST shows it. Throws TapeError for a byte that is no token.
std::string ListBody(const std::vector<uint8_t>& body);

struct BasicLine {
  unsigned number = 0;
  std::vector<uint8_t> body;
  bool operator==(const BasicLine&) const = default;
};

// What is wrong with a program text or a program too large for BASIC's
// memory, beside the English text, so that a window can say it in its own
// words.
enum class BasicFault {
  NotPrintable,      // value: the byte, other: its column
  NoLineNumber,      //
  NumberOutOfRange,  // value: the number as far as it was read
  NotAscending,      // value: the line's number, other: the one before
  LineTooLong,       // value: the line's number, other: its tokenised bytes
  NoLines,           //
  ProgramTooLong,    // value: the program's bytes, other: what BASIC's memory holds
  NoBasicRecording,  // a tape without one
  DamagedRecording,  // a tape whose recording fails its checks
  DamagedProgram,    // a BASIC recording whose program is not whole
  FileTooLarge,      // larger than any program file
};

struct BasicError : TapeError {
  BasicError(const std::string& text, BasicFault f, size_t line = 0, unsigned v = 0, unsigned o = 0)
      : TapeError(text), fault(f), textLine(line), value(v), other(o) {}
  BasicFault fault;
  size_t textLine;  // the line of the text, from 1; 0 for the whole program
  unsigned value;
  unsigned other;
};

// A BASIC text file: one program line per text line ("10 PRINT X"), blank
// lines skipped, LF or CR LF line ends. \xNN stands for a byte a text file
// holds badly (01-1F, 7F) and for the backslash (\x5C), as a listing
// writes them; any other backslash is itself. Lines must ascend. Throws BasicError
// naming the file (source) and its line for a character outside 0x20-0x7E,
// a line without a number, a number out of range or out of order, and a
// line too long once tokenised.
std::vector<BasicLine> ParseBasicText(std::string_view text, const std::string& source);

// The program's bytes as they stand in RAM from 0x0400 on, end byte
// included. Throws BasicError (ProgramTooLong) when they do not fit BASIC's
// memory.
std::vector<uint8_t> EncodeBasicProgram(const std::vector<BasicLine>& lines);

// The lines of a program's bytes, checked as LOAD checks them (lengths,
// terminators, bytes, ascending numbers, the end byte last). Throws
// TapeError for a damaged program.
std::vector<BasicLine> DecodeBasicProgram(const std::vector<uint8_t>& bytes);

// The program as text, one line "number body" per program line, each ended
// by a newline; control bytes and the backslash as \xNN, as lurak-tap list
// shows names, so that the text file holds printable ASCII only and reads
// back as the same program.
std::string ListBasicProgram(const std::vector<BasicLine>& lines);

// A BASIC recording of the program (load and start address 0x0000).
Recording BasicRecording(const std::string& name, const std::vector<BasicLine>& lines);

// The numbers of the lines whose listing would not read back as the same
// bytes: letters typed apart that spell a keyword list together and read
// back as the keyword (D ATA), and bytes no program text makes (a lower-case
// letter or a space outside strings, put there by POKE or a tape). Such a
// program is kept exactly only in a BASIC recording.
std::vector<unsigned> LinesNotReadBack(const std::vector<BasicLine>& lines);
// The tools' warning for a program written as text: empty when every line
// reads back, else which do not and that a tape keeps them.
std::string ReadBackWarning(const std::vector<BasicLine>& lines);

// --- The program in memory -------------------------------------------------
// memory is the machine's memory from address 0 on, at least up to BASIC's
// end (the whole 64 KB, or a snapshot's 0000-7FFF).

// The program BASIC keeps from 0x0400, checked as LOAD checks one; no lines
// for an empty program. Throws TapeError when no whole program stands there
// (its lines run past BASIC's memory, or a length, terminator, byte or line
// number is wrong).
std::vector<BasicLine> ProgramInMemory(std::span<const uint8_t> memory);

// --- Program files ----------------------------------------------------------

// A program kept on the host: as text (.bas), or as a tape of one BASIC
// recording (.tap), which keeps every byte.
enum class BasicFileKind { Text, Tape };
// By the name's extension: .tap (in any case) is a tape, anything else text.
BasicFileKind BasicFileKindOf(const std::string& path);

// The most of a program file that is read: a tape image's size.
inline constexpr size_t MaxBasicFileBytes = TapeImageSize;

// The program in a file's bytes: the text's lines, or the first BASIC
// recording of a tape, checked whole and against BASIC's memory (what LOAD
// refuses as too long is refused). source names the file in messages.
// Throws BasicError.
std::vector<BasicLine> BasicFileProgram(std::span<const uint8_t> bytes, BasicFileKind kind, const std::string& source);
// The same for the file at path, read whole (a file larger than any program
// file is refused). Throws IoError as well.
std::vector<BasicLine> ReadBasicFile(const std::string& path);

// The name of the recording a tape file of this name gets: the file's name
// without folder and extension, at most 10 characters, each outside
// printable ASCII as '_'; PROGRAM for a name that leaves nothing.
std::string RecordingNameFor(const std::string& path);
// A program file's bytes: the listing, or a tape of one BASIC recording
// named name. Throws TapeError for an empty program and one too long.
std::vector<uint8_t> BasicFileBytes(const std::vector<BasicLine>& lines, BasicFileKind kind, const std::string& name);
// Writes the program to path as BasicFileKindOf(path) says, through a
// temporary file renamed over it when complete. Throws TapeError, IoError.
void WriteBasicFile(const std::vector<BasicLine>& lines, const std::string& path);

}  // namespace lurak::tap
