// SPDX-License-Identifier: MIT
// A fresh empty folder under the system's temporary folder for one test (or
// one fixture), removed with everything in it when the object goes: also
// when a failing ASSERT or an exception leaves the test early.
#pragma once

#include <string>
#include <vector>

namespace lurak::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // The path of a file or folder inside.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names of what the folder holds, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

}  // namespace lurak::test
