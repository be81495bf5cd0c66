// lurak-run: the machine without its windows, for test programs and
// regression runs. It goes through the same start-up, Run and slice hook as
// the desktop program, with a host whose event delivery is this runner's
// turn at every slice end: it presses and releases keys by script and ends
// the run when asked. With --flat-ram it runs the bare processor over 64 KB
// of plain memory instead, for generic 6502 test programs.
#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "MediaFiles.h"
#include "cpu/Cpu6502.h"
#include "machine/Bus.h"
#include "machine/HeadlessHost.h"
#include "machine/Keyboard.h"
#include "machine/Machine.h"
#include "machine/RunControl.h"
#include "machine/Sound.h"
#include "machine/Video.h"
#include "media/IoError.h"
#include "media/Settings.h"
#include "media/Snapshot.h"
#include "media/Tape.h"

namespace lurak::run {
namespace {

constexpr const char* Usage =
    "usage: lurak-run [options]\n"
    "  --load FILE@ADDR        copy a raw binary into memory at hexadecimal ADDR (may repeat)\n"
    "  --pc ADDR               start at ADDR instead of the reset vector\n"
    "  --registers A=xx,X=xx,Y=xx,S=xx,P=xx   set registers after the reset (any subset)\n"
    "  --cycles N              stop at the first slice end at or after N cycles\n"
    "  --until-trap            stop at the first slice end caught in a jump or branch to itself\n"
    "  --steps N               execute exactly N instructions\n"
    "  --print-memory ADDR:LEN print memory at exit (hexadecimal; may repeat)\n"
    "  --stats                 print cycles, slices, seconds and emulated MHz\n"
    "  --flat-ram              plain 64 KB of RAM, no devices, no write protection\n"
    "  --dir DIR               the program's folder: settings file and ROM images\n"
    "  --rom-set N             use ROM set N for this run (not written back)\n"
    "  --tape FILE             load a tape image\n"
    "  --tape-pos N            tape position (default 360)\n"
    "  --load-snapshot FILE    load a snapshot after the reset\n"
    "  --save-snapshot FILE    save a snapshot at exit\n"
    "  --write-settings        write the settings file at exit\n"
    "  --paced                 hold the machine's own pace (default: as fast as possible)\n"
    "  --type TEXT             type TEXT (\\n is Return, \\b Backspace, \\\\ a backslash)\n"
    "  --type-at SLICE         slice at which typing starts (default 0)\n"
    "  --key-slices N          slices each typed key is held, and released (default 4)\n"
    "  --key VK@SLICE:SLICES   hold the key with virtual-key code VK from SLICE for SLICES slices\n"
    "  --screenshot FILE       write the last rendered picture (BMP, or PNG for *.png)\n"
    "  --audio FILE.wav        write every sound block handed to the output as one WAV\n"
    "Slices count from 0, the first slice after the reset. Stop with --cycles, --until-trap or --steps.\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// --- Options -------------------------------------------------------------

struct LoadImage {
  std::string path;
  uint32_t address = 0;
};

struct MemoryRange {
  uint32_t address = 0;
  uint32_t length = 0;
};

struct KeyEvent {
  uint64_t slice = 0;
  int key = 0;
  bool down = false;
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
  bool writeSettings = false;
  bool paced = false;

