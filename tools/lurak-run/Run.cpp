// SPDX-License-Identifier: MIT
#include "Run.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Typing.h"
#include "cpu/Cpu6502.h"
#include "cpu/FlatBus.h"
#include "debug/DebugBus.h"
#include "debug/Debugger.h"
#include "debug/Disassembler.h"
#include "machine/Bus.h"
#include "machine/HeadlessHost.h"
#include "machine/Keyboard.h"
#include "machine/Machine.h"
#include "machine/MachineFiles.h"
#include "machine/RunControl.h"
#include "machine/Sound.h"
#include "machine/TapePlayer.h"
#include "machine/Video.h"
#include "media/FileIo.h"
#include "media/IoError.h"
#include "media/Png.h"
#include "media/Wav.h"

namespace lurak::run {
namespace {

// The message of a file's error: the file's path, then the standard text,
// unless the text names the file itself, and the plain cause.
std::string FileMessage(const IoError& e, const std::string& given) {
  if (!e.path.empty() || dynamic_cast<const FileCreateError*>(&e)) return IoErrorMessage(e);
  IoError named = e;
  named.path = given;
  return IoErrorMessage(named);
}

// An I/O error of a file the runner was given names the file.
template <class F>
void WithFile(const std::string& path, F&& action) {
  try {
    action();
  } catch (const IoError& e) {
    throw InputError(FileMessage(e, path));
  }
}

// Places the --load images through the media readers: at most what fits
// below 0x10000 is read, so an endless or huge file costs no more.
void PlaceImages(const Options& o, MemoryArray& memory) {
  for (const LoadImage& l : o.loads) {
    const size_t room = 0x10000 - l.address;
    std::vector<uint8_t> bytes;
    WithFile(l.path, [&] { bytes = ReadFileHead(l.path, room); });
    if (bytes.size() > room) {
      char text[64];
      std::snprintf(text, sizeof text, ": a load at %04X runs past 0xFFFF", l.address);
      throw InputError(l.path + text);
    }
    std::copy(bytes.begin(), bytes.end(), memory.begin() + l.address);
  }
}

// The files the options write. Two of them that are one file, or one that
// is a file the run reads, would destroy what the run was made from or
// another output: refused before the run, naming both.
void RefuseOutputsOverInputs(const Options& o, std::vector<std::string> inputs) {
  for (const LoadImage& l : o.loads) inputs.push_back(l.path);
  for (const std::optional<std::string>& in : {o.tape, o.loadSnapshot, o.symbols})
    if (in) inputs.push_back(*in);
  std::vector<std::string> outputs;
  for (const std::optional<std::string>& out : {o.screenshot, o.audio, o.trace, o.saveSnapshot, o.saveBasic}) {
    if (!out) continue;
    for (const std::string& in : inputs)
      if (SameFile(*out, in))
        throw InputError(*out + ": the output is the same file as the input " + in + "; nothing written");
    for (const std::string& other : outputs)
      if (SameFile(*out, other) || *out == other)
        throw InputError(*out + ": the output is the same file as the output " + other + "; nothing written");
    outputs.push_back(*out);
  }
}

// The runner's PNG and WAV through the one writer.
void WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
  WithFile(path, [&] { ReplaceFile(path, bytes.data(), bytes.size()); });
}

// --save-basic: the program in memory, as text or as a tape.
void SaveBasic(const Machine& m, const std::string& path) {
  std::vector<tap::BasicLine> program;
  try {
    program = BasicProgramInMemory(m);
  } catch (const tap::TapeError& e) {
    throw InputError(path + ": not written: " + e.what());
  }
  if (program.empty()) throw InputError(path + ": not written: the BASIC program in memory is empty");
  try {
    WithFile(path, [&] { tap::WriteBasicFile(program, path); });
  } catch (const tap::TapeError& e) {
    throw InputError(path + ": not written: " + e.what());
  }
  const std::string warning = tap::ReadBackWarning(program);
  if (tap::BasicFileKindOf(path) == tap::BasicFileKind::Text && !warning.empty())
    std::fprintf(stderr, "lurak-run: %s: %s\n", Printable(path).c_str(), warning.c_str());
}

// The run's bookkeeping at slice ends, shared by both kinds of run. The
// cycles run are counted from Budget: each slice starts at Period, and what
// it charged is Period minus Budget, plus whatever the core moved Budget by
// other than charging (the delay after CLI and PLP, which a loaded record
// may bring in any state), which both buses report.
struct SliceCounter {
  const Options& o;
  uint64_t slices = 0;
  uint64_t sliceCycles = 0;  // cycles of the finished slices
  int64_t jumps = 0;         // Budget's moves in the current slice

