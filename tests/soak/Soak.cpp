// SPDX-License-Identifier: MIT
// lurak-soak: the machine left alone with a restless user. It boots the
// free ROM of a program folder (or, with --folder-settings, the ROM set its
// settings file makes active) and runs unpaced (the clock is its own, so the
// paced path costs nothing) for a number of emulated cycles, while at the
// slice ends it types monitor commands, storms the keyboard, saves and
// loads snapshots (good and damaged ones), opens and positions tapes,
// resets, and stops and starts the machine with other settings. After
// every slice it checks what must always hold; the first broken invariant
// ends the run with a message and exit status 1.
//
//   lurak-soak --dir PROGRAM_FOLDER [--cycles N] [--seed S] [--tape FILE] [--capture FILE.bmp] [--folder-settings]
//   [--quiet]
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cpu/Cpu6502.h"
#include "machine/Bus.h"
#include "machine/Keyboard.h"
#include "machine/Machine.h"
#include "machine/MachineFiles.h"
#include "machine/RunControl.h"
#include "machine/Sound.h"
#include "machine/TapePlayer.h"
#include "machine/Video.h"
#include "media/FileIo.h"
#include "media/Ini.h"
#include "media/IoError.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace lurak::soak {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "lurak-soak: invariant broken: %s\n", what.c_str());
  std::exit(1);
}

#define SOAK_CHECK(cond, what) \
  do {                         \
    if (!(cond)) Fail(what);   \
  } while (0)

using test::ReadBytes;

// A sound device that plays nothing and checks what it is handed.
class CheckingAudio : public AudioOut {
 public:
  void Open() override { open = true; }
  void Close() override { open = false; }
  void Write(const uint8_t* samples, size_t count) override {
    SOAK_CHECK(count <= static_cast<size_t>(SoundBufferSize), "a sound block of " + std::to_string(count));
    for (size_t i = 0; i < count; ++i) sum += samples[i];
    samples_ += count;
    ++blocks;
  }
  bool open = false;
  uint64_t blocks = 0, samples_ = 0, sum = 0;
};

struct Options {
  std::string dir;
  std::string tape;
  std::string capture;  // the last picture before the final Stop, as a BMP
  uint64_t cycles = 1000000000ull;
  uint64_t seed = 1;
  bool quiet = false;
  bool ownSettings = false;  // the program folder's settings file instead of the free ROM's
};

class Soak;

class SoakHost : public Host {
 public:
  explicit SoakHost(Soak& s) : soak_(s) {}
  uint32_t Ticks() override { return now_ += 1; }
  void Sleep(uint32_t ms) override { now_ += ms; }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  AudioOut& Audio() override { return audio; }
  void ProcessMessages() override;

  CheckingAudio audio;
  std::vector<std::string> errors;

 private:
  Soak& soak_;
  uint32_t now_ = 0;
};

// A character as typed on a US keyboard: key and Shift.
std::pair<int, bool> KeyFor(char c) {
  if (c >= 'a' && c <= 'z') return {c - 'a' + 'A', false};
  if (c >= 'A' && c <= 'Z') return {c, true};
  if (c >= '0' && c <= '9') return {c, false};
  if (c == '\n') return {13, false};
  if (c == '\b') return {8, false};
  if (c == '?') return {191, true};
  return {32, false};
}

class Soak {
 public:
  explicit Soak(const Options& o)
      : opt_(o), rng_(o.seed), host_(*this), m_(o.dir, host_), snapshotPath_(m_.ProgramDir + "soak.dmp") {}

  int Main();
  void SliceEnd();

 private:
  using Event = std::function<void()>;

