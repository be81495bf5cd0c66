// Helpers for the free ROM's end-to-end tests: a private copy of the program
// folder, runs of lurak-run and lurak-tap, and reading text back off the
// screen through the ROM's own font.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/rom/ScreenText.h"

namespace lurak::romtest {

namespace fs = std::filesystem;

inline std::string Quote(const std::string& s) {
  std::string q(1, '\'');
  for (char c : s) {
    if (c == '\'')
      q.append("'\\''");
    else
      q.push_back(c);
  }
  q.push_back('\'');
  return q;
}

inline std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string s = ss.str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

inline void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadText(const fs::path& p) {
  const std::vector<uint8_t> b = ReadBytes(p);
  return std::string(b.begin(), b.end());
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs program with args; stdout and stderr go through files in dir.
inline Result RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
  std::string cmd = Quote(program);
  for (const std::string& a : args) cmd += ' ' + Quote(a);
  const fs::path out = dir / "stdout.txt";
  const fs::path err = dir / "stderr.txt";
  cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
  Result r;
  const int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = ReadText(out);
  r.err = ReadText(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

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
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("lurak-rom-") + info->test_suite_name() + "-" + info->name() + "-" +
                       std::to_string(::getpid());
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::temp_directory_path() / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* f : {"lurak-bas.rom", "lurak-crt.rom", "demo.tap"})
      fs::copy_file(fs::path(LURAK_OUT) / f, dir_ / f);
    const std::string cmd = Quote(CMAKE_COMMAND) + " -DOUT=" + Quote((dir_ / "LurakEmulator.ini").string()) +
                            " -P " + Quote(DEFAULT_SETTINGS_SCRIPT);
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  // One setting of the copy, key=value replaced where it stands.
  void SetSetting(const std::string& key, const std::string& value) {
    std::string text = ReadText(Path("LurakEmulator.ini"));
    const size_t at = text.find("\r\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = text.find("\r\n", at + 2);
    text.replace(at + 2, end - at - 2, key + "=" + value);
    WriteBytes(Path("LurakEmulator.ini"), std::vector<uint8_t>(text.begin(), text.end()));
  }

  Result Run(std::vector<std::string> args) {
    if (viaMonitor_) args = ThroughMonitor(args);
    args.insert(args.begin(), {"--dir", dir_.string()});
    return RunProgram(LURAK_RUN, args, dir_);
  }
  Result Tap(const std::vector<std::string>& args) { return RunProgram(LURAK_TAP, args, dir_); }

  std::vector<uint8_t> Font() const {
    const std::vector<uint8_t> crt = ReadBytes(dir_ / "lurak-crt.rom");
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
  // (at slice 20) and moves the run's own keys and its end on by 48 slices.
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
    return out;
  }

  fs::path dir_;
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
