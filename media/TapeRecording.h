// SPDX-License-Identifier: MIT
// The recording format of the free ROM's tape loader, and tape files made of
// such recordings. Bytes in, bytes out: files are read and written by the
// caller.
//
// A recording, from its directory entry's offset on: 64 bytes of 0x00 (the
// leader), the sync byte 0xA5, an 18-byte header (name 10, load address 2,
// length 2, start address 2, CRC of the data 2), the CRC of the header 2,
// then the data. CRCs are CRC-16 with polynomial 0x1021 and start value
// 0xFFFF; every number is little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/Tape.h"

namespace lurak::tap {

inline constexpr size_t LeaderBytes = 64;
inline constexpr uint8_t SyncByte = 0xA5;
inline constexpr size_t NameSize = 10;
inline constexpr size_t HeaderSize = 18;  // without its own CRC
// Where the loader lets a recording land: above the monitor's own memory,
// below the first address that writes do not reach.
inline constexpr uint32_t RamLow = 0x0400;
inline constexpr uint32_t RamEnd = 0xA800;
// A BASIC recording has the load address 0x0000 (no machine-code recording
// can); its data is a program as it stands from 0x0400, which must end
// below the screen at 0x6000.
inline constexpr uint16_t BasicLoad = 0x0000;
inline constexpr uint32_t BasicEnd = 0x6000;

// Every refusal of this module: its text says what is wrong.
struct TapeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc = 0xFFFF);

struct Recording {
  std::string name;  // 1 to 10 printable characters, stored padded with spaces
  uint16_t load = 0x1000;
  uint16_t start = 0x1000;
  std::vector<uint8_t> data;
};

inline bool IsBasic(const Recording& r) { return r.load == BasicLoad; }

// The name as stored: padded with spaces to 10 bytes. Throws TapeError for an
// empty name, one longer than 10 characters or one with a byte outside
// 0x20..0x7E.
std::string StoredName(const std::string& name);

// The bytes of one recording (leader to the end of the data).
std::vector<uint8_t> EncodeRecording(const Recording& r);

// A tape file: the directory and the recordings one after another. Throws
// TapeError when there are more than 20, a recording is empty, does not fit
// the RAM (a BASIC recording: BASIC's memory), or the tape would outgrow the
// tape image.
std::vector<uint8_t> BuildTape(const std::vector<Recording>& recordings);

// The recording whose leader starts at offset in tape. Throws TapeError when
// it is cut short, has no leader or sync, or either CRC is wrong.
Recording DecodeRecording(const std::vector<uint8_t>& tape, size_t offset);

// The directory of a tape file (its first 360 bytes) as the tape dialog of a
// program just started reads it: a shorter file fills its front, the rest
// is zero.
std::array<uint8_t, TapeDirectorySize> Directory(const std::vector<uint8_t>& tape);

}  // namespace lurak::tap
