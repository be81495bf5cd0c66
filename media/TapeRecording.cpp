// SPDX-License-Identifier: MIT
#include "media/TapeRecording.h"

#include <algorithm>
#include <cstdio>

namespace lurak::tap {

namespace {

void PutWord(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8 & 0xFF));
}

unsigned Word(const uint8_t* p) { return static_cast<unsigned>(p[0] | p[1] << 8); }

std::string Hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v & 0xFFFF);
  return text;
}

std::string Trimmed(std::string name) {
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t size, uint16_t crc) {
  for (size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>(crc ^ data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
  }
  return crc;
}

std::string StoredName(const std::string& name) {
  if (Trimmed(name).empty()) throw TapeError("a recording needs a name");
  if (name.size() > NameSize) throw TapeError("the name \"" + name + "\" is longer than 10 characters");
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      throw TapeError("the name \"" + name + "\" holds a character the machine cannot show");
  std::string stored = name;
  stored.resize(NameSize, ' ');
  return stored;
}

std::vector<uint8_t> EncodeRecording(const Recording& r) {
  const std::string name = StoredName(r.name);
  if (r.data.empty()) throw TapeError(Trimmed(name) + ": the recording is empty");
  const uint32_t end = static_cast<uint32_t>(r.load) + static_cast<uint32_t>(r.data.size());
  if (IsBasic(r)) {
    if (RamLow + r.data.size() > BasicEnd)
      throw TapeError(Trimmed(name) + ": a BASIC program of " + std::to_string(r.data.size()) +
                      " bytes does not fit in BASIC's memory from 0400 to 5FFF");
  } else if (r.load < RamLow || end > RamEnd)
    throw TapeError(Trimmed(name) + ": " + std::to_string(r.data.size()) + " bytes at " + Hex4(r.load) +
                    " do not fit in the RAM from 0400 to A7FF");
  std::vector<uint8_t> out(LeaderBytes, 0x00);
  out.push_back(SyncByte);
  std::vector<uint8_t> header(name.begin(), name.end());
  PutWord(header, r.load);
  PutWord(header, static_cast<unsigned>(r.data.size()));
  PutWord(header, r.start);
  PutWord(header, Crc16(r.data.data(), r.data.size()));
  out.insert(out.end(), header.begin(), header.end());
  PutWord(out, Crc16(header.data(), header.size()));
  out.insert(out.end(), r.data.begin(), r.data.end());
  return out;
}

std::vector<uint8_t> BuildTape(const std::vector<Recording>& recordings) {
  if (recordings.size() > TapeEntryCount)
    throw TapeError("a tape holds at most 20 recordings, not " + std::to_string(recordings.size()));
  std::vector<uint8_t> tape(TapeDirectorySize, 0);
  for (size_t i = 0; i < TapeEntryCount; ++i) {
    uint8_t* e = tape.data() + TapeEntrySize * i;
    std::fill(e + TapeEntryName, e + TapeEntryKind + 1, ' ');  // an empty entry: blank name, kind a space
  }
  for (size_t i = 0; i < recordings.size(); ++i) {
    const Recording& r = recordings[i];
    const std::vector<uint8_t> bytes = EncodeRecording(r);
    const size_t offset = tape.size();
    if (offset + bytes.size() > TapeImageSize)
      throw TapeError("the tape would take " + std::to_string(offset + bytes.size()) +
                      " bytes; a tape image holds at most " + std::to_string(TapeImageSize));
    const std::string name = StoredName(r.name);
    const size_t blocks = (r.data.size() + 255) / 256;
    uint8_t* e = tape.data() + TapeEntrySize * i;
    e[0] = static_cast<uint8_t>(offset & 0xFF);
    e[1] = static_cast<uint8_t>(offset >> 8 & 0xFF);
    e[2] = static_cast<uint8_t>(offset >> 16 & 0xFF);
    std::copy(name.begin(), name.end(), e + TapeEntryName);
    e[TapeEntryKind] = 'B';
    e[TapeEntryWords] = static_cast<uint8_t>(blocks & 0xFF);
    e[TapeEntryWords + 1] = static_cast<uint8_t>(blocks >> 8);
    tape.insert(tape.end(), bytes.begin(), bytes.end());
  }
  return tape;
}

Recording DecodeRecording(const std::vector<uint8_t>& tape, size_t offset) {
  if (offset < TapeDirectorySize || offset >= tape.size())
    throw TapeError("damaged tape: the recording's offset " + std::to_string(offset) + " lies outside the file");
  // The loader wants at least 64 zero bits before the sync byte.
  size_t p = offset;
  while (p < tape.size() && tape[p] == 0x00) ++p;
  if (p - offset < LeaderBytes / 8 || p >= tape.size() || tape[p] != SyncByte)
    throw TapeError("damaged tape: no recording starts at offset " + std::to_string(offset));
  ++p;
  if (tape.size() - p < HeaderSize + 2) throw TapeError("damaged tape: the recording's header is cut short");
  const uint8_t* h = tape.data() + p;
  if (Crc16(h, HeaderSize) != Word(h + HeaderSize))
    throw TapeError("damaged tape: the recording's header fails its check");
  Recording r;
  r.name = Trimmed(std::string(reinterpret_cast<const char*>(h), NameSize));
  r.load = static_cast<uint16_t>(Word(h + 10));
  const size_t length = Word(h + 12);
  r.start = static_cast<uint16_t>(Word(h + 14));
  const unsigned crc = Word(h + 16);
  p += HeaderSize + 2;
  if (tape.size() - p < length)
    throw TapeError("damaged tape: " + r.name + " is cut short (" + std::to_string(tape.size() - p) + " of " +
                    std::to_string(length) + " bytes)");
  r.data.assign(tape.begin() + static_cast<std::ptrdiff_t>(p), tape.begin() + static_cast<std::ptrdiff_t>(p + length));
  if (Crc16(r.data.data(), r.data.size()) != crc)
    throw TapeError("damaged tape: the data of " + r.name + " fails its check");
  return r;
}

std::array<uint8_t, TapeDirectorySize> Directory(const std::vector<uint8_t>& tape) {
  std::array<uint8_t, TapeDirectorySize> dir{};
  std::copy_n(tape.begin(), std::min(tape.size(), dir.size()), dir.begin());
  return dir;
}

}  // namespace lurak::tap
