// The tape file's directory: 20 entries of 18 bytes at the front of the
// file, each naming a recording and where its data starts.
#include <algorithm>
#include <cstdio>

#include "media/FileIo.h"
#include "media/Tape.h"

namespace lurak {

namespace {

inline constexpr int EntrySize = 18;
inline constexpr int EntryCount = TapeDirectorySize / EntrySize;

unsigned Word(const uint8_t* p) { return static_cast<unsigned>(p[0] | p[1] << 8); }

}  // namespace

std::vector<TapeListLine> BuildTapeList(const std::array<uint8_t, TapeDirectorySize>& dir) {
  std::vector<TapeListLine> lines;
  for (int i = 0; i < EntryCount; ++i) {
    const uint8_t* e = dir.data() + EntrySize * i;
    const char kind = static_cast<char>(e[13]);
    if (kind == ' ') continue;  // an empty entry
    std::string text(reinterpret_cast<const char*>(e + 3), 10);
    text += ' ';
    text += kind;
    char tail[32];
    if (kind == 'B')
      std::snprintf(tail, sizeof tail, " %3u blokova", Word(e + 14));
    else
      std::snprintf(tail, sizeof tail, " %04X %04X", Word(e + 14), Word(e + 16));
    text += tail;
    lines.push_back({std::move(text), i});
  }
  return lines;
}

int32_t TapeEntryOffset(const std::array<uint8_t, TapeDirectorySize>& dir, int entry) {
  if (entry < 0 || entry >= EntryCount) return 0;
  const uint8_t* e = dir.data() + EntrySize * entry;
  return e[0] | e[1] << 8 | e[2] << 16;
}

std::vector<TapeListLine> UcitajKazetu(Machine& m) {
  InFile in(m.settings.datoteka);
  // A file shorter than the directory replaces only its front.
  in.ReadAt(0, m.TapeDirectory.data(), TapeDirectorySize);
  in.ReadAt(0, m.TapeImage.get(), TapeImageSize);
  in.Close();
  return BuildTapeList(m.TapeDirectory);
}

std::vector<TapeListLine> UcitajKazetu(Machine& m, const uint8_t* data, size_t size) {
  std::copy_n(data, std::min(size, static_cast<size_t>(TapeDirectorySize)), m.TapeDirectory.data());
  LoadTapeImage(m, data, size);
  return BuildTapeList(m.TapeDirectory);
}

}  // namespace lurak