  uint32_t Random(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  std::string HexWord() {
    char t[8];
    std::snprintf(t, sizeof t, "%X", Random(0x10000));
    return t;
  }
  // Events run at slice ends, one per slice unless idle slices are queued.
  void After(int slices, Event e) {
    for (int i = 0; i < slices; ++i) queue_.push_back(nullptr);
    queue_.push_back(std::move(e));
  }
  void Press(int key, int holdSlices) {
    After(0, [this, key] { FormKeyDown(m_, key); });
    After(holdSlices, [this, key] { FormKeyUp(m_, key); });
  }
  void Type(const std::string& text);
  void PlanSomething();

  void CheckSlice();
  void SaveSnapshotChecked();
  void LoadSnapshotChecked();
  void LoadDamagedSnapshot();
  void OpenTape();
  void SetupWhileStopped();
  void RecordRom() { rom_.assign(m_.Memory.begin() + LastWritable + 1, m_.Memory.end()); }

  Options opt_;
  std::mt19937_64 rng_;
  SoakHost host_;
  Machine m_;
  std::string snapshotPath_;
  std::deque<Event> queue_;
  std::vector<uint8_t> rom_;
  std::vector<uint8_t> saved_;  // the last snapshot saved
  bool stopRequested_ = false;
  bool restart_ = false;
  int32_t tapeStart_ = 0;
  int32_t lastTapePos_ = 0;
  uint64_t lastScreen_ = 0;
  bool inEvent_ = false;  // an event's own event delivery (Reset's) is running
  uint64_t cycles_ = 0, slices_ = 0;
  std::map<std::string, uint64_t> counts_;
};

void SoakHost::ProcessMessages() { soak_.SliceEnd(); }

void Soak::Type(const std::string& text) {
  for (char c : text) {
    auto [key, shift] = KeyFor(c);
    if (shift) After(0, [this] { FormKeyDown(m_, 16); });
    Press(key, 4);
    if (shift) After(0, [this] { FormKeyUp(m_, 16); });
    After(3, nullptr);
  }
}

void Soak::PlanSomething() {
  const uint32_t r = Random(1000);
  if (r < 420) {
    static const char* const fixed[] = {"H", "?", "R", "K", "T", "L", "L DEMO", "X", "M", "Q", "M C000 C0FF"};
    std::string cmd;
    switch (Random(8)) {
      case 0: cmd = "M " + HexWord() + " " + HexWord(); break;
      case 1: cmd = "E " + HexWord() + " 1 2 3 FF"; break;
      case 2: cmd = "F " + HexWord() + " " + HexWord() + " " + HexWord().substr(0, 2); break;
      case 3: cmd = "C " + HexWord() + " " + HexWord() + " " + HexWord(); break;
      case 4: cmd = "G " + HexWord(); break;
      default: cmd = fixed[Random(std::size(fixed))]; break;
    }
    ++counts_["commands typed"];
    Type(cmd + "\n");
    After(static_cast<int>(Random(200)), nullptr);  // let it run
  } else if (r < 600) {
    ++counts_["key storms"];
    const int n = 10 + static_cast<int>(Random(80));
    for (int i = 0; i < n; ++i) {
      int key = static_cast<int>(Random(256));
      if (key == VkF10 && Random(8) != 0) key = 'Q';
      if (Random(2))
        After(static_cast<int>(Random(3)), [this, key] { FormKeyDown(m_, key); });
      else
        After(static_cast<int>(Random(3)), [this, key] { FormKeyUp(m_, key); });
    }
    // Let every key go again, as fingers leave the keyboard.
    After(1, [this] {
      for (int k = 0; k < 256; ++k) FormKeyUp(m_, k);
    });
  } else if (r < 680) {
    After(0, [this] { SaveSnapshotChecked(); });
  } else if (r < 740) {
    After(0, [this] { LoadSnapshotChecked(); });
  } else if (r < 760) {
    After(0, [this] { LoadDamagedSnapshot(); });
  } else if (r < 850) {
    After(0, [this] { OpenTape(); });
    Type(Random(2) ? "L\n" : "T\n");
    After(static_cast<int>(Random(600)), nullptr);
  } else if (r < 875) {
    ++counts_["resets"];
    After(0, [this] { Reset(m_); });
  } else if (r < 900) {
    After(0, [this] {
      ++counts_["stops and runs"];
      restart_ = true;
      Stop(m_);
    });
  } else {
    After(static_cast<int>(Random(300)), nullptr);
  }
}

void Soak::CheckSlice() {
  SOAK_CHECK(m_.SoundLength >= 0 && m_.SoundLength <= SoundBufferSize, "SoundLength " + std::to_string(m_.SoundLength));
  // The tape plays on from where it was put and never leaves the image; a
  // position outside it stays put.
  if (tapeStart_ > 0 && tapeStart_ < TapeImageSize)
    SOAK_CHECK(m_.TapePos >= tapeStart_ && m_.TapePos <= TapeImageSize,
               "TapePos " + std::to_string(m_.TapePos) + " from " + std::to_string(tapeStart_));
  else
    SOAK_CHECK(m_.TapePos == tapeStart_, "TapePos moved from " + std::to_string(tapeStart_));
  SOAK_CHECK(std::equal(rom_.begin(), rom_.end(), m_.Memory.begin() + LastWritable + 1),
             "memory above 0xA7FF changed while running");
  SOAK_CHECK(m_.Cpu.Period == DefaultPeriod, "Period " + std::to_string(m_.Cpu.Period));
  SOAK_CHECK(m_.Cpu.Budget <= 0, "a slice ended with Budget " + std::to_string(m_.Cpu.Budget));
  SOAK_CHECK(m_.RunState == ReqNone, "RunState " + std::to_string(m_.RunState) + " while running");
  for (size_t i = 0; i < m_.FrameBitmap.size(); ++i)
    SOAK_CHECK(m_.FrameBitmap[i] == BitReverse[m_.Memory[ScreenStart + i]], "the picture is not screen memory");
  SOAK_CHECK(host_.audio.open, "the sound output is closed while running");

  // What the run did, so that a quiet soak shows as one.
  if (m_.TapePos > lastTapePos_ && lastTapePos_ > 0)
    counts_["tape bytes played"] += static_cast<uint64_t>(m_.TapePos - lastTapePos_);
  lastTapePos_ = m_.TapePos;
  uint64_t screen = 1469598103934665603ull;
  for (size_t i = 0; i < 0x2000; ++i) screen = (screen ^ m_.Memory[ScreenStart + i]) * 1099511628211ull;
  if (screen != lastScreen_) ++counts_["slices that changed the screen"];
  lastScreen_ = screen;
}

void Soak::SliceEnd() {
  if (inEvent_) {
    // Reset delivers the events that wait meanwhile: now and then a Stop,
    // which then wins.
    if (Random(4) == 0) {
      ++counts_["stops during a reset"];
      restart_ = true;
      Stop(m_);
    }
    return;
  }
  ++slices_;
  // The slice hook runs with what the slice left in Budget.
  cycles_ += static_cast<uint64_t>(static_cast<int64_t>(m_.Cpu.Period) - m_.Cpu.Budget);
  CheckSlice();
  if (!opt_.quiet && slices_ % 10000 == 0)
    std::fprintf(stderr, "lurak-soak: %" PRIu64 " cycles, %" PRIu64 " slices\n", cycles_, slices_);
  if (cycles_ >= opt_.cycles) {
    if (!opt_.capture.empty()) {
      try {
        WriteCapture(m_, opt_.capture);
      } catch (const IoError& e) {
        Fail(std::string("writing the capture: ") + e.what());
      }
    }
    stopRequested_ = true;
    Stop(m_);
    return;
  }
  if (queue_.empty()) PlanSomething();
  Event e = std::move(queue_.front());
  queue_.pop_front();
  inEvent_ = true;
  if (e) e();
  inEvent_ = false;
}

void Soak::SaveSnapshotChecked() {
  ++counts_["snapshots saved"];
  try {
    SaveSnapshot(m_, snapshotPath_);
  } catch (const IoError& e) {
    Fail(std::string("saving a snapshot: ") + e.what());
  }
  saved_ = ReadBytes(snapshotPath_);
  SOAK_CHECK(saved_ == SnapshotImage(m_), "the saved snapshot is not the machine's image");
}

void Soak::LoadSnapshotChecked() {
  if (saved_.empty()) return;
  ++counts_["snapshots loaded"];
  const std::vector<uint8_t> high(m_.Memory.begin() + 0x8000, m_.Memory.end());
  try {
    LoadSnapshot(m_, snapshotPath_);
  } catch (const IoError& e) {
    Fail(std::string("loading a snapshot: ") + e.what());
  }
  std::vector<uint8_t> now = SnapshotImage(m_);
  std::vector<uint8_t> want = saved_;
  std::memcpy(want.data() + offsetof(CpuState, Period), &m_.Cpu.Period, sizeof m_.Cpu.Period);
  SOAK_CHECK(now == want, "a loaded snapshot is not what was saved");
  SOAK_CHECK(std::equal(high.begin(), high.end(), m_.Memory.begin() + 0x8000), "a load touched memory from 0x8000");
}

void Soak::LoadDamagedSnapshot() {
  if (saved_.empty()) return;
  ++counts_["damaged snapshots refused"];
  const std::string path = m_.ProgramDir + "damaged.dmp";
  const size_t len = Random(static_cast<uint32_t>(SnapshotSize));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(saved_.data()), static_cast<std::streamsize>(len));
  const std::vector<uint8_t> before = SnapshotImage(m_);
  const std::array<uint8_t, 0x10000> memory = m_.Memory;
  std::string error;
  try {
    LoadSnapshot(m_, path);
  } catch (const IoError& e) {
    error = e.what();
  }
  SOAK_CHECK(error == ReadBeyondEnd, "a snapshot of " + std::to_string(len) + " bytes gave \"" + error + "\"");
  SOAK_CHECK(SnapshotImage(m_) == before && m_.Memory == memory, "a refused snapshot changed the machine");
}

