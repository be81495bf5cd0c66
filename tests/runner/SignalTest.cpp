// SPDX-License-Identifier: MIT
// The desktop program ignores SIGXFSZ, so that a file-size limit makes its
// writes fail with "Disk full" instead of ending it without a word. Seen
// from outside: the kernel's record of the signals it ignores.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Is the signal in the process's ignored set (/proc/PID/status, SigIgn)?
// Nothing when the process has gone.
std::optional<bool> Ignores(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigIgn:", 0) == 0) return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) != 0;
  return std::nullopt;
}

TEST(DesktopProgram, IgnoresTheFileSizeSignal) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The signal as a shell leaves it; no window system needed.
    ::signal(SIGXFSZ, SIG_DFL);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::execl(LURAK_EMULATOR, LURAK_EMULATOR, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // The first thing main does; wait until the program has got that far
  // (its image replaced, its ignored set changed) or has ended.
  std::optional<bool> ignored;
  for (int i = 0; i < 3000; ++i) {
    ignored = Ignores(pid, SIGXFSZ);
    if (!ignored || *ignored) break;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ignored.reset();
      break;
    }
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);  // ends it before it could write anything
  ::waitpid(pid, nullptr, 0);
  ASSERT_TRUE(ignored.has_value()) << "the program ended early";
  EXPECT_TRUE(*ignored);
}

}  // namespace
