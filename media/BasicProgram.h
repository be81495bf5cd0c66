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
};

// A BASIC text file: one program line per text line ("10 PRINT X"), blank
// lines skipped, LF or CR LF line ends. \xNN stands for a byte a text file
// holds badly (01-1F, 7F) and for the backslash (\x5C), as a listing
// writes them; any other backslash is itself. Lines must ascend. Throws TapeError
// naming the file (source) and its line for a character outside 0x20-0x7E,
// a line without a number, a number out of range or out of order, and a
// line too long once tokenised.
std::vector<BasicLine> ParseBasicText(std::string_view text, const std::string& source);

// The program's bytes as they stand in RAM from 0x0400 on, end byte
// included. Throws TapeError when they do not fit BASIC's memory.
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

}  // namespace lurak::tap