  void Jump(int32_t from, int32_t to) { jumps += int64_t{to} - from; }

  // Cycles of the current slice so far.
  uint64_t InSlice(const CpuState& s) const { return static_cast<uint64_t>(int64_t{s.Period} - s.Budget + jumps); }

  // Counts the slice that just ended; true when the run should stop.
  bool SliceEnd(const CpuState& s, const MemoryArray& memory) {
    ++slices;
    sliceCycles += InSlice(s);
    jumps = 0;
    if (o.cycles && sliceCycles >= *o.cycles) return true;
    return o.untilTrap && AtTrap(memory, s);
  }

  // Every cycle run so far, the current slice's included.
  uint64_t Cycles(const CpuState& s) const { return sliceCycles + InSlice(s); }
};

void ApplyRegisters(const Options& o, CpuState& s) {
  if (o.pc) s.PC = *o.pc;
  if (o.regA) s.A = *o.regA;
  if (o.regX) s.X = *o.regX;
  if (o.regY) s.Y = *o.regY;
  if (o.regS) s.S = *o.regS;
  if (o.regP) s.P = *o.regP;
}

void PrintReport(const Options& o, const CpuState& s, const MemoryArray& memory, const SliceCounter& counter,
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
    std::printf("cycles: %" PRIu64 "\nslices: %" PRIu64 "\nseconds: %.3f\nMHz: %.2f\n", cycles, counter.slices, seconds,
                mhz);
  }
  std::printf("PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X cycles=%" PRIu64 "\n", s.PC, s.A, s.X, s.Y, s.S, s.P, cycles);
}

struct CoreRun {
  double seconds = 0;
  bool stopped = false;         // a stop request ended it (not the end of --steps)
  std::optional<StopInfo> hit;  // a breakpoint or watchpoint ended it
};

// --- The debugger's options --------------------------------------------------

uint16_t DebugAddress(const Symbols& symbols, const std::string& text) {
  std::optional<uint16_t> a = symbols.ParseAddress(text);
  if (!a) throw InputError("bad address or unknown name: " + text);
  return *a;
}

// ADDR or ADDR-ADDR.
Watchpoint WatchRange(const Symbols& symbols, const std::string& text, bool read) {
  Watchpoint w;
  const size_t dash = text.find('-');
  w.first = DebugAddress(symbols, text.substr(0, dash));
  w.last = dash == std::string::npos ? w.first : DebugAddress(symbols, text.substr(dash + 1));
  w.read = read;
  w.write = !read;
  return w;
}

// The trace file's lines, kept until the run ends and then written in one
// go by the one file writer.
struct Trace {
  std::string text;
  uint64_t lines = 0;
  bool started = false;
};

