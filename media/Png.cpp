// SPDX-License-Identifier: MIT
#include "media/Png.h"

#include <png.h>

#include <cstring>
#include <new>
#include <stdexcept>

#include "media/FileIo.h"

namespace lurak {

GreyPicture ScreenPicture(const std::array<uint8_t, 8192>& frame, int scale) {
  if (scale < 1 || scale > 16) throw std::invalid_argument("screen picture scale out of range");
  const uint32_t s = static_cast<uint32_t>(scale);
  GreyPicture p{256 * s, 256 * s, 1, {}};
  if (s == 1) {
    p.pixels.assign(frame.begin(), frame.end());
    return p;
  }
  const size_t rowBytes = p.RowBytes();
  p.pixels.assign(rowBytes * p.height, 0);
  for (uint32_t y = 0; y < p.height; ++y) {
    uint8_t* row = p.pixels.data() + rowBytes * y;
    const uint8_t* from = frame.data() + 32 * (y / s);
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint32_t source = x / s;
      if (from[source / 8] & (0x80 >> (source % 8))) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return p;
}

namespace {

// libpng reports a failure by a long jump back to where the encoding
// started; the frames it leaves hold no object with a destructor.
struct Failure {
  char message[128] = "";
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  std::strncpy(failure->message, message ? message : "libpng failed", sizeof failure->message - 1);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bool full = false;
  try {
    out->insert(out->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    full = true;
  }
  if (full) png_error(png, "out of memory");
}

void OnFlush(png_structp) {}

// Everything libpng does, between its setjmp and its last call: true when
// it went through.
bool WriteRows(png_structp png, png_infop info, const GreyPicture& p) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, p.width, p.height, p.bits, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  const size_t rowBytes = p.RowBytes();
  for (uint32_t y = 0; y < p.height; ++y) png_write_row(png, p.pixels.data() + rowBytes * y);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const GreyPicture& picture) {
  if (picture.width == 0 || picture.height == 0 || picture.width > 65535 || picture.height > 65535)
    throw std::invalid_argument("PNG picture size out of range");
  if (picture.bits != 1 && picture.bits != 8) throw std::invalid_argument("PNG picture bits must be 1 or 8");
  if (picture.pixels.size() != picture.RowBytes() * picture.height)
    throw std::invalid_argument("PNG picture bytes do not match its size");

  Failure failure;
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool made = info != nullptr;
  bool written = false;
  if (made) {
    png_set_write_fn(png, &out, OnWrite, OnFlush);
    written = WriteRows(png, info, picture);
  }
  png_destroy_write_struct(&png, made ? &info : nullptr);
  if (!made) throw std::bad_alloc();
  if (!written) throw std::runtime_error(std::string("PNG: ") + failure.message);
  return out;
}

void WritePng(const std::string& path, const GreyPicture& picture) {
  const std::vector<uint8_t> png = EncodePng(picture);
  ReplaceFile(path, png.data(), png.size());
}

}  // namespace lurak