void Soak::OpenTape() {
  if (opt_.tape.empty()) return;
  ++counts_["tapes positioned"];
  m_.Config.datoteka = opt_.tape;
  std::vector<TapeListLine> lines;
  try {
    lines = UcitajKazetu(m_);
  } catch (const IoError& e) {
    Fail(std::string("reading the tape: ") + e.what());
  }
  // The dialog's OK: a listed entry, nothing, or a hand-made far offset.
  switch (Random(6)) {
    case 0: m_.TapePos = 0; break;
    case 1: m_.TapePos = static_cast<int32_t>(Random(0x1000000)); break;
    case 2: m_.TapePos = TapeImageSize - static_cast<int32_t>(Random(4)); break;
    default:
      m_.TapePos = lines.empty()
                       ? 0
                       : TapeEntryOffset(m_.TapeDirectory, lines[Random(static_cast<uint32_t>(lines.size()))].entry);
      break;
  }
  tapeStart_ = m_.TapePos;
  lastTapePos_ = m_.TapePos;
  m_.Config.turbo = static_cast<int32_t>(Random(2));
}

void Soak::SetupWhileStopped() {
  // Stop blanks the screen, and the picture shows it.
  for (size_t i = 0; i < 0x2000; ++i) SOAK_CHECK(m_.Memory[ScreenStart + i] == 0, "screen memory after Stop");
  SOAK_CHECK(std::all_of(m_.FrameBitmap.begin(), m_.FrameBitmap.end(), [](uint8_t b) { return b == 0; }),
             "the picture after Stop");
  SOAK_CHECK(!host_.audio.open, "the sound output is open after Stop");
  // The setup dialog: pacing and tape options, sometimes the ROM set again.
  m_.Config.uspori = static_cast<int32_t>(Random(3));
  m_.PacingOn = m_.Config.uspori;
  m_.Config.zvuk = static_cast<int32_t>(Random(2));
  m_.Config.turbo = static_cast<int32_t>(Random(2));
  if (Random(3) == 0) {
    ++counts_["ROM set reloads"];
    try {
      LoadRomSet(m_);
    } catch (const IoError& e) {
      Fail(std::string("reloading the ROM set: ") + e.what());
    }
    for (size_t a = 0; a < 0xC000; ++a) SOAK_CHECK(m_.Memory[a] == 0xFF, "RAM after a ROM set load");
    RecordRom();
  }
}