// Symbols, breakpoints, watchpoints and the trace from the options.
// cycles gives the cycles run so far.
template <class Cycles>
void SetUpDebugger(const Options& o, Debugger& d, Trace& trace, const MemoryArray& memory, Cycles cycles) {
  if (o.symbols) {
    WithFile(*o.symbols, [&] {
      try {
        d.symbols.Load(*o.symbols);
      } catch (const SymbolFileError& e) {
        throw InputError(*o.symbols + ": " + e.what());
      }
    });
  }
  for (const std::string& b : o.breaks) d.SetBreakpoint(DebugAddress(d.symbols, b), true);
  for (const std::string& w : o.watchWrites) d.AddWatch(WatchRange(d.symbols, w, false));
  for (const std::string& w : o.watchReads) d.AddWatch(WatchRange(d.symbols, w, true));
  if (!o.trace || o.traceLimit == 0) return;
  std::optional<uint16_t> from;
  if (o.traceFrom) from = DebugAddress(d.symbols, *o.traceFrom);
  trace.started = !from;
  d.trace = [&o, &d, &trace, &memory, cycles, from](const CpuState& s) {
    if (!trace.started) {
      if (s.PC != *from) return true;
      trace.started = true;
    }
    const Instruction in = Disassemble(memory, s.PC, &d.symbols, &s);
    char line[160];
    std::snprintf(line, sizeof line, "%04X  %s  %-32s A=%02X X=%02X Y=%02X S=%02X P=%02X cycles=%" PRIu64 "\n", s.PC,
                  BytesText(in).c_str(), InstructionText(in, &d.symbols).c_str(), s.A, s.X, s.Y, s.S, s.P, cycles(s));
    trace.text += line;
    return ++trace.lines < o.traceLimit;
  };
}