  std::optional<std::string> typeText;
  uint64_t typeAt = 0;
  uint64_t keySlices = 4;
  std::vector<KeyHold> keys;
  std::optional<std::string> screenshot;
  std::optional<std::string> audio;
};

// Numbers: hexadecimal for addresses and register values (an optional "$"
// or "0x" is accepted), decimal for counts (or hexadecimal after "0x").
std::optional<uint64_t> ParseNumber(std::string_view text, int base) {
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  } else if (base == 16 && text.starts_with("$")) {
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 16) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return std::nullopt;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  return v;
}

uint64_t Number(std::string_view text, int base, uint64_t max, const char* what) {
  std::optional<uint64_t> v = ParseNumber(text, base);
  if (!v || *v > max) throw InputError("bad " + std::string(what) + ": " + std::string(text));
  return *v;
}

uint16_t Address(std::string_view text) {
  return static_cast<uint16_t>(Number(text, 16, 0xFFFF, "address"));
}

void ParseRegisters(Options& o, std::string_view text) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.size() < 3 || item[1] != '=') throw InputError("bad register setting: " + std::string(item));
    const uint8_t v = static_cast<uint8_t>(Number(item.substr(2), 16, 0xFF, "register value"));
    switch (item[0]) {
      case 'A': case 'a': o.regA = v; break;
      case 'X': case 'x': o.regX = v; break;
      case 'Y': case 'y': o.regY = v; break;
      case 'S': case 's': o.regS = v; break;
      case 'P': case 'p': o.regP = v; break;
      default: throw InputError("bad register setting: " + std::string(item));
    }
  }
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view opt = argv[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) throw UsageError("option " + std::string(opt) + " needs a value");
      return argv[++i];
    };
    if (opt == "--load") {
      const std::string_view v = value();
      const size_t at = v.rfind('@');
      if (at == std::string_view::npos || at == 0) throw UsageError("--load needs FILE@ADDR");
      o.loads.push_back({std::string(v.substr(0, at)), Address(v.substr(at + 1))});
    } else if (opt == "--pc") {
      o.pc = Address(value());
    } else if (opt == "--registers") {
      ParseRegisters(o, value());
    } else if (opt == "--cycles") {
      o.cycles = Number(value(), 10, UINT64_MAX, "cycle count");
    } else if (opt == "--until-trap") {
      o.untilTrap = true;
    } else if (opt == "--steps") {
      o.steps = Number(value(), 10, UINT64_MAX, "step count");
    } else if (opt == "--print-memory") {
      const std::string_view v = value();
      const size_t colon = v.find(':');
      if (colon == std::string_view::npos) throw UsageError("--print-memory needs ADDR:LEN");
      const uint32_t a = Address(v.substr(0, colon));
      const uint32_t len = static_cast<uint32_t>(Number(v.substr(colon + 1), 16, 0x10000, "length"));
      if (a + len > 0x10000) throw InputError("memory range runs past 0xFFFF: " + std::string(v));
      o.prints.push_back({a, len});
    } else if (opt == "--stats") {
      o.stats = true;
    } else if (opt == "--flat-ram") {
      o.flatRam = true;
    } else if (opt == "--dir") {
      o.dir = std::string(value());
    } else if (opt == "--rom-set") {
      o.romSet = static_cast<int32_t>(Number(value(), 10, INT32_MAX, "ROM set"));
    } else if (opt == "--tape") {
      o.tape = std::string(value());
    } else if (opt == "--tape-pos") {
      o.tapePos = static_cast<int32_t>(Number(value(), 10, INT32_MAX, "tape position"));
    } else if (opt == "--load-snapshot") {
      o.loadSnapshot = std::string(value());
    } else if (opt == "--save-snapshot") {
      o.saveSnapshot = std::string(value());
    } else if (opt == "--write-settings") {
      o.writeSettings = true;
    } else if (opt == "--paced") {
      o.paced = true;
    } else if (opt == "--type") {
      o.typeText = std::string(value());
    } else if (opt == "--type-at") {
      o.typeAt = Number(value(), 10, UINT32_MAX, "slice");
    } else if (opt == "--key-slices") {
      o.keySlices = Number(value(), 10, UINT32_MAX, "slice count");
      if (o.keySlices == 0) throw InputError("bad slice count: 0");
    } else if (opt == "--key") {
      const std::string_view v = value();
      const size_t at = v.find('@');
      const size_t colon = v.find(':', at == std::string_view::npos ? 0 : at);
      if (at == std::string_view::npos || colon == std::string_view::npos)
        throw UsageError("--key needs VK@SLICE:SLICES");
      o.keys.push_back({static_cast<int>(Number(v.substr(0, at), 10, 0xFFFF, "key code")),
                        Number(v.substr(at + 1, colon - at - 1), 10, UINT32_MAX, "slice"),
                        Number(v.substr(colon + 1), 10, UINT32_MAX, "slice count")});
    } else if (opt == "--screenshot") {
      o.screenshot = std::string(value());
    } else if (opt == "--audio") {
      o.audio = std::string(value());
    } else if (opt == "--help" || opt == "-h") {
      std::fputs(Usage, stdout);
      std::exit(0);
    } else {
      throw UsageError("unknown option " + std::string(opt));
    }
  }
  if (!o.cycles && !o.untilTrap && !o.steps) throw UsageError("say when to stop: --cycles, --until-trap or --steps");
  if (o.flatRam && (o.dir || o.romSet || o.tape || o.tapePos || o.loadSnapshot || o.saveSnapshot ||
                    o.writeSettings || o.paced || o.typeText || !o.keys.empty() || o.screenshot || o.audio))
    throw UsageError("--flat-ram has no devices, settings, snapshots, keys, picture or sound");
  if ((o.romSet || o.writeSettings) && !o.dir) throw UsageError("--rom-set and --write-settings need --dir");
  return o;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot read the file");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw InputError(path + ": cannot read the file");
  return bytes;
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw InputError(path + ": cannot create the file");
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw InputError(path + ": cannot write the file");
}

