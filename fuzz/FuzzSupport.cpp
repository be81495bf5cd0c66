// SPDX-License-Identifier: MIT
#include "FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "machine/Sound.h"

// Durability is not what the fuzz programs test, and a real fsync costs a
// few milliseconds: the program's own definition stands in for the C
// library's, for the library code linked into it as well.
extern "C" int fsync(int) { return 0; }

namespace lurak::fuzz {

void CheckFailed(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "\n%s:%d: invariant broken: %s\n  %s\n", file, line, what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

// Never fails on short input: what the input cannot supply is zero. With one byte 12 left, a
// request for 4 stores 12 00 00 00 and returns 1, the count of real bytes.
size_t FuzzInput::Bytes(void* out, size_t size) {
  size_t k = std::min(size, n_);
  if (k) std::memcpy(out, p_, k);
  if (size > k) std::memset(static_cast<uint8_t*>(out) + k, 0, size - k);
  p_ += k;
  n_ -= k;
  return k;
}

// The view points into the fuzzer's own buffer, so it is valid only during the current input. It
// is shorter than asked once the input runs out.
std::string_view FuzzInput::Text(size_t size) {
  size_t k = std::min(size, n_);
  std::string_view t(reinterpret_cast<const char*>(p_), k);
  p_ += k;
  n_ -= k;
  return t;
}

namespace {

constexpr int PoolSize = 3;

struct PoolEntry {
  // Must stay ahead of machine, whose initializer takes a reference to it: members are built in
  // declaration order.
  FuzzHost host;
  Machine machine{"/", host};
  bool used = false;
};

PoolEntry* Pool() {
  static PoolEntry* pool = new PoolEntry[PoolSize];  // lives to the end of the process
  return pool;
}

// Hands out the lowest free slot; ~FuzzMachine gives it back. A fourth machine alive at once is a
// mistake in the target, so it aborts.
int TakeSlot() {
  for (int i = 0; i < PoolSize; ++i)
    if (!Pool()[i].used) {
      Pool()[i].used = true;
      return i;
    }
  std::fprintf(stderr, "more than %d fuzz machines at once\n", PoolSize);
  std::abort();
}

}  // namespace

FuzzMachine::FuzzMachine(const std::string& programDir)
    : slot(TakeSlot()), host(Pool()[slot].host), m(Pool()[slot].machine) {
  host.Reset();
  // The folders as a new machine in programDir has them, and the rest of
  // the machine as new.
  const Places places = PortablePlaces(programDir);
  m.ProgramDir = places.SettingsDir;
  m.DataDir = places.DataDir;
  m.DialogDir = places.DialogDir;
  m.Renew();
  MachineRef = &m;
}

FuzzMachine::~FuzzMachine() {
  // A newer machine may have taken MachineRef over, and it must keep it. An older machine that is
  // still alive is not put back.
  if (MachineRef == &m) MachineRef = nullptr;
  Pool()[slot].used = false;
}

bool IsStandardIoText(std::string_view t) {
  static constexpr std::string_view fixed[] = {"File not found",     "Invalid filename",        "Too many open files",
                                               "File access denied", "Read beyond end of file", "Disk full"};
  if (std::find(std::begin(fixed), std::end(fixed), t) != std::end(fixed)) return true;
  constexpr std::string_view io = "I/O error ";
  if (t.substr(0, io.size()) != io) return false;
  std::string_view code = t.substr(io.size());
  if (!code.empty() && code[0] == '-') code.remove_prefix(1);
  return !code.empty() && code.size() <= 10 &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsPathText(std::string_view text, std::string_view prefix, std::string_view path) {
  // The size test comes first because substr throws when its start lies beyond the end.
  return text.size() == prefix.size() + path.size() && text.substr(0, prefix.size()) == prefix &&
         text.substr(prefix.size()) == path;
}

namespace {

struct Scratch {
  std::string dir;
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/lurak-fuzz-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir = std::string(buf.data()) + "/";
  }
  // Runs at a normal exit only. abort skips it, so after a failed check the folder stays with its
  // files. The error code keeps the destructor from throwing.
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

const std::string& ScratchDir() {
  static Scratch s;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(s.dir, ec)) std::filesystem::remove_all(e.path(), ec);
  return s.dir;
}

void WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes the buffer, so a late write error shows in the test below.
  f.close();
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

// A file that cannot be opened reads as empty, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

MachineImage::MachineImage(const Machine& m)
    : state(m.State()),
      memory(m.Memory.begin(), m.Memory.end()),
      tapeImage(Digest(m.TapeImage.get(), TapeImageSize)),
      sound(Digest(m.SoundBuffer.get(), SoundBufferSize)) {}

std::string MachineImage::Difference(const MachineImage& o) const {
  auto firstDiff = [](const auto& a, const auto& b) {
    auto r = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return std::to_string(r.first - a.begin());
  };
  const MachineState& a = state;
  const MachineState& b = o.state;
  std::string d;
  if (memory != o.memory) d += " Memory@" + firstDiff(memory, o.memory);
  if (std::memcmp(&a.Cpu, &b.Cpu, sizeof a.Cpu) != 0) d += " CpuState";
  if (tapeImage != o.tapeImage) d += " TapeImage";
  if (sound != o.sound) d += " SoundBuffer";
  if (a.TapeDirectory != b.TapeDirectory) d += " TapeDirectory@" + firstDiff(a.TapeDirectory, b.TapeDirectory);
  if (a.KeyState != b.KeyState) d += " KeyState@" + firstDiff(a.KeyState, b.KeyState);
  if (a.TapePos != b.TapePos) d += " TapePos";
  if (a.PacingOn != b.PacingOn) d += " PacingOn";
  if (a.SoundLength != b.SoundLength) d += " SoundLength";
  if (a.RunCycles != b.RunCycles) d += " RunCycles";
  if (a.TapeBitMask != b.TapeBitMask || a.TapeLowCount != b.TapeLowCount || a.TapeHighCount != b.TapeHighCount)
    d += " tape counters";
  if (a.RunState != b.RunState) d += " RunState";
  if (a.SpeakerLevel != b.SpeakerLevel) d += " SpeakerLevel";
  if (a.Config != b.Config) d += " Settings";
  // Whatever else differs is named by the comparison as a whole.
  if (d.empty() && a != b) d = " other fields of MachineState";
  return d.empty() ? "no difference" : "changed:" + d;
}

uint64_t Digest(const uint8_t* data, size_t size) {
  // Mixing in the size separates inputs that differ only in length.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    // memcpy reads the word at any alignment. 13 bytes make one word here and five single steps
    // below.
    std::memcpy(&w, data + i, 8);
    h = (h ^ w) * 0x100000001B3ull;
    // Multiplication carries differences only upwards; the shift brings high bits back down.
    h ^= h >> 29;
  }
  for (; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
  return h;
}

std::string Hex(const void* data, size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

}  // namespace lurak::fuzz
