// SPDX-License-Identifier: MIT
// What the fuzz targets share: a check that stops the run with a message,
// a reader that takes typed values off the front of an input, a host with
// a fake clock, a machine wired to the processor's hooks, and a private
// scratch folder for targets that need real files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/Host.h"
#include "machine/Machine.h"

namespace lurak::fuzz {

[[noreturn]] void CheckFailed(const char* file, int line, const char* what, const std::string& detail);

// Stops the run (a crash to the fuzzer, a failure to the replay) when an
// invariant does not hold. The detail is only built on failure.
#define FUZZ_CHECK(cond, detail)                                                  \
  do {                                                                            \
    if (!(cond)) ::lurak::fuzz::CheckFailed(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)

// Takes values off the front of the input; past its end every value is 0.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : p_(data), n_(size) {}

  uint8_t Byte() {
    if (n_ == 0) return 0;
    --n_;
    return *p_++;
  }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  uint32_t U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  bool Bool() { return (Byte() & 1) != 0; }
  // Copies up to size bytes into out (zeros past the end); returns how many
  // came from the input.
  size_t Bytes(void* out, size_t size);
  // Up to size bytes, as many as are left.
  std::string_view Text(size_t size);
  // Everything not taken yet.
  std::string_view Rest() { return Text(n_); }
  const uint8_t* Data() const { return p_; }
  size_t Left() const { return n_; }

 private:
  const uint8_t* p_;
  size_t n_;
};

// A host whose clock moves only when the machine sleeps or asks the time,
// and which keeps the errors it was asked to show.
class FuzzHost : public Host {
 public:
  uint32_t Ticks() override { return now_ += 3; }
  void Sleep(uint32_t ms) override { now_ += ms; }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  // The slice hook's event delivery: whatever the target wants to do there.
  void ProcessMessages() override {
    if (onMessages) onMessages();
  }
  void Reset() {
    errors.clear();
    now_ = 0;
    onMessages = nullptr;
  }

  std::vector<std::string> errors;
  std::function<void()> onMessages;

 private:
  uint32_t now_ = 0;
};

// A machine in programDir as a new one starts, reachable by the
// processor's hooks while the object lives. The machines come from a small
// pool and are reset on every use: a fresh megabyte of tape image for every
// input would cost the fuzzer most of its time in the kernel.
struct FuzzMachine {
  explicit FuzzMachine(const std::string& programDir = "/nonexistent-lurak-dir/");
  ~FuzzMachine();
  FuzzMachine(const FuzzMachine&) = delete;
  FuzzMachine& operator=(const FuzzMachine&) = delete;

  int slot;
  FuzzHost& host;
  Machine& m;
};

// The texts a file operation may raise.
bool IsStandardIoText(std::string_view text);
// "<prefix><path>" for the two texts that carry a path.
bool IsPathText(std::string_view text, std::string_view prefix, std::string_view path);

// An empty folder of this process's own (ends in '/'), emptied again on
// every call and removed at exit.
const std::string& ScratchDir();
void WriteFile(const std::string& path, const void* data, size_t size);
std::vector<uint8_t> ReadFile(const std::string& path);

// The whole of the machine's state, for checking that a rejected file
// operation touched nothing.
struct MachineImage {
  explicit MachineImage(const Machine& m);
  bool operator==(const MachineImage&) const = default;
  std::string Difference(const MachineImage& other) const;

  MachineState state;
  std::vector<uint8_t> memory;
  uint64_t tapeImage, sound;  // digests: a copy of each would cost more than the run
};

std::string Hex(const void* data, size_t size);
// A 64-bit digest of a buffer, for "unchanged" checks on large ones.
uint64_t Digest(const uint8_t* data, size_t size);

}  // namespace lurak::fuzz