// Places the --load images; each must fit below 0x10000.
template <class Mem>
void PlaceImages(const Options& o, Mem& memory) {
  for (const LoadImage& l : o.loads) {
    const std::vector<uint8_t> bytes = ReadWholeFile(l.path);
    if (l.address + bytes.size() > 0x10000) {
      char text[64];
      std::snprintf(text, sizeof text, ": a load at %04X runs past 0xFFFF", l.address);
      throw InputError(l.path + text);
    }
    std::copy(bytes.begin(), bytes.end(), memory.begin() + l.address);
  }
}

// --- Typing --------------------------------------------------------------

inline constexpr int VkReturn = 13;
inline constexpr int VkShift = 16;
inline constexpr int VkBack = 8;

struct TypedKey {
  int key = 0;
  bool shift = false;
};

// A character as typed on a US keyboard: its key and whether Shift is held.
std::optional<TypedKey> KeyForChar(char c) {
  if (c >= 'a' && c <= 'z') return TypedKey{c - 'a' + 'A', false};
  if (c >= 'A' && c <= 'Z') return TypedKey{c, true};
  if (c >= '0' && c <= '9') return TypedKey{c, false};
  switch (c) {
    case '\n': case '\r': return TypedKey{VkReturn, false};
    case '\b': return TypedKey{VkBack, false};
    case ' ': return TypedKey{32, false};
    case ')': return TypedKey{'0', true};
    case '!': return TypedKey{'1', true};
    case '@': return TypedKey{'2', true};
    case '#': return TypedKey{'3', true};
    case '$': return TypedKey{'4', true};
    case '%': return TypedKey{'5', true};
    case '^': return TypedKey{'6', true};
    case '&': return TypedKey{'7', true};
    case '*': return TypedKey{'8', true};
    case '(': return TypedKey{'9', true};
    case ';': return TypedKey{186, false};
    case ':': return TypedKey{186, true};
    case '=': return TypedKey{187, false};
    case '+': return TypedKey{187, true};
    case ',': return TypedKey{188, false};
    case '<': return TypedKey{188, true};
    case '-': return TypedKey{189, false};
    case '_': return TypedKey{189, true};
    case '.': return TypedKey{190, false};
    case '>': return TypedKey{190, true};
    case '/': return TypedKey{191, false};
    case '?': return TypedKey{191, true};
    case '`': return TypedKey{192, false};
    case '~': return TypedKey{192, true};
    case '[': return TypedKey{219, false};
    case '{': return TypedKey{219, true};
    case '\\': return TypedKey{220, false};
    case '|': return TypedKey{220, true};
    case ']': return TypedKey{221, false};
    case '}': return TypedKey{221, true};
    case '\'': return TypedKey{222, false};
    case '"': return TypedKey{222, true};
    default: return std::nullopt;
  }
}

