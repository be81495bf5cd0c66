// LoadRomSet with any bytes as either image, images missing, names that
// reach the folder itself or run through a file, and any active set.
// Memory must come out exactly as the load rules say, with the error text
// each case calls for, and nothing loaded outside the two ROM areas.
#include <algorithm>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "media/IoError.h"
#include "media/RomSet.h"

using namespace lurak;
using namespace lurak::fuzz;

namespace {

constexpr size_t RomSize = 0x2000;

enum class Kind { Present, Missing, EmptyName, InSubfolder, ThroughFile };

struct Image {
  Kind kind;
  std::string name;
  std::string_view bytes;
};

Image MakeImage(FuzzInput& in, const std::string& dir, const char* stem) {
  Image img{static_cast<Kind>(in.Byte() % 5), stem, {}};
  size_t len = in.U16() % (2 * RomSize + 2);
  img.bytes = in.Text(len);
  switch (img.kind) {
    case Kind::Present:
      WriteFile(dir + img.name, img.bytes.data(), img.bytes.size());
      break;
    case Kind::Missing:
      break;
    case Kind::EmptyName:
      img.name.clear();
      break;
    case Kind::InSubfolder:
      std::filesystem::create_directories(dir + "sub");
      img.name = "sub/" + img.name;
      WriteFile(dir + img.name, img.bytes.data(), img.bytes.size());
      break;
    case Kind::ThroughFile:
      WriteFile(dir + "plain", "x", 1);
      img.name = "plain/" + img.name;
      break;
  }
  return img;
}

// Loads one image as the rules say into expected; returns the error text,
// empty when the image loaded whole.
std::string Expect(const Image& img, std::array<uint8_t, 0x10000>& expected, size_t base) {
  switch (img.kind) {
    case Kind::Missing:
      return "File not found";
    case Kind::EmptyName:
      return "File access denied";  // the name is the folder itself
    case Kind::ThroughFile:
      return "Invalid filename";
    case Kind::Present:
    case Kind::InSubfolder:
      break;
  }
  size_t n = std::min(img.bytes.size(), RomSize);
  std::copy_n(img.bytes.data(), n, expected.begin() + static_cast<std::ptrdiff_t>(base));
  return n < RomSize ? "Read beyond end of file" : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const std::string dir = ScratchDir();
  FuzzMachine fm(dir);
  Machine& m = fm.m;

  uint8_t sel = in.Byte();
  int32_t aktivni = sel < 200 ? 1 + sel % 5 : in.I32();
  Image bas = MakeImage(in, dir, "b.rom");
  Image crt = MakeImage(in, dir, "c.rom");
  m.settings.aktivni = aktivni;
  if (aktivni >= 1 && aktivni <= 5) {
    m.settings.bas[aktivni] = bas.name;
    m.settings.crt[aktivni] = crt.name;
  }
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
    LoadRomSet(m);
  } catch (const IoError& e) {
    error = e.what();
  }
  FUZZ_CHECK(error == expectedError, "error \"" + error + "\", expected \"" + expectedError + "\"");
  auto diff = std::mismatch(expected.begin(), expected.end(), m.Memory.begin());
  FUZZ_CHECK(diff.first == expected.end(),
             "Memory differs at " + std::to_string(diff.first - expected.begin()));
  return 0;
}
