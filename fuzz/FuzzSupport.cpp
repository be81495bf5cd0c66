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

size_t FuzzInput::Bytes(void* out, size_t size) {
  size_t k = std::min(size, n_);
  if (k) std::memcpy(out, p_, k);
  if (size > k) std::memset(static_cast<uint8_t*>(out) + k, 0, size - k);
  p_ += k;
  n_ -= k;
  return k;
}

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
  FuzzHost host;
  Machine machine{"/", host};
  bool used = false;
};

PoolEntry* Pool() {
  static PoolEntry* pool = new PoolEntry[PoolSize];  // lives to the end of the process
  return pool;
}

int TakeSlot() {
  for (int i = 0; i < PoolSize; ++i)
    if (!Pool()[i].used) {
      Pool()[i].used = true;
      return i;
    }
  std::fprintf(stderr, "more than %d fuzz machines at once\n", PoolSize);
  std::abort();
}

// Every field back to what the constructor gives.
void ResetMachine(Machine& m, const std::string& programDir) {
  m.ProgramDir = programDir;
  // As the machine's constructor does.
  if (m.ProgramDir.empty()) m.ProgramDir = "./";
  if (m.ProgramDir.back() != '/') m.ProgramDir += '/';
  m.Memory.fill(0xFF);
  m.Cpu = CpuState{};
  m.Config = Settings{};
  m.RunState = ReqStop;
  m.PacingOn = 0;
  m.SliceStartTick = 0;
  m.DumpStart = 0;
  m.VersionText.clear();
  m.StopCount = 0;
  std::memset(m.TapeImage.get(), 0, TapeImageSize);
  m.TapePos = 0;
  m.TapeBitMask = 1;
  m.TapeLowCount = 0;
  m.TapeHighCount = 0;
  m.TapeDirectory.fill(0);
  m.KeyState.fill(0);
  m.KeyChanged.fill(0);
  m.KeyChangesWaiting.fill(0);
  m.FrameBitmap.fill(0);
  m.SpeakerLevel = 0;
  m.LastWriteBudget = 0;
  std::memset(m.SoundBuffer.get(), 0, SoundBufferSize);
  m.SoundLength = 0;
  m.PiledSamples = 0;
  m.SliceNumber = 1;
  m.KeyReadSlice.fill(0);
  m.Typing = TypingQueue{};
  m.LoadedRomSet = 0;
  m.DataDir.clear();
  m.DialogDir = m.ProgramDir;
  // No target sets a breakpoint or starts the debugging core; the run
  // control moves only these.
  Debugger& d = m.Debug;
  d.Command(StepMode::None);
  d.paused = false;
  d.cyclesSinceStop = 0;
  d.normalStartBudget = 0;
  d.inDebugCore = false;
  d.switchCore = false;
}

}  // namespace

FuzzMachine::FuzzMachine(const std::string& programDir)
    : slot(TakeSlot()), host(Pool()[slot].host), m(Pool()[slot].machine) {
  host.Reset();
  ResetMachine(m, programDir);
  MachineRef = &m;
}

FuzzMachine::~FuzzMachine() {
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
  return text.size() == prefix.size() + path.size() && text.substr(0, prefix.size()) == prefix &&
         text.substr(prefix.size()) == path;
}

namespace {

struct Scratch {
  std::string dir;
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/lurak-fuzz-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    dir = std::string(buf.data()) + "/";
  }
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
  f.close();
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

MachineImage::MachineImage(const Machine& m)
    : memory(m.Memory.begin(), m.Memory.end()),
      cpu(reinterpret_cast<const uint8_t*>(&m.Cpu), reinterpret_cast<const uint8_t*>(&m.Cpu) + sizeof m.Cpu),
      tapeDirectory(m.TapeDirectory.begin(), m.TapeDirectory.end()),
      keyState(m.KeyState.begin(), m.KeyState.end()),
      tapeImage(Digest(m.TapeImage.get(), TapeImageSize)),
      sound(Digest(m.SoundBuffer.get(), SoundBufferSize)),
      tapePos(m.TapePos),
      pacingOn(m.PacingOn),
      soundLength(m.SoundLength),
      lastWriteBudget(m.LastWriteBudget),
      tapeBitMask(m.TapeBitMask),
      tapeLowCount(m.TapeLowCount),
      tapeHighCount(m.TapeHighCount),
      runState(m.RunState),
      speakerLevel(m.SpeakerLevel) {}

std::string MachineImage::Difference(const MachineImage& o) const {
  auto firstDiff = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    auto r = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return std::to_string(r.first - a.begin());
  };
  std::string d;
  if (memory != o.memory) d += " Memory@" + firstDiff(memory, o.memory);
  if (cpu != o.cpu) d += " CpuState@" + firstDiff(cpu, o.cpu);
  if (tapeImage != o.tapeImage) d += " TapeImage";
  if (tapeDirectory != o.tapeDirectory) d += " TapeDirectory";
  if (keyState != o.keyState) d += " KeyState";
  if (sound != o.sound) d += " SoundBuffer";
  if (tapePos != o.tapePos) d += " TapePos";
  if (pacingOn != o.pacingOn) d += " PacingOn";
  if (soundLength != o.soundLength) d += " SoundLength";
  if (lastWriteBudget != o.lastWriteBudget) d += " LastWriteBudget";
  if (tapeBitMask != o.tapeBitMask || tapeLowCount != o.tapeLowCount || tapeHighCount != o.tapeHighCount)
    d += " tape counters";
  if (runState != o.runState) d += " RunState";
  if (speakerLevel != o.speakerLevel) d += " SpeakerLevel";
  return d.empty() ? "no difference" : "changed:" + d;
}

uint64_t Digest(const uint8_t* data, size_t size) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, data + i, 8);
    h = (h ^ w) * 0x100000001B3ull;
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
