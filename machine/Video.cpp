// SPDX-License-Identifier: MIT
#include "machine/Video.h"

#include <cstring>

#include "media/FileIo.h"
#include "media/IoError.h"

namespace lurak {

namespace {

constexpr std::array<uint8_t, 256> MakeBitReverse() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (i & (1 << bit)) r |= 0x80 >> bit;
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}

constexpr size_t RowBytes = 32;

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}

}  // namespace

// Screen bytes keep their leftmost pixel in bit 0; one-bit bitmaps keep it in
// bit 7.
const std::array<uint8_t, 256> BitReverse = MakeBitReverse();

// Every byte through BitReverse, eight bytes at a time: swapping neighbour
// bits, then pairs, then nibbles reverses each byte of a word, the same
// mapping as the table at a fraction of the cost of 8192 lookups. This runs
// at every slice end; where the processor has wider vector units the
// compiler gets a copy for them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx2", "default")))
#endif
static void
ReverseScreenBytes(const uint8_t* screen, uint8_t* frame, size_t size) {
  for (size_t i = 0; i < size; i += 8) {
    uint64_t x;
    std::memcpy(&x, screen + i, 8);
    x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
    x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
    std::memcpy(frame + i, &x, 8);
  }
}

void RenderScreen(Machine& m) {
  // Only rows whose screen bytes changed since the last render are
  // converted: most slice ends find the screen as it was, and one compare
  // of the whole screen tells so.
  const uint8_t* screen = m.Memory.data() + ScreenStart;
  uint8_t* source = m.FrameSource.data();
  if (m.FrameStale) {
    ReverseScreenBytes(screen, m.FrameBitmap.data(), m.FrameBitmap.size());
    std::memcpy(source, screen, m.FrameSource.size());
    m.FrameStale = false;
  } else if (std::memcmp(screen, source, m.FrameSource.size()) != 0) {
    for (size_t row = 0; row < m.FrameSource.size(); row += RowBytes) {
      if (std::memcmp(screen + row, source + row, RowBytes) == 0) continue;
      ReverseScreenBytes(screen + row, m.FrameBitmap.data() + row, RowBytes);
      std::memcpy(source + row, screen + row, RowBytes);
    }
  }
  m.HostRef.PresentFrame();
}

std::vector<uint8_t> EncodeCapture(const std::array<uint8_t, 8192>& frame) {
  std::vector<uint8_t> out(CaptureFileSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<uint32_t>(CaptureFileSize));
  Put32(out, 10, 62);    // pixel data offset
  Put32(out, 14, 40);    // info header size
  Put32(out, 18, 256);   // width
  Put32(out, 22, 256);   // height, positive: bottom row first
  Put16(out, 26, 1);     // planes
  Put16(out, 28, 1);     // bits per pixel
  Put32(out, 34, 8192);  // image size
  Put32(out, 46, 2);     // colours used
  // Colour table: entry 0 black, entry 1 white (blue, green, red, reserved).
  out[58] = out[59] = out[60] = 255;
  for (int row = 0; row < 256; ++row) {
    const uint8_t* src = frame.data() + 32 * (255 - row);
    std::copy(src, src + 32, out.begin() + 62 + 32 * row);
  }
  return out;
}

void WriteCapture(const Machine& m, const std::string& path) {
  const std::vector<uint8_t> bytes = EncodeCapture(m.FrameBitmap);
  // Through the one writer: a full disk keeps the earlier capture, and a
  // pipe or device at the path is refused without being opened.
  try {
    ReplaceFile(path, bytes.data(), bytes.size());
  } catch (const FileCreateError& e) {
    throw FileCreateError(e.target, e.cause);  // "Cannot create file <path>"
  }
}

std::string CapturePath(const Machine& m) { return m.ProgramDir + CaptureFileName; }

void WriteCapture(const Machine& m) { WriteCapture(m, CapturePath(m)); }

}  // namespace lurak
