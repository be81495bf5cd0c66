// SPDX-License-Identifier: MIT
// Helpers for the free ROM's end-to-end tests: a private copy of the program
// folder, runs of lurak-run and lurak-tap, and reading text back off the
// screen through the ROM's own font.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/rom/ScreenText.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace lurak::romtest {

namespace fs = std::filesystem;

using test::Quote;
using test::ReadBytes;
using test::ReadText;
using test::WriteBytes;
using Result = test::ProgramResult;

inline std::string Join(const std::vector<std::string>& rows) {
  std::string all;
  for (const std::string& r : rows) all += r + "\n";
  return all;
}

// A private program folder: the free ROM images, a settings file made by
// the build's own script, and the demonstration tape.
class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"lurak-bas.rom", "lurak-crt.rom", "demo.tap"})
      fs::copy_file(fs::path(LURAK_OUT) / f, Path(f));
    const std::string cmd = Quote(CMAKE_COMMAND) + " -DOUT=" + Quote(Path("LurakEmulator.ini").string()) + " -P " +
                            Quote(DEFAULT_SETTINGS_SCRIPT);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  fs::path Path(const std::string& name) const { return fs::path(dir_.Path()) / name; }

  // One setting of the copy, key=value replaced where it stands.
  void SetSetting(const std::string& key, const std::string& value) {
    std::string text = ReadText(Path("LurakEmulator.ini"));
    const size_t at = text.find("\r\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = text.find("\r\n", at + 2);
    text.replace(at + 2, end - at - 2, key + "=" + value);
    test::WriteText(Path("LurakEmulator.ini"), text);
  }

  Result Run(std::vector<std::string> args) {
    if (viaMonitor_) args = ThroughMonitor(args);
    args.insert(args.begin(), {"--dir", dir_.Path()});
    return test::RunProgram(LURAK_RUN, args, dir_.Path());
  }
  Result Tap(const std::vector<std::string>& args) { return test::RunProgram(LURAK_TAP, args, dir_.Path()); }

  std::vector<uint8_t> Font() const {
    const std::vector<uint8_t> crt = ReadBytes(Path("lurak-crt.rom"));
    return std::vector<uint8_t>(crt.begin() + 0x100, crt.begin() + 0x100 + 96 * 8);
  }

  // Runs the machine and returns the screen's text at the end.
  std::vector<std::string> RunForText(std::vector<std::string> args) {
    const fs::path shot = Path("screen.bmp");
    args.insert(args.end(), {"--screenshot", shot.string()});
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return ScreenText(ScreenFromBmp(ReadBytes(shot)), Font());
  }

  // The machine starts in BASIC; with this set every run types MON first
  // (at slice 20, each key held for 4 slices and released for 4) and moves
  // the run's own keys and its end on by 48 slices.
  static std::vector<std::string> ThroughMonitor(const std::vector<std::string>& args) {
    constexpr uint64_t Shift = 48, CyclesPerSlice = 20000;
    std::vector<std::string> out;
    bool typed = false;
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      out.push_back(a);
      if (i + 1 >= args.size()) continue;
      const std::string& v = args[i + 1];
      if (a == "--cycles") {
        out.push_back(std::to_string(std::stoull(v) + Shift * CyclesPerSlice));
      } else if (a == "--type") {
        out.push_back("mon\\n" + v);
        typed = true;
      } else if (a == "--key") {
        const size_t at = v.find('@'), colon = v.find(':');
        out.push_back(v.substr(0, at + 1) + std::to_string(std::stoull(v.substr(at + 1, colon - at - 1)) + Shift) +
                      v.substr(colon));
      } else {
        continue;
      }
      ++i;
    }
    if (!typed) out.insert(out.end(), {"--type-at", "20", "--type", "mon\\n"});
    // At the fixed pace the stored pictures were taken with.
    if (std::find(out.begin(), out.end(), "--key-slices") == out.end()) out.insert(out.end(), {"--key-slices", "4"});
    return out;
  }

  test::TempDir dir_;
  bool viaMonitor_ = false;
};

// A program folder whose runs go to the monitor first.
class MonitorFolder : public ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    viaMonitor_ = true;
  }
};

// Keys typed after the given slice, as lurak-run's --key options: each held
// for 4 slices and released for 4, like its --type.
inline std::vector<std::string> KeysAt(uint64_t slice, const std::vector<int>& keys) {
  std::vector<std::string> args;
  for (int k : keys) {
    args.push_back("--key");
    args.push_back(std::to_string(k) + "@" + std::to_string(slice) + ":4");
    slice += 8;
  }
  return args;
}

inline std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Compares a capture with a stored baseline, or stores it when
// LURAK_REBASELINE is set.
inline void ExpectMatchesBaseline(const fs::path& capture, const std::string& name) {
  const fs::path baseline = fs::path(BASELINES) / name;
  const std::vector<uint8_t> got = ReadBytes(capture);
  ASSERT_EQ(got.size(), 8254u);
  if (std::getenv("LURAK_REBASELINE")) {
    fs::copy_file(capture, baseline, fs::copy_options::overwrite_existing);
    std::printf("re-made baseline %s\n", baseline.c_str());
    return;
  }
  ASSERT_TRUE(fs::exists(baseline)) << baseline << " is missing; make it with tests/rom/rebaseline.sh";
  if (ReadBytes(baseline) != got) {
    const fs::path kept = fs::path(FAILED_CAPTURES) / name;
    fs::create_directories(kept.parent_path());
    fs::copy_file(capture, kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "the picture differs from " << baseline << "; this run's picture is " << kept
                  << ". If the ROM changed on purpose, re-make the baselines with tests/rom/rebaseline.sh";
  }
}

}  // namespace lurak::romtest
