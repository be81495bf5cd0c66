// SPDX-License-Identifier: MIT
// lurak-run's command line: what to load, how to run, when to stop and what
// to leave behind.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lurak::run {

// The text --help prints, and every usage error after its own line: made
// from the table of options in Options.cpp.
extern const std::string Usage;

// A command line that does not say what to do (exit status 2, with Usage).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A value or a file that is wrong (exit status 1).
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct LoadImage {
  std::string path;
  uint32_t address = 0;
};

struct MemoryRange {
  uint32_t address = 0;
  uint32_t length = 0;
};

struct KeyHold {
  int key = 0;
  uint64_t slice = 0;
  uint64_t slices = 0;
};

struct Options {
  std::vector<LoadImage> loads;
  std::optional<uint16_t> pc;
  std::optional<uint8_t> regA, regX, regY, regS, regP;
  std::optional<uint64_t> cycles;
  bool untilTrap = false;
  std::optional<uint64_t> steps;
  std::vector<MemoryRange> prints;
  bool stats = false;
  bool flatRam = false;

  std::optional<std::string> dir;
  std::optional<int32_t> romSet;
  std::optional<std::string> tape;
  std::optional<int32_t> tapePos;
  std::optional<std::string> loadSnapshot;
  std::optional<std::string> saveSnapshot;
  std::optional<std::string> saveBasic;
  bool writeSettings = false;
  bool paced = false;

  std::optional<std::string> typeText;
  uint64_t typeAt = 0;
  std::optional<uint64_t> keySlices;  // fixed timing for --type instead of the queue
  std::vector<KeyHold> keys;
  std::optional<std::string> screenshot;
  std::optional<std::string> audio;

  // The debugger's options. Addresses stay text until the symbols are read.
  std::optional<std::string> trace;
  std::optional<std::string> traceFrom;
  uint64_t traceLimit = 1000000;
  std::vector<std::string> breaks;
  std::vector<std::string> watchWrites;
  std::vector<std::string> watchReads;
  std::optional<std::string> symbols;

  bool Debugging() const { return trace || !breaks.empty() || !watchWrites.empty() || !watchReads.empty(); }
};

// The options of a command line; --help prints Usage and exits. Throws
// UsageError or InputError.
Options ParseOptions(int argc, char** argv);

}  // namespace lurak::run