int Soak::Main() {
  FormCreate(m_);
  if (!host_.errors.empty()) {
    std::fprintf(stderr, "lurak-soak: start-up failed: %s\n", host_.errors.front().c_str());
    return 1;
  }
  // Unpaced, with tones, so that the sample buffer fills up between the
  // paced slices of other runs.
  m_.Config.uspori = 0;
  m_.PacingOn = 0;
  m_.Config.zvuk = 1;
  RecordRom();
  tapeStart_ = m_.TapePos;
  lastTapePos_ = m_.TapePos;
  SOAK_CHECK(m_.Memory[SpeakerAddress] == 0xFF, "the speaker address after start-up");

  const auto t0 = std::chrono::steady_clock::now();
  while (!stopRequested_) {
    restart_ = false;
    BeginRun(m_);
    CpuRun<MachineBus>(m_.Cpu);
    SOAK_CHECK(m_.RunState == ReqStop, "the run ended without a Stop");
    if (restart_ && !stopRequested_) SetupWhileStopped();
    queue_.clear();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  // Closing writes the settings; they must read back.
  const Settings kept = m_.Config;
  Close(m_);
  SOAK_CHECK(host_.errors.empty(), "closing: " + (host_.errors.empty() ? "" : host_.errors.front()));
  Machine again(m_.ProgramDir, host_);
  try {
    ReadSettings(again);
  } catch (const IoError& e) {
    Fail(std::string("reading the settings back: ") + e.what());
  }
  SOAK_CHECK(again.Config.aktivni == kept.aktivni && again.Config.uspori == kept.uspori &&
                 again.Config.zvuk == kept.zvuk && again.Config.turbo == kept.turbo,
             "the settings written at close do not read back");

  std::printf("lurak-soak: %" PRIu64 " cycles in %" PRIu64 " slices, %.1f s (%.1f emulated MHz), seed %" PRIu64 "\n",
              cycles_, slices_, seconds, static_cast<double>(cycles_) / seconds / 1e6, opt_.seed);
  for (const auto& [what, n] : counts_) std::printf("  %-32s %" PRIu64 "\n", what.c_str(), n);
  std::printf("  %-32s %" PRIu64 " (%" PRIu64 " samples)\n", "sound blocks", host_.audio.blocks, host_.audio.samples_);
  std::printf("  %-32s %zu\n", "errors shown", host_.errors.size());
  std::printf("lurak-soak: no invariant broken\n");
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: lurak-soak --dir PROGRAM_FOLDER [--cycles N] [--seed S] [--tape FILE] [--capture FILE.bmp] "
               "[--folder-settings] [--quiet]\n");
  return 2;
}

}  // namespace
}  // namespace lurak::soak

