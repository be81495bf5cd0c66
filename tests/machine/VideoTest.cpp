// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "FakeHost.h"
#include "MachineTestUtil.h"
#include "machine/RunControl.h"
#include "machine/Video.h"
#include "media/IoError.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace lurak {
namespace {

using test::FakeHost;

// A row is 32 bytes and the highest bit is the leftmost pixel: x = 10, y = 1 is byte 33, mask
// 0x20.
bool Lit(const Machine& m, int x, int y) { return (m.FrameBitmap[32 * y + x / 8] & (0x80 >> (x % 8))) != 0; }

TEST(Video, BitReverseMirrorsEveryByte) {
  EXPECT_EQ(BitReverse[0x01], 0x80);
  EXPECT_EQ(BitReverse[0x0F], 0xF0);
  // 0001 0010 read backwards is 0100 1000.
  EXPECT_EQ(BitReverse[0x12], 0x48);
  EXPECT_EQ(BitReverse[0xFF], 0xFF);
  EXPECT_EQ(BitReverse[0x00], 0x00);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(BitReverse[BitReverse[i]], i);
}

struct PixelCase {
  uint16_t address;
  uint8_t value;
  int x, y;
};

class PixelTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelTest, OneScreenByteLightsOnePixel) {
  FakeHost host;
  Machine m(".", host);
  // Screen memory is cleared first so that the single byte set below is the only source of lit
  // pixels.
  std::fill(m.Memory.begin() + 0x6000, m.Memory.begin() + 0x8000, uint8_t{0});
  m.Memory[GetParam().address] = GetParam().value;
  RenderScreen(m);
  int lit = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) lit += Lit(m, x, y);
  EXPECT_EQ(lit, 1);
  EXPECT_TRUE(Lit(m, GetParam().x, GetParam().y));
}

// In screen memory the lowest bit is the leftmost pixel, the opposite of the frame. 0x6021 is
// offset 33, so row 1, byte 1; 0x04 is bit 2, which gives x = 8 + 2 = 10.
INSTANTIATE_TEST_SUITE_P(Placement, PixelTest,
                         ::testing::Values(PixelCase{0x6000, 0x01, 0, 0}, PixelCase{0x6000, 0x80, 7, 0},
                                           PixelCase{0x601F, 0x80, 255, 0}, PixelCase{0x7FE0, 0x01, 0, 255},
                                           PixelCase{0x7FFF, 0x80, 255, 255}, PixelCase{0x6021, 0x04, 10, 1}));

TEST(Video, EveryScreenByteAtEveryPlaceGoesThroughBitReverse) {
  FakeHost host;
  Machine m(".", host);
  // 37 is odd, so each run of 256 bytes takes all 256 values, and i / 256 shifts the pattern by
  // one from run to run, so a byte fetched from the wrong page shows up.
  for (int i = 0; i < 8192; ++i) m.Memory[0x6000 + i] = static_cast<uint8_t>(i * 37 + i / 256);
  RenderScreen(m);
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(m.FrameBitmap[i], BitReverse[m.Memory[0x6000 + i]]) << i;
}

TEST(Video, RenderConvertsAllOfScreenMemoryAndPresentsIt) {
  FakeHost host;
  Machine m(".", host);
  std::fill(m.Memory.begin() + 0x6000, m.Memory.begin() + 0x8000, uint8_t{0xFF});
  RenderScreen(m);
  for (uint8_t b : m.FrameBitmap) ASSERT_EQ(b, 0xFF);
  // The second pass proves that rendering also clears pixels lit by the frame before.
  std::fill(m.Memory.begin() + 0x6000, m.Memory.begin() + 0x8000, uint8_t{0x00});
  RenderScreen(m);
  for (uint8_t b : m.FrameBitmap) ASSERT_EQ(b, 0x00);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "present"), 2);
}

// A render converts only the rows that changed since the last one: after
// any change, anywhere, the picture is screen memory again.
TEST(Video, EveryChangeSinceTheLastRenderReachesThePicture) {
  FakeHost host;
  Machine m(".", host);
  for (int i = 0; i < 8192; ++i) m.Memory[0x6000 + i] = static_cast<uint8_t>(i * 7);
  RenderScreen(m);
  const auto same = [&] {
    for (int i = 0; i < 8192; ++i)
      if (m.FrameBitmap[i] != BitReverse[m.Memory[0x6000 + i]]) return false;
    return true;
  };
  ASSERT_TRUE(same());
  // One byte of the first row, the last row, a row's last byte, a row's
  // first byte, two rows far apart, and every row at once.
  const std::vector<std::vector<uint16_t>> changes = {
      {0x6000}, {0x7FFF}, {0x601F}, {0x6020}, {0x6FE0, 0x6123}, {},
  };
  uint8_t value = 0x5A;
  for (const std::vector<uint16_t>& change : changes) {
    if (change.empty())
      for (int i = 0; i < 8192; i += 32) m.Memory[0x6000 + i + 5] ^= 0xFF;
    for (uint16_t a : change) m.Memory[a] = value++;
    RenderScreen(m);
    EXPECT_TRUE(same()) << "change at " << testing::PrintToString(change);
  }
  // Rendered again with nothing changed, the picture stays and is presented.
  const auto presents = std::count(host.log.begin(), host.log.end(), "present");
  RenderScreen(m);
  EXPECT_TRUE(same());
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "present"), presents + 1);
}

