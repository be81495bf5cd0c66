// SPDX-License-Identifier: MIT
// What the media tests add to the shared test support: patterned file
// contents and a lowered file size limit.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "machine/Machine.h"
#include "media/IoError.h"
#include "tests/support/Files.h"
#include "tests/support/QuietHost.h"
#include "tests/support/TempDir.h"

namespace lurak::test {

// Bytes 0, 1, 2, ... scaled by a seed, so that two files differ everywhere.
inline std::vector<uint8_t> Pattern(size_t size, unsigned seed) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i * seed + seed + (i >> 8));
  return v;
}

// Lowers the file size limit for the test's lifetime: writes beyond it fail
// with EFBIG, for root as well.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit small = old_;
    small.rlim_cur = bytes;
    handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*handler_)(int) = nullptr;
};

inline bool RunningAsRoot() { return ::geteuid() == 0; }
inline bool FileExists(const std::string& p) { return std::filesystem::exists(p); }

// Runs action as the unprivileged user 65534 in a child process (root
// passes every permission check). Returns the text of its IoError, or "".
inline std::string AsNobody(const std::function<void()>& action) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string text;
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      text = "(setuid failed)";
    } else {
      try {
        action();
      } catch (const IoError& e) {
        text = e.what();
      }
    }
    ssize_t n = ::write(fds[1], text.data(), text.size());
    ::_exit(n == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return text;
}

// A folder that takes no new file around a file that may be written.
inline void MakeReadOnlyFolder(const TempDir& dir, const std::string& file, const std::string& content) {
  WriteText(dir / file, content);
  if (test::RunningAsRoot()) {
    ASSERT_EQ(::chown(dir.Path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((dir / file).c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod((dir / file).c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
}

}  // namespace lurak::test