// Every key press and release of the run, in slice order.
std::vector<KeyEvent> KeySchedule(const Options& o) {
  std::vector<KeyEvent> events;
  auto hold = [&](int key, uint64_t from, uint64_t slices) {
    events.push_back({from, key, true});
    events.push_back({from + slices, key, false});
  };
  if (o.typeText) {
    uint64_t slice = o.typeAt;
    const std::string& t = *o.typeText;
    for (size_t i = 0; i < t.size(); ++i) {
      char c = t[i];
      if (c == '\\' && i + 1 < t.size()) {
        const char next = t[++i];
        c = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 'b' ? '\b' : next;
      }
      const std::optional<TypedKey> k = KeyForChar(c);
      if (!k) throw InputError(std::string("no key types the character '") + c + "'");
      if (k->shift) hold(VkShift, slice, o.keySlices);
      hold(k->key, slice, o.keySlices);
      slice += 2 * o.keySlices;
    }
  }
  for (const KeyHold& k : o.keys) hold(k.key, k.slice, k.slices);
  // Within a slice releases come first, so a key released and pressed again
  // at the same slice ends up held.
  std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) {
    return a.slice != b.slice ? a.slice < b.slice : (!a.down && b.down);
  });
  return events;
}

// --- Stopping ------------------------------------------------------------

// Is the processor caught in a JMP to its own address or a taken branch back
// onto itself?
template <class Mem>
bool Trapped(const CpuState& s, const Mem& memory) {
  const uint16_t pc = s.PC;
  const uint8_t op = memory[pc];
  if (op == 0x4C)
    return memory[static_cast<uint16_t>(pc + 1)] == (pc & 0xFF) &&
           memory[static_cast<uint16_t>(pc + 2)] == (pc >> 8);
  if ((op & 0x1F) != 0x10 || memory[static_cast<uint16_t>(pc + 1)] != 0xFE) return false;
  static constexpr uint8_t flag[4] = {FlagN, FlagV, FlagC, FlagZ};
  const bool set = (s.P & flag[op >> 6]) != 0;
  return set == ((op & 0x20) != 0);
}

// The run's bookkeeping at slice ends, shared by both kinds of run.
struct SliceCounter {
  const Options& o;
  uint64_t slices = 0;
  uint64_t sliceCycles = 0;  // cycles of the finished slices

  // Counts the slice that just ended; true when the run should stop.
  template <class Mem>
  bool SliceEnd(const CpuState& s, const Mem& memory) {
    ++slices;
    sliceCycles += static_cast<uint64_t>(static_cast<int64_t>(s.Period) - s.Budget);
    if (o.cycles && sliceCycles >= *o.cycles) return true;
    return o.untilTrap && Trapped(s, memory);
  }

  // Every cycle run so far, the current slice's included.
  uint64_t Cycles(const CpuState& s) const {
    // During the one-instruction delay after CLI or PLP, Budget stands in
    // for SavedBudget.
    const int64_t budget = s.CliPending ? static_cast<int64_t>(s.SavedBudget) + s.Budget - 1 : s.Budget;
    return sliceCycles + static_cast<uint64_t>(static_cast<int64_t>(s.Period) - budget);
  }
};

// --- Flat memory ---------------------------------------------------------

std::array<uint8_t, 0x10000> FlatMemory;
CpuState FlatCpu;
SliceCounter* FlatCounter = nullptr;

struct FlatBus {
  static uint8_t BusRead(uint16_t a) { return FlatMemory[a]; }
  static void BusWrite(uint16_t a, uint8_t v) { FlatMemory[a] = v; }
  static uint8_t BusFetch(uint16_t a) { return FlatMemory[a]; }
  static uint8_t SliceHook() { return FlatCounter->SliceEnd(FlatCpu, FlatMemory) ? ReqStop : ReqNone; }
};

