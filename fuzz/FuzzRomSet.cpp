// SPDX-License-Identifier: MIT
// LoadRomSet over bytes: any bytes as either image and any active set.
// Memory must come out exactly as the load rules say, with the error text
// each case calls for, and nothing loaded outside the two ROM areas.
#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "machine/MachineFiles.h"
#include "media/IoError.h"

using namespace lurak;
using namespace lurak::fuzz;

namespace {

constexpr size_t RomSize = 0x2000;

std::span<const uint8_t> TakeImage(FuzzInput& in) {
  const std::string_view bytes = in.Text(in.U16() % (2 * RomSize + 2));
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// Loads one image as the rules say into expected; returns the error text,
// empty when the image loaded whole.
std::string Expect(std::span<const uint8_t> image, std::array<uint8_t, 0x10000>& expected, size_t base) {
  const size_t n = std::min(image.size(), RomSize);
  std::copy_n(image.begin(), n, expected.begin() + static_cast<std::ptrdiff_t>(base));
  return n < RomSize ? "Read beyond end of file" : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  FuzzMachine fm;
  Machine& m = fm.m;

  uint8_t sel = in.Byte();
  int32_t aktivni = sel < 200 ? 1 + sel % 5 : in.I32();
  const std::span<const uint8_t> bas = TakeImage(in);
  const std::span<const uint8_t> crt = TakeImage(in);
  m.Config.aktivni = aktivni;
  // What the machine held before: all of it must go.
  for (size_t a = 0; a < m.Memory.size(); ++a) m.Memory[a] = static_cast<uint8_t>(a * 13 + 5);

  std::array<uint8_t, 0x10000> expected;
  expected.fill(0xFF);
  std::string expectedError;
  if (aktivni < 1 || aktivni > 5) {
    expectedError = "ROM set " + std::to_string(aktivni) + " is not defined";
  } else {
    expectedError = Expect(bas, expected, 0xC000);
    if (expectedError.empty()) expectedError = Expect(crt, expected, 0xE000);
  }

  std::string error;
  try {
    LoadRomSet(m, bas, crt);
  } catch (const IoError& e) {
    error = e.what();
  }
  FUZZ_CHECK(error == expectedError, "error \"" + error + "\", expected \"" + expectedError + "\"");
  auto diff = std::mismatch(expected.begin(), expected.end(), m.Memory.begin());
  FUZZ_CHECK(diff.first == expected.end(), "Memory differs at " + std::to_string(diff.first - expected.begin()));
  return 0;
}
