// SPDX-License-Identifier: MIT
// The PNG writer: pictures decoded again by libpng's reader hold the pixels
// they were made of, at the bit depth they came in, compressed.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "media/IoError.h"
#include "media/Png.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

using lurak::GreyPicture;

struct Decoded {
  uint32_t width = 0, height = 0;
  int bits = 0;                 // the file's bit depth
  std::vector<uint8_t> pixels;  // one byte a pixel, 0 black, 255 white
};

Decoded Decode(const std::vector<uint8_t>& png) {
  Decoded d;
  if (png.size() < 33) return d;
  d.bits = png[24];
  EXPECT_EQ(png[25], 0) << "colour type: grey";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return d;
  image.format = PNG_FORMAT_GRAY;
  d.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr)) {
    d.pixels.clear();
    return d;
  }
  d.width = image.width;
  d.height = image.height;
  return d;
}

GreyPicture Picture(uint32_t width, uint32_t height, int bits, std::vector<uint8_t> pixels) {
  GreyPicture p;
  p.width = width;
  p.height = height;
  p.bits = bits;
  p.pixels = std::move(pixels);
  return p;
}

// A screen whose every byte differs from its neighbours'.
std::array<uint8_t, 8192> PatternScreen() {
  std::array<uint8_t, 8192> frame{};
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 37 + (i >> 5) * 11 + 1);
  return frame;
}

// The grey value of screen pixel (x, y).
uint8_t ScreenPixel(const std::array<uint8_t, 8192>& frame, uint32_t x, uint32_t y) {
  return (frame[32 * y + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
}

TEST(Png, PicturesDecodeToTheirPixelsAtTheirBitDepth) {
  const auto frame = PatternScreen();
  std::vector<uint8_t> atScale1, atScale2;
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x) atScale1.push_back(ScreenPixel(frame, x, y));
  for (uint32_t y = 0; y < 512; ++y)
    for (uint32_t x = 0; x < 512; ++x) atScale2.push_back(ScreenPixel(frame, x / 2, y / 2));
  std::vector<uint8_t> ramp;
  for (int i = 0; i < 15; ++i) ramp.push_back(static_cast<uint8_t>(i * 18));
  ramp.back() = 255;

  struct Case {
    const char* name;
    GreyPicture picture;
    std::vector<uint8_t> pixels;
  };
  const std::vector<Case> cases = {
      {"screen", lurak::ScreenPicture(frame), atScale1},
      {"screen at double size", lurak::ScreenPicture(frame, 2), atScale2},
      // Ten pixels a row: the six bits after them in each second byte are set
      // and must not show.
      {"one bit, a width that is no multiple of 8",
       Picture(10, 3, 1, {0b10100000, 0b01111111, 0b00000000, 0b10111111, 0b11111111, 0b11111111}),
       {255, 0,   255, 0,   0,   0,   0,   0,   0,   255,  //
        0,   0,   0,   0,   0,   0,   0,   0,   255, 0,    //
        255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {"eight bits", Picture(3, 5, 8, ramp), ramp},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(lurak::EncodePng(c.picture));
    EXPECT_EQ(d.bits, c.picture.bits) << c.name;
    EXPECT_EQ(d.width, c.picture.width) << c.name;
    EXPECT_EQ(d.height, c.picture.height) << c.name;
    EXPECT_TRUE(d.pixels == c.pixels) << c.name;
  }
}

TEST(Png, AScreenIsCompressed) {
  // The raw rows of a screen are 256 * 33 bytes; a blank one and a line
  // pattern compress to a small part of that.
  std::array<uint8_t, 8192> lines{};
  for (size_t i = 0; i < lines.size(); i += 64) std::fill_n(lines.begin() + static_cast<long>(i), 32, 0xFF);
  EXPECT_LT(lurak::EncodePng(lurak::ScreenPicture({})).size(), 300u);
  EXPECT_LT(lurak::EncodePng(lurak::ScreenPicture(lines, 2)).size(), 400u);
}

TEST(Png, PicturesThatAreNoneAreRefused) {
  const std::vector<GreyPicture> wrong = {
      Picture(0, 1, 1, {}),                               // no pixels
      Picture(1, 0, 8, {}),                               //
      Picture(70000, 1, 8, std::vector<uint8_t>(70000)),  // too wide for the writer
      Picture(4, 2, 4, {0, 0, 0, 0}),                     // four bits
      Picture(9, 2, 1, {0, 0, 0}),                        // a byte short
      Picture(8, 2, 8, std::vector<uint8_t>(17)),         // a byte too many
  };
  for (const GreyPicture& p : wrong)
    EXPECT_THROW(lurak::EncodePng(p), std::invalid_argument) << p.width << "x" << p.height << "x" << p.bits;
  EXPECT_THROW(lurak::ScreenPicture({}, 0), std::invalid_argument);
  EXPECT_THROW(lurak::ScreenPicture({}, 17), std::invalid_argument);
}

TEST(Png, ThePathFormWritesTheBytesFormsFile) {
  lurak::test::TempDir dir;
  const std::string path = (std::filesystem::path(dir.Path()) / "shot.png").string();
  const GreyPicture picture = lurak::ScreenPicture(PatternScreen());
  lurak::test::WriteText(path, "earlier");
  lurak::WritePng(path, picture);
  EXPECT_EQ(lurak::test::ReadBytes(path), lurak::EncodePng(picture));
  EXPECT_THROW(lurak::WritePng(dir.Path() + "/gone/shot.png", picture), lurak::IoError);
}

}  // namespace