// Runs the processor as the options say, --steps instructions or until a
// stop request ends it. While the debugger has something to do (a
// breakpoint, a watchpoint, the trace) the debugging core runs; once it has
// nothing left (the trace is complete) the slice hook switches back.
template <CpuBus Bus>
CoreRun RunCore(const Options& o, CpuState& s, Debugger& d) {
  CoreRun run;
  const auto start = std::chrono::steady_clock::now();
  uint64_t left = o.steps.value_or(UINT64_MAX);
  for (;;) {
    d.switchCore = false;
    if (d.Engaged()) {
      if (o.steps && left == 0) break;
      const StopInfo stop = DebugRun<Bus>(d, s, left);
      if (o.steps) left -= stop.instructions;
      if (stop.reason == StopReason::Limit) break;
      if (stop.reason == StopReason::Stopped) {
        if (d.switchCore) continue;
        run.stopped = true;
        break;
      }
      run.hit = stop;
      break;
    }
    d.inDebugCore = false;
    if (o.steps) {
      for (; left > 0 && !run.stopped; --left) run.stopped = CpuStep<Bus>(s);
    } else {
      CpuRun<Bus>(s);
      run.stopped = true;
    }
    break;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

void PrintHit(const CoreRun& run, const Debugger& d) {
  if (run.hit) std::printf("hit: %s\n", StopText(*run.hit, &d.symbols).c_str());
}

// --- The bare processor ----------------------------------------------------

// The flat run's registers and slice count. The bus is static, so its slice
// hook reaches the run in progress through Active.
struct FlatRun {
  CpuState cpu;
  SliceCounter counter;
};

struct FlatRunBus : FlatBus {
  static inline FlatRun* Active = nullptr;
  static uint8_t SliceHook() { return Active->counter.SliceEnd(Active->cpu, Memory) ? ReqStop : ReqNone; }
  static void BudgetJump(int32_t from, int32_t to) { Active->counter.Jump(from, to); }
};

// --- The machine -----------------------------------------------------------

// The machine's own bus, with the budget's moves counted.
struct RunnerBus : MachineBus {
  static inline SliceCounter* Counting = nullptr;
  static void BudgetJump(int32_t from, int32_t to) {
    Counting->Jump(from, to);
    MachineBus::BudgetJump(from, to);
  }
};

class RunnerHost : public HeadlessHost {
 public:
  RunnerHost(const Options& o, SliceCounter& counter) : o_(o), counter_(counter), events_(KeySchedule(o, skipped)) {}

  void Attach(Machine& m) { m_ = &m; }

  // The runner's settings for this run go in after the settings are read
  // and before the ROM set is loaded.
  void SettingsRead() override {
    savedAktivni_ = m_->Config.aktivni;
    savedUspori_ = m_->Config.uspori;
    if (o_.romSet) m_->Config.aktivni = *o_.romSet;
    ApplyPacing();
  }

  void ApplyPacing() {
    m_->Config.uspori = o_.paced ? 1 : 0;
    m_->PacingOn = m_->Config.uspori;
  }

  // What the run changed in the settings is not written back.
  void RestoreSettings() {
    if (savedAktivni_) m_->Config.aktivni = *savedAktivni_;
    if (savedUspori_) m_->Config.uspori = *savedUspori_;
  }

  // Key events due at the current slice count, and --type's text for the
  // typing queue once its slice has come.
  void DeliverKeys() {
    if (o_.typeText && !o_.keySlices && !typed_ && counter_.slices >= o_.typeAt) {
      typed_ = true;
      skipped += m_->Typing.Add(TypedText(*o_.typeText));
    }
    while (next_ < events_.size() && events_[next_].slice <= counter_.slices) {
      const KeyEvent& e = events_[next_++];
      // Scripted keys, held for their slices: not a person's, so they do
      // not hold an unpaced run at the machine's pace.
      if (e.down && (e.key == VkF10 || e.key == VkF12))
        FormKeyDown(*m_, e.key);  // the capture's and the viewer's shortcuts
      else
        PressKey(*m_, e.key, e.down);
    }
  }

  // The error box's text with the file it concerns.
  void ShowFileError(const std::string& text, const std::string& path) override {
    ShowError(path.empty() ? text : path + ": " + text);
  }

  void ProcessMessages() override {
    if (counter_.SliceEnd(m_->Cpu, m_->Memory)) {
      m_->RunState = ReqStop;
      return;
    }
    DeliverKeys();
  }

  std::u32string skipped;  // characters of --type that no key types

 private:
  bool typed_ = false;
  const Options& o_;
  SliceCounter& counter_;
  std::vector<KeyEvent> events_;
  size_t next_ = 0;
  Machine* m_ = nullptr;
  std::optional<int32_t> savedAktivni_;
  std::optional<int32_t> savedUspori_;
};

}  // namespace

int RunMachine(const Options& o) {
  SliceCounter counter{o};
  RunnerHost host(o, counter);
  // --audio records the machine's whole stream, at any pace.
  host.keepStream = o.audio.has_value();
  // Without --dir a run that brings its own memory (--load, --pc, a
  // snapshot) reads no settings; any other finds the settings and the ROM
  // images where the desktop program would.
  const bool bare = !o.dir && (!o.loads.empty() || o.pc || o.loadSnapshot);
  Machine m(o.dir ? PortablePlaces(*o.dir) : bare ? PortablePlaces(".") : FindPlaces(ExecutableDir()), host);
  host.Attach(m);

  if (!bare) {
    FormCreate(m);
    if (!host.errors.empty()) throw InputError(host.errors.front());
    // The settings file, the ROM images and the tape the settings name are
    // read too.
    std::vector<std::string> inputs = {SettingsPath(m.ProgramDir)};
    if (const int32_t set = m.Config.aktivni; set >= 1 && set <= 5)
      for (const std::string& image : {m.Config.bas[set], m.Config.crt[set]})
        if (!image.empty()) inputs.push_back(DataFilePath(m, image));
    if (!m.Config.datoteka.empty()) inputs.push_back(m.Config.datoteka);
    RefuseOutputsOverInputs(o, inputs);
  } else {
    // Without a program folder nothing is read or written: memory holds 0xFF
    // and whatever --load places.
    InitialState(m);
    m.RunState = ReqStop;
    host.ApplyPacing();
    RefuseOutputsOverInputs(o, {});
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
  if (o.loadSnapshot) {
    WithFile(*o.loadSnapshot, [&] { LoadSnapshot(m, *o.loadSnapshot); });
    // In the window a snapshot is loaded inside the slice hook, and the
    // budget is refilled after it: the loaded Budget does not last.
    m.Cpu.Budget = m.Cpu.Period;
    m.SliceBudget = m.Cpu.Budget;
  }
  host.DeliverKeys();  // keys held from the first slice on
  if (!host.errors.empty()) throw InputError(host.errors.front());
  const auto warnSkipped = [&] {
    for (const char32_t c : host.skipped) std::fprintf(stderr, "lurak-run: %s\n", SkippedWarning(c).c_str());
    host.skipped.clear();
  };
  warnSkipped();

  Trace trace;
  SetUpDebugger(o, m.Debug, trace, m.Memory, [&counter](const CpuState& s) { return counter.Cycles(s); });

  RunnerBus::Counting = &counter;
  const CoreRun run = RunCore<RunnerBus>(o, m.Cpu, m.Debug);
  RunnerBus::Counting = nullptr;
  // Only the runner's slice hook stops the run with RunState; any other stop
  // request came from the program: one waiting in PendingInt (a loaded
  // record brings it) is delivered after CLI or PLP.
  const bool programStopped = run.stopped && m.RunState != ReqStop;
  warnSkipped();
  if (!m.Typing.Empty())
    std::fprintf(stderr, "lurak-run: characters of --type not typed when the run ended: %zu\n", m.Typing.Remaining());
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
      if (!failure) failure = IoErrorMessage(e);
    }
  };
  if (o.screenshot) {
    const std::string& path = *o.screenshot;
    const bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    attempt([&] {
      if (png)
        WithFile(path, [&] { WritePng(path, ScreenPicture(m.FrameBitmap)); });
      else
        WithFile(path, [&] { WriteCapture(m, path); });
    });
  }
  if (o.audio) attempt([&] { WriteOutput(*o.audio, EncodeWav(host.stream)); });
  if (o.trace) attempt([&] { WriteOutput(*o.trace, std::vector<uint8_t>(trace.text.begin(), trace.text.end())); });
  if (o.saveSnapshot) attempt([&] { WithFile(*o.saveSnapshot, [&] { SaveSnapshot(m, *o.saveSnapshot); }); });
  if (o.saveBasic) attempt([&] { SaveBasic(m, *o.saveBasic); });
  if (o.writeSettings) {
    host.RestoreSettings();
    const size_t before = host.errors.size();
    Close(m);
    if (host.errors.size() > before && !failure) failure = host.errors[before];
  }
  PrintHit(run, m.Debug);
  PrintReport(o, m.Cpu, m.Memory, counter, run.seconds);
  std::fflush(stdout);
  if (programStopped)
    std::fprintf(stderr,
                 "lurak-run: the program ended the run at PC=%04X after %" PRIu64
                 " cycles, before its limit: a stop request (PendingInt 3) delivered after CLI or PLP\n",
                 m.Cpu.PC, counter.Cycles(m.Cpu));
  if (failure) {
    std::fprintf(stderr, "lurak-run: %s\n", Printable(*failure).c_str());
    return 1;
  }
  return programStopped ? 3 : 0;
}

