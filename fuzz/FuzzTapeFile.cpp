// SPDX-License-Identifier: MIT
// Any bytes as a .tap file, read as the tape dialog reads it: the
// directory's front and the image's front take the file's bytes and are
// zero beyond them (nothing of the earlier tape is left), the play position
// stays, and every list
// line has the dialog's columns and stands for a used entry. The file and
// buffer readers agree, and playing from any listed entry stays inside the
// image.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FuzzSupport.h"
#include "machine/TapePlayer.h"
#include "media/IoError.h"

using namespace lurak;
using namespace lurak::fuzz;

namespace {

constexpr size_t EarlierTape = 5000;

void Prepare(Machine& m) {
  // An earlier, longer tape and its directory.
  for (size_t i = 0; i < EarlierTape; ++i) m.TapeImage[i] = static_cast<uint8_t>(i * 7 + 1);
  for (size_t i = 0; i < m.TapeDirectory.size(); ++i) m.TapeDirectory[i] = static_cast<uint8_t>(i * 3 + 2);
  m.TapePos = 1234;
}

void CheckRead(const Machine& m, const uint8_t* data, size_t size, const std::vector<TapeListLine>& lines) {
  FUZZ_CHECK(m.TapePos == 1234, "reading a tape moved the play position");
  for (size_t i = 0; i < m.TapeDirectory.size(); ++i) {
    uint8_t want = i < size ? data[i] : 0;
    FUZZ_CHECK(m.TapeDirectory[i] == want, "TapeDirectory byte " + std::to_string(i));
  }
  for (size_t i = 0; i < EarlierTape + 16; ++i) {
    uint8_t want = i < size ? data[i] : 0;
    FUZZ_CHECK(m.TapeImage[i] == want, "TapeImage byte " + std::to_string(i));
  }

  int previous = -1;
  for (const TapeListLine& line : lines) {
    FUZZ_CHECK(line.entry > previous && line.entry < TapeEntryCount, "line entry " + std::to_string(line.entry));
    previous = line.entry;
    const uint8_t* e = m.TapeDirectory.data() + TapeEntrySize * line.entry;
    const char kind = static_cast<char>(e[13]);
    FUZZ_CHECK(kind != ' ', "an empty entry is listed");
    const std::string& t = line.text;
    FUZZ_CHECK(t.size() >= 22 && std::memcmp(t.data(), e + 3, 10) == 0 && t[10] == ' ' && t[11] == kind && t[12] == ' ',
               "line columns: " + Hex(t.data(), t.size()));
    const unsigned v1 = static_cast<unsigned>(e[14] | e[15] << 8), v2 = static_cast<unsigned>(e[16] | e[17] << 8);
    char tail[40];
    if (kind == 'B')
      std::snprintf(tail, sizeof tail, "%3u blokova", v1);
    else
      std::snprintf(tail, sizeof tail, "%04X %04X", v1, v2);
    FUZZ_CHECK(t.substr(13) == tail, "line tail: " + t.substr(13) + " for " + tail);
    FUZZ_CHECK(TapeEntryOffset(m.TapeDirectory, line.entry) == (e[0] | e[1] << 8 | e[2] << 16), "entry offset");
  }
  // Every used entry is listed.
  size_t used = 0;
  for (int i = 0; i < TapeEntryCount; ++i) used += m.TapeDirectory[TapeEntrySize * i + 13] != ' ';
  FUZZ_CHECK(used == lines.size(), "listed " + std::to_string(lines.size()) + " of " + std::to_string(used));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = ScratchDir() + "t.tap";
  WriteFile(path, data, size);

  FuzzMachine fromFile;
  Prepare(fromFile.m);
  fromFile.m.Config.datoteka = path;
  std::vector<TapeListLine> lines;
  try {
    lines = UcitajKazetu(fromFile.m);
  } catch (const IoError& e) {
    FUZZ_CHECK(false, std::string("reading a readable tape failed: ") + e.what());
  }
  CheckRead(fromFile.m, data, size, lines);

  FuzzMachine fromBuffer;
  Prepare(fromBuffer.m);
  std::vector<TapeListLine> again = UcitajKazetu(fromBuffer.m, data, size);
  FUZZ_CHECK(again.size() == lines.size(), "file and buffer list differently");
  for (size_t i = 0; i < lines.size(); ++i)
    FUZZ_CHECK(again[i].text == lines[i].text && again[i].entry == lines[i].entry, "file and buffer lines");
  FUZZ_CHECK(
      std::equal(fromFile.m.TapeImage.get(), fromFile.m.TapeImage.get() + TapeImageSize, fromBuffer.m.TapeImage.get()),
      "file and buffer images differ");

  // The dialog's OK on each listed entry, then a loader polling the tape.
  Machine& m = fromBuffer.m;
  m.Config.turbo = 0;
  m.Config.zvuk = 1;
  for (const TapeListLine& line : lines) {
    const int32_t start = TapeEntryOffset(m.TapeDirectory, line.entry);
    m.TapePos = start;
    for (int r = 0; r < 400; ++r) {
      uint8_t v = m.TapeInput();
      FUZZ_CHECK(v == 0x00 || v == 0xFF, "tape answer");
    }
    if (start > 0 && start < TapeImageSize)
      FUZZ_CHECK(m.TapePos >= start && m.TapePos <= TapeImageSize, "TapePos " + std::to_string(m.TapePos));
    else
      FUZZ_CHECK(m.TapePos == start, "TapePos moved outside the image");
    FUZZ_CHECK(m.SoundLength >= 0 && m.SoundLength <= SoundBufferSize, "SoundLength");
  }
  return 0;
}
