#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "machine/Machine.h"
#include "machine/RunControl.h"

namespace lurak::test {

// A machine brought up without files: the start-up state, the given code
// at 0x0200 and the reset vector pointing there.
inline void LoadProgram(Machine& m, std::initializer_list<uint8_t> code, uint16_t at = 0x0200) {
  InitialState(m);
  m.RunState = ReqStop;
  uint16_t a = at;
  for (uint8_t b : code) m.Memory[a++] = b;
  m.Memory[0xFFFC] = static_cast<uint8_t>(at);
  m.Memory[0xFFFD] = static_cast<uint8_t>(at >> 8);
}

// A fresh empty folder under the system's temporary folder.
inline std::filesystem::path TempFolder(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path p = fs::temp_directory_path() / ("lurak-machine-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

}  // namespace lurak::test