// --- The machine ---------------------------------------------------------

class RunnerHost : public HeadlessHost {
 public:
  RunnerHost(const Options& o, SliceCounter& counter) : o_(o), counter_(counter), events_(KeySchedule(o)) {}

  void Attach(Machine& m) { m_ = &m; }

  // The runner's settings for this run go in after the settings are read
  // and before the ROM set is loaded, which is where the window would be
  // placed.
  void SizeWindow() override {
    savedAktivni_ = m_->settings.aktivni;
    savedUspori_ = m_->settings.uspori;
    if (o_.romSet) m_->settings.aktivni = *o_.romSet;
    ApplyPacing();
  }

  void ApplyPacing() {
    m_->settings.uspori = o_.paced ? 1 : 0;
    m_->PacingOn = m_->settings.uspori;
  }

  // What the run changed in the settings is not written back.
  void RestoreSettings() {
    if (savedAktivni_) m_->settings.aktivni = *savedAktivni_;
    if (savedUspori_) m_->settings.uspori = *savedUspori_;
  }

  // Key events due at the current slice count.
  void DeliverKeys() {
    while (next_ < events_.size() && events_[next_].slice <= counter_.slices) {
      const KeyEvent& e = events_[next_++];
      if (e.down)
        FormKeyDown(*m_, e.key);
      else
        FormKeyUp(*m_, e.key);
    }
  }

  void ProcessMessages() override {
    if (counter_.SliceEnd(m_->Cpu, m_->Memory)) {
      m_->RunState = ReqStop;
      return;
    }
    DeliverKeys();
  }

 private:
  const Options& o_;
  SliceCounter& counter_;
  std::vector<KeyEvent> events_;
  size_t next_ = 0;
  Machine* m_ = nullptr;
  std::optional<int32_t> savedAktivni_;
  std::optional<int32_t> savedUspori_;
};

void ApplyRegisters(const Options& o, CpuState& s) {
  if (o.pc) s.PC = *o.pc;
  if (o.regA) s.A = *o.regA;
  if (o.regX) s.X = *o.regX;
  if (o.regY) s.Y = *o.regY;
  if (o.regS) s.S = *o.regS;
  if (o.regP) s.P = *o.regP;
}

