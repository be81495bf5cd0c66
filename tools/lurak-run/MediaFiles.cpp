// SPDX-License-Identifier: MIT
#include "MediaFiles.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace lurak::run {

namespace {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  // Reducing both sums at every byte keeps them below 65521, so neither can overflow and b fits
  // the upper 16 bits of the result.
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// Appends by resize and copy: GCC 12 warns falsely about vector::insert of
// a few bytes at -O3.
void Append(std::vector<uint8_t>& out, const uint8_t* data, size_t size) {
  // An empty vector's data() may be null, as for IEND, and memcpy must not be given a null pointer
  // even for zero bytes.
  if (size == 0) return;
  const size_t at = out.size();
  out.resize(at + size);
  std::memcpy(out.data() + at, data, size);
}

void Append(std::vector<uint8_t>& out, std::string_view text) {
  Append(out, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutChunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, because a chunk's CRC covers its type and data but not its
  // length.
  const size_t start = out.size();
  Append(out, type);
  Append(out, data.data(), data.size());
  PutBe32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> EncodePng(const std::array<uint8_t, 8192>& frame) {
  // Each row: filter type 0, then its 32 bytes as they stand.
  std::vector<uint8_t> raw;
  raw.reserve(256 * 33);
  for (int row = 0; row < 256; ++row) {
    raw.push_back(0);
    Append(raw, frame.data() + 32 * row, 32);
  }

  std::vector<uint8_t> z;
  Append(z, "\x78\x01");
  for (size_t at = 0; at < raw.size();) {
    const size_t len = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + len == raw.size();
    z.push_back(last ? 1 : 0);  // stored block
    PutLe16(z, static_cast<uint32_t>(len));
    PutLe16(z, static_cast<uint32_t>(~len & 0xFFFF));
    Append(z, raw.data() + at, len);
    at += len;
  }
  PutBe32(z, Adler32(raw));

  std::vector<uint8_t> out;
  Append(out, "\x89PNG\r\n\x1A\n");
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, 256);
  PutBe32(ihdr, 256);
  Append(ihdr,
         std::string_view("\x01\x00\x00\x00\x00", 5));  // one bit, greyscale, deflate, no filter choice, no interlace
  PutChunk(out, "IHDR", ihdr);
  PutChunk(out, "IDAT", z);
  PutChunk(out, "IEND", {});
  return out;
}

}  // namespace lurak::run
