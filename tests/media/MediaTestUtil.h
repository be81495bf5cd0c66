// What the media tests add to the shared test support: patterned file
// contents and a lowered file size limit.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "machine/Machine.h"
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

}  // namespace lurak::test