template <class Mem>
void PrintReport(const Options& o, const CpuState& s, const Mem& memory, const SliceCounter& counter,
                 double seconds) {
  for (const MemoryRange& r : o.prints) {
    for (uint32_t line = 0; line < r.length; line += 16) {
      std::printf("%04X:", r.address + line);
      for (uint32_t i = line; i < r.length && i < line + 16; ++i) std::printf(" %02X", memory[r.address + i]);
      std::printf("\n");
    }
  }
  const uint64_t cycles = counter.Cycles(s);
  if (o.stats) {
    const double mhz = seconds > 0 ? static_cast<double>(cycles) / seconds / 1e6 : 0.0;
    std::printf("cycles: %" PRIu64 "\nslices: %" PRIu64 "\nseconds: %.3f\nMHz: %.2f\n", cycles, counter.slices,
                seconds, mhz);
  }
  std::printf("PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X cycles=%" PRIu64 "\n", s.PC, s.A, s.X, s.Y, s.S, s.P,
              cycles);
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int RunFlat(const Options& o) {
  SliceCounter counter{o};
  FlatCounter = &counter;
  FlatMemory.fill(0xFF);
  PlaceImages(o, FlatMemory);
  FlatCpu = CpuState{};
  FlatCpu.Period = DefaultPeriod;
  CpuReset<FlatBus>(FlatCpu);
  ApplyRegisters(o, FlatCpu);
  const Clock::time_point start = Clock::now();
  if (o.steps) {
    for (uint64_t i = 0; i < *o.steps; ++i)
      if (CpuStep<FlatBus>(FlatCpu)) break;
  } else {
    CpuRun<FlatBus>(FlatCpu);
  }
  PrintReport(o, FlatCpu, FlatMemory, counter, SecondsSince(start));
  return 0;
}

// An I/O error of a file the runner was given names the file.
template <class F>
void WithFile(const std::string& path, F&& action) {
  try {
    action();
  } catch (const IoError& e) {
    throw InputError(path + ": " + e.what());
  }
}

int RunMachine(const Options& o) {
  SliceCounter counter{o};
  RunnerHost host(o, counter);
  Machine m(o.dir.value_or("."), host);
  host.Attach(m);

  if (o.dir) {
    FormCreate(m);
    if (!host.errors.empty()) throw InputError(host.errors.front());
  } else {
    // Without a program folder nothing is read or written: memory holds 0xFF
    // and whatever --load places.
    InitialState(m);
    m.RunState = ReqStop;
    host.ApplyPacing();
  }
  PlaceImages(o, m.Memory);
  if (o.tape) {
    WithFile(*o.tape, [&] { LoadTapeImage(m, *o.tape); });
    m.TapePos = o.tapePos.value_or(TapeDirectorySize);
  } else if (o.tapePos) {
    m.TapePos = *o.tapePos;
  }

  BeginRun(m);
  ApplyRegisters(o, m.Cpu);
  if (o.loadSnapshot) WithFile(*o.loadSnapshot, [&] { LoadSnapshot(m, *o.loadSnapshot); });
  host.DeliverKeys();  // keys held from the first slice on
  if (!host.errors.empty()) throw InputError(host.errors.front());

  const Clock::time_point start = Clock::now();
  if (o.steps) {
    for (uint64_t i = 0; i < *o.steps; ++i)
      if (CpuStep<MachineBus>(m.Cpu)) break;
  } else {
    CpuRun<MachineBus>(m.Cpu);
  }
  const double seconds = SecondsSince(start);
  // The run ends without the Stop button: screen memory and the picture stay
  // as the last slice left them.
  CloseSound(m);

  // What the run leaves behind. A file that cannot be written is reported,
  // and the machine's state is printed all the same.
  std::optional<std::string> failure;
  if (!host.errors.empty()) failure = host.errors.front();
  auto attempt = [&](auto&& action) {
    try {
      action();
    } catch (const InputError& e) {
      if (!failure) failure = e.what();
    } catch (const IoError& e) {
      if (!failure) failure = e.what();
    }
  };
  if (o.screenshot) {
    const std::string& path = *o.screenshot;
    const bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    attempt([&] {
      if (png)
        WriteWholeFile(path, EncodePng(m.FrameBitmap));
      else
        WriteCapture(m, path);  // its error names the file
    });
  }
  if (o.audio) attempt([&] { WriteWholeFile(*o.audio, EncodeWav(host.audio.samples)); });
  if (o.saveSnapshot) attempt([&] { WithFile(*o.saveSnapshot, [&] { SaveSnapshot(m, *o.saveSnapshot); }); });
  if (o.writeSettings) {
    host.RestoreSettings();
    const size_t before = host.errors.size();
    Close(m);
    if (host.errors.size() > before && !failure) failure = host.errors[before];
  }
  PrintReport(o, m.Cpu, m.Memory, counter, seconds);
  if (failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "lurak-run: %s\n", failure->c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace lurak::run

int main(int argc, char** argv) {
  using namespace lurak::run;
  Options o;
  try {
    o = ParseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "lurak-run: %s\n%s", e.what(), Usage);
    return 2;
  } catch (const InputError& e) {
    std::fprintf(stderr, "lurak-run: %s\n", e.what());
    return 1;
  }
  try {
    return o.flatRam ? RunFlat(o) : RunMachine(o);
  } catch (const InputError& e) {
    std::fprintf(stderr, "lurak-run: %s\n", e.what());
    return 1;
  }
}