int main(int argc, char** argv) {
  using namespace lurak::soak;
  lurak::IgnoreFileSizeSignal();
  namespace fs = std::filesystem;
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "lurak-soak: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--dir")
      o.dir = value();
    else if (a == "--cycles")
      o.cycles = std::strtoull(value().c_str(), nullptr, 0);
    else if (a == "--seed")
      o.seed = std::strtoull(value().c_str(), nullptr, 0);
    else if (a == "--tape")
      o.tape = value();
    else if (a == "--quiet")
      o.quiet = true;
    else if (a == "--folder-settings")
      o.ownSettings = true;
    else if (a == "--capture")
      o.capture = fs::absolute(value()).string();
    else
      return Usage();
  }
  if (o.dir.empty()) return Usage();
  // The run writes snapshots, captures and the settings: into a copy of the
  // program folder, never into the folder itself.
  const lurak::test::TempDir work;
  for (const char* name : {"lurak-bas.rom", "lurak-crt.rom"})
    if (fs::exists(fs::path(o.dir) / name)) fs::copy_file(fs::path(o.dir) / name, work / name);
  if (o.ownSettings) {
    fs::copy_file(fs::path(o.dir) / lurak::SettingsFileName, work / lurak::SettingsFileName);
  } else {
    // The default file with the free ROM as set 3, active: the run does not
    // depend on what a user chose in the program folder's settings.
    std::string text = lurak::DefaultSettingsText;
    text = lurak::IniPutString(text, "rom", "aktivni", "3");
    text = lurak::IniPutString(text, "rom", "opis3", "slobodni ROM");
    text = lurak::IniPutString(text, "rom", "crt3", "lurak-crt.rom");
    text = lurak::IniPutString(text, "rom", "bas3", "lurak-bas.rom");
    std::ofstream(work / lurak::SettingsFileName, std::ios::binary) << text;
  }
  if (o.tape.empty() && fs::exists(fs::path(o.dir) / "demo.tap")) o.tape = (fs::path(o.dir) / "demo.tap").string();
  o.dir = work.Path();
  Soak soak(o);
  return soak.Main();
}