int RunFlat(const Options& o) {
  RefuseOutputsOverInputs(o, {});
  FlatRun run{CpuState{}, SliceCounter{o}};
  FlatRunBus::Active = &run;
  FlatBus::Memory.fill(0xFF);
  PlaceImages(o, FlatBus::Memory);
  run.cpu.Period = DefaultPeriod;
  CpuReset<FlatRunBus>(run.cpu);
  ApplyRegisters(o, run.cpu);
  Debugger debugger;
  Trace trace;
  SetUpDebugger(o, debugger, trace, FlatBus::Memory, [&run](const CpuState& s) { return run.counter.Cycles(s); });
  const CoreRun core = RunCore<FlatRunBus>(o, run.cpu, debugger);
  std::optional<std::string> failure;
  if (o.trace) {
    try {
      WriteOutput(*o.trace, std::vector<uint8_t>(trace.text.begin(), trace.text.end()));
    } catch (const InputError& e) {
      failure = e.what();
    }
  }
  PrintHit(core, debugger);
  PrintReport(o, run.cpu, FlatBus::Memory, run.counter, core.seconds);
  FlatRunBus::Active = nullptr;
  if (failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "lurak-run: %s\n", Printable(*failure).c_str());
    return 1;
  }
  return 0;
}

}  // namespace lurak::run
