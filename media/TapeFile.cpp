// SPDX-License-Identifier: MIT
// Tape files: the image played into the machine and the directory of
// recordings at its front.
#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "media/FileIo.h"
#include "media/Tape.h"

namespace lurak {

namespace {

unsigned Word(const uint8_t* p) { return static_cast<unsigned>(p[0] | p[1] << 8); }

}  // namespace

void LoadTapeImage(uint8_t* image, const std::string& path) {
  InFile in(path);
  // A short file is no error. The image beyond it is cleared, so that
  // nothing of an earlier, longer tape plays behind it.
  const size_t n = in.ReadAt(0, image, TapeImageSize);
  in.Close();
  std::fill(image + n, image + TapeImageSize, uint8_t{0});
}

void LoadTapeImage(uint8_t* image, const uint8_t* data, size_t size) {
  const size_t n = std::min(size, static_cast<size_t>(TapeImageSize));
  std::copy_n(data, n, image);
  std::fill(image + n, image + TapeImageSize, uint8_t{0});
}

std::vector<TapeListLine> BuildTapeList(const TapeDirectoryBytes& dir) {
  std::vector<TapeListLine> lines;
  for (int i = 0; i < TapeEntryCount; ++i) {
    const uint8_t* e = dir.data() + TapeEntrySize * i;
    const char kind = static_cast<char>(e[TapeEntryKind]);
    if (kind == ' ') continue;  // an empty entry
    std::string text(reinterpret_cast<const char*>(e + TapeEntryName), TapeEntryNameSize);
    text += ' ';
    text += kind;
    char tail[32];
    const uint8_t* words = e + TapeEntryWords;
    if (kind == 'B')
      std::snprintf(tail, sizeof tail, " %3u blokova", Word(words));
    else
      std::snprintf(tail, sizeof tail, " %04X %04X", Word(words), Word(words + 2));
    text += tail;
    lines.push_back({std::move(text), i});
  }
  return lines;
}

int32_t TapeEntryOffset(const TapeDirectoryBytes& dir, int entry) {
  if (entry < 0 || entry >= TapeEntryCount) return 0;
  const uint8_t* e = dir.data() + TapeEntrySize * entry;
  return e[0] | e[1] << 8 | e[2] << 16;
}

std::vector<TapeListLine> UcitajKazetu(const std::string& path, TapeDirectoryBytes& dir, uint8_t* image) {
  InFile in(path);
  // A file shorter than the directory or the image fills their front; the
  // rest is cleared, as in a program just started, so that no entry and no
  // byte of an earlier tape is left behind it.
  const size_t d = in.ReadAt(0, dir.data(), TapeDirectorySize);
  const size_t n = in.ReadAt(0, image, TapeImageSize);
  in.Close();
  std::fill(dir.begin() + static_cast<std::ptrdiff_t>(d), dir.end(), uint8_t{0});
  std::fill(image + n, image + TapeImageSize, uint8_t{0});
  return BuildTapeList(dir);
}

std::vector<TapeListLine> UcitajKazetu(const uint8_t* data, size_t size, TapeDirectoryBytes& dir, uint8_t* image) {
  const size_t d = std::min(size, static_cast<size_t>(TapeDirectorySize));
  std::copy_n(data, d, dir.data());
  std::fill(dir.begin() + static_cast<std::ptrdiff_t>(d), dir.end(), uint8_t{0});
  LoadTapeImage(image, data, size);
  return BuildTapeList(dir);
}

}  // namespace lurak
