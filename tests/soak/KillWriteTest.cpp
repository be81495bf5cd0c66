// SPDX-License-Identifier: MIT
// Writers killed with SIGKILL at random moments, again and again: after
// every kill the file holds the old content or the new, never a mix, and
// once the next write has run no temporary file is left beside it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "machine/Machine.h"
#include "machine/MachineFiles.h"
#include "tests/support/Files.h"
#include "tests/support/QuietHost.h"
#include "tests/support/TempDir.h"

namespace lurak {
namespace {

namespace fs = std::filesystem;
using test::QuietHost;
using test::ReadText;

constexpr int Runs = 200;

// Runs write(0), write(1), write(2), ... in a child until it is killed, at
// a random moment after its first complete write. Returns how many kills
// left a file other than versions[0] or versions[1] at path, and how many
// temporary files were beside it at the end of the runs.
struct KillResult {
  int mixed = 0;
  int leftovers = 0;
};

KillResult KillLoop(const std::string& path, const std::function<void(unsigned)>& write,
                    const std::string (&versions)[2]) {
  KillResult result;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delay(0, 3000);
  for (int run = 0; run < Runs; ++run) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      for (unsigned i = 0;; ++i) {
        write(i);
        if (i == 0) {
          const char byte = 1;
          if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
          ::close(ready[1]);
        }
      }
    }
    ::close(ready[1]);
    char byte;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(started) << "run " << run << ": the writer failed before its first write";
    const std::string now = ReadText(path);
    if (now != versions[0] && now != versions[1]) ++result.mixed;
  }
  result.leftovers =
      static_cast<int>(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator())) -
      1;
  return result;
}

TEST(KillWrite, SnapshotIsOldOrNewAfterEveryKill) {
  test::TempDir dir;
  QuietHost host;
  Machine m(dir.Path(), host);
  const std::string path = dir / "stanje.dmp";
  auto version = [&](unsigned i) {
    for (size_t a = 0; a < 0x8000; ++a) m.Memory[a] = static_cast<uint8_t>(i % 2 ? a : ~a);
    m.Cpu.PC = i % 2 ? 0x1111 : 0x2222;
  };
  std::string versions[2];
  for (unsigned i = 0; i < 2; ++i) {
    version(i);
    SaveSnapshot(m, path);
    versions[i] = ReadText(path);
  }
  ASSERT_NE(versions[0], versions[1]);
  const KillResult r = KillLoop(
      path,
      [&](unsigned i) {
        version(i);
        SaveSnapshot(m, path);
      },
      versions);
  EXPECT_EQ(r.mixed, 0);
  // The next save removes what killed saves left.
  SaveSnapshot(m, path);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"stanje.dmp"}) << r.leftovers << " left after the kills";
}

TEST(KillWrite, SettingsAreOldOrNewAfterEveryKill) {
  test::TempDir dir;
  QuietHost host;
  Machine m(dir.Path(), host);
  ReadSettings(m);
  const std::string path = SettingsPath(m.ProgramDir);
  auto version = [&](unsigned i) {
    const int32_t odd = static_cast<int32_t>(i % 2);
    Settings& s = m.Config;
    s.aktivni = 3 + odd;
    s.x2 = odd;
    s.xk = 100 + odd * 1000;  // the keys change their length as well
    s.yk = 7 - odd;
    s.uspori = odd;
    s.zvuk = 1 - odd;
    s.turbo = odd;
    s.datoteka = odd ? "/trake/" + std::string(300, 'd') + ".tap" : "";
  };
  std::string versions[2];
  for (unsigned i = 0; i < 2; ++i) {
    version(i);
    WriteSettings(m);
    versions[i] = ReadText(path);
  }
  ASSERT_NE(versions[0], versions[1]);
  const KillResult r = KillLoop(
      path,
      [&](unsigned i) {
        version(i);
        WriteSettings(m);
      },
      versions);
  EXPECT_EQ(r.mixed, 0);
  WriteSettings(m);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"LurakEmulator.ini"}) << r.leftovers << " left after the kills";
}

}  // namespace
}  // namespace lurak
