// SPDX-License-Identifier: MIT
// Any bytes as the settings file (or no file at all). Reading never fails
// on the file itself and never changes it; the eight written keys read
// back as written, the ROM set table survives a close, and every error is
// one of the standard texts.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "FuzzSupport.h"
#include "machine/MachineFiles.h"
#include "media/IoError.h"

using namespace lurak;
using namespace lurak::fuzz;

namespace {

void CheckSameTable(const Settings& a, const Settings& b) {
  for (int n = 1; n <= 5; ++n) {
    FUZZ_CHECK(a.opis[n] == b.opis[n], "opis" + std::to_string(n) + " changed by a close");
    FUZZ_CHECK(a.bas[n] == b.bas[n], "bas" + std::to_string(n) + " changed by a close");
    FUZZ_CHECK(a.crt[n] == b.crt[n], "crt" + std::to_string(n) + " changed by a close");
  }
}

// The tape a settings file may name: "kaseta.tap", relative to the working
// folder, which is the program's folder while the settings are read and
// written (and the fuzzer's own again before the engine writes anything).
constexpr uint8_t TapeBytes[] = {'t', 'a', 'p', 'e', 0xA5, 0x5A};

class InFolder {
 public:
  explicit InFolder(const std::string& dir) : back_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(back_); }

 private:
  std::filesystem::path back_;
};

int OneInput(const uint8_t* data, size_t size);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = ScratchDir();
  WriteFile(dir + "kaseta.tap", TapeBytes, sizeof TapeBytes);
  InFolder in(dir);
  return OneInput(data, size);
}

namespace {

int OneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t mode = in.Byte();
  const std::string dir = std::filesystem::current_path().string() + "/";
  const std::string path = SettingsPath(dir);
  const std::string_view text = in.Rest();
  const bool absent = (mode & 3) == 3;
  if (!absent) WriteFile(path, text.data(), text.size());

  FuzzMachine fm(dir);
  Machine& m = fm.m;
  try {
    ReadSettings(m);
  } catch (const IoError& e) {
    // Only the tape the file names can fail to load, and it is named.
    FUZZ_CHECK(!absent && IsStandardIoText(e.what()), std::string("ReadSettings: ") + e.what());
    FUZZ_CHECK(!m.Config.datoteka.empty(), std::string("error without a tape: ") + e.what());
    return 0;
  }
  const Settings first = m.Config;

  if (absent) {
    std::vector<uint8_t> made = ReadFile(path);
    FUZZ_CHECK(std::string(made.begin(), made.end()) == DefaultSettingsText, "the default file");
    FUZZ_CHECK(first.aktivni == 2 && first.x2 == 0 && first.xk == 1 && first.yk == 1 && first.uspori == 1 &&
                   first.zvuk == 1 && first.turbo == 0 && first.datoteka.empty() && first.bas[2] == "bas13.rom",
               "the defaults of a new file");
  } else {
    std::vector<uint8_t> now = ReadFile(path);
    FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(now.data()), now.size()) == text,
               "reading changed the settings file");
  }
  FUZZ_CHECK(m.PacingOn == first.uspori, "PacingOn is not uspori");
  if (first.datoteka.empty()) {
    FUZZ_CHECK(m.TapePos == 0, "a tape position without a tape");
  } else {
    FUZZ_CHECK(m.TapePos == TapeDirectorySize, "the named tape does not play from 360");
    if (first.datoteka == "kaseta.tap")
      FUZZ_CHECK(std::equal(TapeBytes, TapeBytes + sizeof TapeBytes, m.TapeImage.get()), "the named tape's bytes");
  }

  // Closing: the eight keys go back, from what the program may have changed.
  m.Config.aktivni = static_cast<int32_t>(mode) - 100;
  m.Config.x2 ^= 1;
  m.Config.xk = first.xk / 2 - 7;
  m.Config.uspori = first.uspori == 1 ? 0 : 1;
  try {
    WriteSettings(m);
  } catch (const IoError& e) {
    FUZZ_CHECK(false, std::string("WriteSettings: ") + e.what());
  }
  const Settings written = m.Config;

  FuzzMachine again(dir);
  try {
    ReadSettings(again.m);
  } catch (const IoError& e) {
    FUZZ_CHECK(IsStandardIoText(e.what()) && !written.datoteka.empty(), std::string("second read: ") + e.what());
    return 0;
  }
  const Settings& back = again.m.Config;
  FUZZ_CHECK(back.aktivni == written.aktivni && back.x2 == written.x2 && back.xk == written.xk &&
                 back.yk == written.yk && back.uspori == written.uspori && back.zvuk == written.zvuk &&
                 back.turbo == written.turbo && back.datoteka == written.datoteka,
             "a written key does not read back");
  CheckSameTable(first, back);
  return 0;
}

}  // namespace
