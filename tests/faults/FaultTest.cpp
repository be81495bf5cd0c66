// SPDX-License-Identifier: MIT
// Saving under faults: a disk that fills up in the middle of a write. A
// file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored so that the write
// fails with EFBIG instead of killing the process) stands in for the full
// disk; it bites root as well, which file permissions do not. The faulty
// write runs in a child process so that the limit ends with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "machine/Host.h"
#include "machine/Machine.h"
#include "machine/MachineFiles.h"
#include "media/Ini.h"
#include "media/IoError.h"
#include "tests/support/Files.h"
#include "tests/support/QuietHost.h"
#include "tests/support/TempDir.h"

namespace lurak {
namespace {

using test::QuietHost;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// Runs action in a child process whose files may grow to at most limit
// bytes. Returns the text of the IoError it raised, or "(no error)".
std::string UnderFileSizeLimit(rlim_t limit, const std::function<void()>& action) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl{limit, limit};
    std::string text = "(no error)";
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) {
      text = "(setrlimit failed)";
    } else {
      try {
        action();
      } catch (const IoError& e) {
        text = e.what();
      }
    }
    ssize_t n = write(fds[1], text.data(), text.size());
    _exit(n == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not finish cleanly";
  return text;
}

// The size limit fails the write with EFBIG: like a full disk (ENOSPC), a
// write that cannot place all its bytes reads "Disk full".
const std::string WriteFailed = "Disk full";

// ---- Snapshots --------------------------------------------------------------

class SnapshotSaveFault : public ::testing::TestWithParam<rlim_t> {};

TEST_P(SnapshotSaveFault, KeepsTheEarlierFileAndLeavesNothingBehind) {
  TempDir dir;
  QuietHost host;
  Machine m(dir.Path(), host);
  for (size_t a = 0; a < 0x8000; ++a) m.Memory[a] = static_cast<uint8_t>(a);
  m.Cpu.Period = DefaultPeriod;
  m.Cpu.PC = 0x1234;
  const std::string path = dir / "stanje.dmp";
  SaveSnapshot(m, path);
  const std::string earlier = ReadText(path);
  ASSERT_EQ(earlier.size(), SnapshotSize);

  // The machine moves on; the next save runs out of room after `limit`
  // bytes.
  for (size_t a = 0; a < 0x8000; ++a) m.Memory[a] = static_cast<uint8_t>(0xFF - a);
  m.Cpu.PC = 0xBEEF;
  const std::string error = UnderFileSizeLimit(GetParam(), [&] { SaveSnapshot(m, path); });

  EXPECT_EQ(error, WriteFailed);
  EXPECT_EQ(ReadText(path), earlier) << "the earlier snapshot was damaged";
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"stanje.dmp"}) << "a temporary file was left behind";
}

// Full before the first byte, within the register record, within memory,
// one byte short.
INSTANTIATE_TEST_SUITE_P(Limits, SnapshotSaveFault, ::testing::Values(0, 20, 16384, SnapshotSize - 1));

TEST(SnapshotSaveFault, NewFileLeavesNoFileAtAll) {
  TempDir dir;
  QuietHost host;
  Machine m(dir.Path(), host);
  const std::string error = UnderFileSizeLimit(1000, [&] { SaveSnapshot(m, dir / "novo.dmp"); });
  EXPECT_EQ(error, WriteFailed);
  EXPECT_TRUE(dir.Names().empty()) << "a partial snapshot was left behind";
}

TEST(SnapshotSaveFault, ExactRoomIsEnough) {
  TempDir dir;
  QuietHost host;
  Machine m(dir.Path(), host);
  const std::string path = dir / "tocno.dmp";
  EXPECT_EQ(UnderFileSizeLimit(SnapshotSize, [&] { SaveSnapshot(m, path); }), "(no error)");
  EXPECT_EQ(ReadText(path).size(), SnapshotSize);
}

// ---- Settings ---------------------------------------------------------------

// A settings file as a user keeps it: the default lines, a comment and a key
// the program does not know.
const std::string UserLines = "; moje postavke\r\nboja=zelena\r\n";

struct SettingsFault {
  const char* name;
  // How much the file may grow beyond its present size.
  rlim_t room;
};

class SettingsWriteFault : public ::testing::TestWithParam<SettingsFault> {};

TEST_P(SettingsWriteFault, NoKeyIsWrittenAndTheErrorNamesTheFile) {
  TempDir dir;
  QuietHost host;
  Machine m(dir.Path(), host);
  const std::string path = SettingsPath(m.ProgramDir);
  const std::string original = std::string(DefaultSettingsText) + UserLines;
  WriteText(path, original);
  ReadSettings(m);

  // Values that change the file: the first two keep their length, xk grows
  // by ten characters and datoteka by a long path.
  m.Config.aktivni = 3;
  m.Config.x2 = 1;
  m.Config.xk = -2000000000;
  m.Config.yk = 7;
  m.Config.uspori = 0;
  m.Config.zvuk = 0;
  m.Config.turbo = 1;
  m.Config.datoteka = "/" + std::string(3000, 'k') + ".tap";

  const SettingsFault& f = GetParam();
  const rlim_t limit = static_cast<rlim_t>(original.size()) + f.room;
  const std::string error = UnderFileSizeLimit(limit, [&] { WriteSettings(m); });
  EXPECT_EQ(error, "Unable to write to " + path);

  const std::string text = ReadText(path);
  struct Key {
    const char* section;
    const char* key;
    std::string before, after;
  };
  const Key keys[] = {{"rom", "aktivni", "2", "3"},        {"ekran", "x2", "0", "1"},
                      {"ekran", "xk", "1", "-2000000000"}, {"ekran", "yk", "1", "7"},
                      {"emulacija", "uspori", "1", "0"},   {"kazeta", "zvuk", "1", "0"},
                      {"kazeta", "turbo", "0", "1"},       {"kazeta", "datoteka", "", m.Config.datoteka}};
  // The eight keys go in one replace: a failure leaves all of them old.
  for (const Key& k : keys)
    EXPECT_EQ(IniGetString(text, k.section, k.key, "(missing)"), k.before) << "[" << k.section << "] " << k.key;
  EXPECT_EQ(text, original);
  // Nothing the program does not write was lost.
  EXPECT_NE(text.find(UserLines), std::string::npos);
  EXPECT_NE(text.find("opis2=verzija 103\r\ncrt2=crt13.rom\r\n"), std::string::npos) << text;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{SettingsFileName}) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Failures, SettingsWriteFault,
                         ::testing::Values(SettingsFault{"AtXk", 5}, SettingsFault{"AtDatoteka", 100}),
                         [](const ::testing::TestParamInfo<SettingsFault>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lurak