// The machine's picture made afresh (a new state) is rendered in full on
// the next render, whatever screen memory held at the last one.
TEST(Video, AFreshStateRendersEveryRow) {
  FakeHost host;
  Machine m(".", host);
  std::fill(m.Memory.begin() + 0x6000, m.Memory.begin() + 0x8000, uint8_t{0x81});
  RenderScreen(m);
  InitialState(m);  // the picture black, screen memory 0xFF
  for (uint8_t b : m.FrameBitmap) ASSERT_EQ(b, 0x00);
  std::fill(m.Memory.begin() + 0x6000, m.Memory.begin() + 0x8000, uint8_t{0x81});
  RenderScreen(m);
  for (uint8_t b : m.FrameBitmap) ASSERT_EQ(b, 0x81);
}

uint32_t Le(const std::vector<uint8_t>& f, size_t at, int size) {
  uint32_t v = 0;
  // Goes from the last byte down to the first, so the byte at the lowest offset ends up least
  // significant: 3E 20 00 00 gives 0x203E = 8254.
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | f[at + static_cast<size_t>(i)];
  return v;
}

TEST(Video, CaptureHeaderFields) {
  std::array<uint8_t, 8192> frame{};
  const std::vector<uint8_t> f = EncodeCapture(frame);
  ASSERT_EQ(f.size(), 8254u);
  struct Field {
    size_t at;
    int size;
    uint32_t value;
  };
  const Field fields[] = {{0, 2, 'B' | ('M' << 8)},
                          {2, 4, 8254},
                          {6, 4, 0},
                          {10, 4, 62},
                          {14, 4, 40},
                          {18, 4, 256},
                          {22, 4, 256},
                          {26, 2, 1},
                          {28, 2, 1},
                          {30, 4, 0},
                          {34, 4, 8192},
                          {38, 4, 0},
                          {42, 4, 0},
                          {46, 4, 2},
                          {50, 4, 0},
                          {54, 4, 0},
                          {58, 4, 0x00FFFFFF}};
  for (const Field& fd : fields) EXPECT_EQ(Le(f, fd.at, fd.size), fd.value) << "offset " << fd.at;
}

TEST(Video, CaptureStoresTheBottomRowFirst) {
  std::array<uint8_t, 8192> frame{};
  frame[0] = 0x80;           // top left
  frame[255 * 32 + 31] = 1;  // bottom right
  const std::vector<uint8_t> f = EncodeCapture(frame);
  // The bottom row comes first, so its last byte lands at 62 + 31, while the top row starts the
  // final 32 bytes.
  EXPECT_EQ(f[62 + 31], 0x01);
  EXPECT_EQ(f[62 + 255 * 32], 0x80);
  EXPECT_EQ(std::count(f.begin() + 62, f.end(), 0), 8192 - 2);
}

TEST(Video, StopThenCaptureIsAllBlack) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {0x4C, 0x00, 0x02});
  // 0xA5 lights half the pixels, so a black capture can only come from Stop clearing the frame.
  std::fill(m.Memory.begin() + 0x6000, m.Memory.begin() + 0x8000, uint8_t{0xA5});
  RenderScreen(m);
  Stop(m);
  const std::vector<uint8_t> f = EncodeCapture(m.FrameBitmap);
  const std::vector<uint8_t> black = EncodeCapture(std::array<uint8_t, 8192>{});
  EXPECT_EQ(f, black);
  EXPECT_EQ(std::count(f.begin() + 62, f.end(), 0), 8192);
}

// Returns the message of an IoError, or an empty string when the capture succeeded.
std::string CaptureError(const Machine& m) {
  try {
    WriteCapture(m);
  } catch (const IoError& e) {
    return e.what();
  }
  return "";
}

TEST(Video, CaptureFollowsALinkAndKeepsTheEarlierFileOnAFullDisk) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  fs::create_directory(dir / "slike");
  // The link target is relative, so it resolves from the directory that holds the link.
  fs::create_symlink("slike/zadnja.bmp", dir / "capture.bmp");
  FakeHost host;
  Machine m(dir.Path(), host);
  EXPECT_EQ(CaptureError(m), "");
  EXPECT_TRUE(fs::is_symlink(dir / "capture.bmp"));
  EXPECT_EQ(fs::file_size(dir / "slike/zadnja.bmp"), CaptureFileSize);

  // The file size limit stands in for a full disk: the earlier capture stays.
  test::WriteText(dir / "slike/zadnja.bmp", "earlier");
  rlimit old{}, small{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  small = old;
  // Only the soft limit is lowered, so it can be raised again afterwards; 4000 bytes is less than
  // the 8254 a capture needs.
  small.rlim_cur = 4000;
  // By default this signal would kill the test process; ignored, it lets the write fail with an
  // error instead.
  auto handler = ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  const std::string error = CaptureError(m);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, handler);
  EXPECT_EQ(error, "Disk full");
  EXPECT_EQ(test::ReadText(dir / "slike/zadnja.bmp"), "earlier");
  // A single entry means the failed attempt left no partial file beside the earlier capture.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "slike"), fs::directory_iterator()), 1);
}

TEST(Video, CaptureRefusesAPipeWithoutWritingIntoIt) {
  test::TempDir dir;
  const std::string pipe = dir / "capture.bmp";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  // A reader holds the pipe open, so that a write into it would not block
  // this test but land in the pipe.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  FakeHost host;
  Machine m(dir.Path(), host);
  EXPECT_EQ(CaptureError(m), "Cannot create file " + pipe);
  char byte;
  // Read gives 0 when no writer has the pipe open and -1 when one does but sent nothing.
  EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing arrived
  ::close(reader);
  struct stat st;
  // lstat looks at the path itself, so a regular file put in the pipe's place would be noticed.
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace lurak
