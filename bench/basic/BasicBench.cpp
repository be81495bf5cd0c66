// SPDX-License-Identifier: MIT
// The Rugg/Feldman benchmarks BM1 to BM7 in the free ROM's BASIC, headless:
// each program goes onto a tape through the host tokeniser, the machine
// boots into BASIC, LOAD reads it, and RUN is timed in emulated cycles from
// the slice at which its Return goes down to the slice at which READY
// stands under the program's last output. The table compares them with the
// published times of two classic BASICs of 6502 machines, as cycles of
// their own clocks.
//
//   lurak-bench-basic [--dir PROGRAM_FOLDER] [BM ...]
//
// The program folder needs the free ROM images and a settings file that
// makes them active (the build's bin folder is the default).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/Cpu6502.h"
#include "machine/Bus.h"
#include "machine/HeadlessHost.h"
#include "machine/Keyboard.h"
#include "machine/Machine.h"
#include "machine/RunControl.h"
#include "machine/TapePlayer.h"
#include "machine/VirtualKeys.h"
#include "media/BasicProgram.h"
#include "media/TapeRecording.h"
#include "tests/rom/ScreenText.h"

namespace {

using lurak::VkReturn;
constexpr uint64_t KeySlices = 4;            // each key held 4 slices, released 4
constexpr uint64_t StepLimit = 400'000'000;  // cycles any one step may take

struct Published {
  const char* name;
  double bbcSeconds;        // 2 MHz
  double applesoftSeconds;  // 1 MHz
};

constexpr Published Table[] = {
    {"bm1", 0.8, 1.3},  {"bm2", 3.1, 8.5},   {"bm3", 8.1, 16.0},  {"bm4", 8.7, 17.8},
    {"bm5", 9.0, 19.1}, {"bm6", 13.9, 28.6}, {"bm7", 21.1, 44.8},
};

// Types lines and waits for BASIC's READY after each, counting cycles.
class BenchHost : public lurak::HeadlessHost {
 public:
  void Attach(lurak::Machine& m) { m_ = &m; }

  // Types text (letters, digits and Return only) and runs until READY
  // stands on the last written row again. Returns the cycles from the
  // slice at which Return went down, or 0 when the step did not end.
  uint64_t TypeAndWait(const std::string& text) {
    keys_.clear();
    for (char c : text) keys_.push_back(c == '\n' ? VkReturn : c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    next_ = 0;
    phase_ = Phase::Typing;
    held_ = 0;
    Continue();
    return phase_ == Phase::Done ? cycles_ - returnAt_ : 0;
  }

  // Runs until the screen first shows READY (the start-up).
  bool WaitForReady() {
    keys_.clear();
    next_ = 0;
    phase_ = Phase::Waiting;
    Continue();
    return phase_ == Phase::Done;
  }

  std::vector<std::string> Text() const {
    const std::vector<uint8_t> screen(m_->Memory.begin() + 0x6000, m_->Memory.begin() + 0x8000);
    const std::vector<uint8_t> font(m_->Memory.begin() + 0xE100, m_->Memory.begin() + 0xE100 + 96 * 8);
    return lurak::romtest::ScreenText(screen, font);
  }

  void ProcessMessages() override {
    cycles_ += static_cast<uint64_t>(m_->Cpu.Period - m_->Cpu.Budget);
    if (cycles_ - stepStart_ > StepLimit) {
      m_->RunState = lurak::ReqStop;
      return;
    }
    if (phase_ == Phase::Typing) {
      Type();
    } else if (phase_ == Phase::Waiting && ReadyIsLast()) {
      phase_ = Phase::Done;
      m_->RunState = lurak::ReqStop;
    }
  }

 private:
  enum class Phase { Typing, Waiting, Done };

  // Runs the machine on from where the last step stopped it.
  void Continue() {
    stepStart_ = cycles_;
    m_->RunState = lurak::ReqNone;
    lurak::CpuRun<lurak::MachineBus>(m_->Cpu);
  }

  void Type() {
    if (held_ == 0 && next_ < keys_.size()) {
      lurak::FormKeyDown(*m_, keys_[next_]);
      if (keys_[next_] == VkReturn) returnAt_ = cycles_;
      held_ = 1;
    } else if (held_ == KeySlices) {
      lurak::FormKeyUp(*m_, keys_[next_]);
      ++held_;
    } else if (held_ == 2 * KeySlices) {
      held_ = 0;
      if (++next_ == keys_.size()) phase_ = Phase::Waiting;
    } else if (held_ > 0) {
      ++held_;
    }
  }

  // The last row with text reads READY (the cursor's row below it is blank).
  bool ReadyIsLast() const {
    const std::vector<std::string> rows = Text();
    for (size_t r = rows.size(); r-- > 0;)
      if (!rows[r].empty()) return rows[r] == "READY";
    return false;
  }

  lurak::Machine* m_ = nullptr;
  std::vector<int> keys_;
  size_t next_ = 0;
  uint64_t held_ = 0;
  Phase phase_ = Phase::Done;
  uint64_t cycles_ = 0;
  uint64_t stepStart_ = 0;
  uint64_t returnAt_ = 0;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "lurak-bench-basic: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The screen's rows up to the last one with text, for a failure's report.
std::string Screen(const std::vector<std::string>& rows) {
  size_t used = rows.size();
  while (used > 0 && rows[used - 1].empty()) --used;
  std::string all;
  for (size_t r = 0; r < used; ++r) all += "  | " + rows[r] + "\n";
  return all;
}

// One benchmark on a freshly started machine: the cycles RUN took, 0 when
// it failed (the screen is printed then).
uint64_t RunOne(const std::string& dir, const Published& bm) {
  const std::string source = std::string(LURAK_BENCH_BASIC_DIR) + "/" + bm.name + ".bas";
  const std::string text = ReadFile(source);
  const std::vector<uint8_t> tape =
      lurak::tap::BuildTape({lurak::tap::BasicRecording(bm.name, lurak::tap::ParseBasicText(text, source))});

  BenchHost host;
  lurak::Machine m(dir, host);
  host.Attach(m);
  lurak::FormCreate(m);
  if (!host.errors.empty()) {
    std::fprintf(stderr, "lurak-bench-basic: %s\n", host.errors.front().c_str());
    std::exit(1);
  }
  m.Config.uspori = 0;
  m.PacingOn = 0;
  lurak::UcitajKazetu(m, tape.data(), tape.size());
  m.TapePos = lurak::TapeDirectorySize;
  lurak::BeginRun(m);
  if (!host.WaitForReady()) {
    std::fprintf(stderr, "%s: no READY after the start:\n%s", bm.name, Screen(host.Text()).c_str());
    return 0;
  }
  if (host.TypeAndWait("LOAD\n") == 0) {
    std::fprintf(stderr, "%s: LOAD did not end in READY:\n%s", bm.name, Screen(host.Text()).c_str());
    return 0;
  }
  const uint64_t cycles = host.TypeAndWait("RUN\n");
  // The program prints S, then E, then BASIC says READY (the typed line
  // echoes as typed, in lower case).
  const std::vector<std::string> rows = host.Text();
  std::vector<std::string> written;
  for (const std::string& r : rows)
    if (!r.empty()) written.push_back(r);
  const bool ok = cycles > 0 && written.size() >= 4 && written[written.size() - 4] == "run" &&
                  written[written.size() - 3] == "S" && written[written.size() - 2] == "E";
  if (!ok) {
    std::fprintf(stderr, "%s: RUN did not print S and E and end in READY:\n%s", bm.name, Screen(rows).c_str());
    return 0;
  }
  return cycles;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = LURAK_OUT;
  std::vector<const Published*> chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
      continue;
    }
    const Published* found = nullptr;
    for (const Published& p : Table)
      if (a == p.name) found = &p;
    if (!found) {
      std::fprintf(stderr, "usage: lurak-bench-basic [--dir PROGRAM_FOLDER] [bm1 ... bm7]\n");
      return 2;
    }
    chosen.push_back(found);
  }
  if (chosen.empty())
    for (const Published& p : Table) chosen.push_back(&p);

  std::printf(
      "Emulated cycles from RUN's Return to READY (slices of %d cycles), against\n"
      "BBC BASIC's published seconds x 2 MHz (the goal) and Applesoft's x 1 MHz.\n\n",
      lurak::DefaultPeriod);
  std::printf("%-4s %12s %12s %7s %12s %7s\n", "", "cycles", "BBC 2 MHz", "ratio", "Applesoft", "ratio");
  bool allOk = true;
  for (const Published* p : chosen) {
    const uint64_t cycles = RunOne(dir, *p);
    const double bbc = p->bbcSeconds * 2e6;
    const double apple = p->applesoftSeconds * 1e6;
    if (cycles == 0) {
      allOk = false;
      std::printf("%-4s %12s %12.0f %7s %12.0f %7s\n", p->name, "failed", bbc, "-", apple, "-");
      continue;
    }
    const double c = static_cast<double>(cycles);
    std::printf("%-4s %12" PRIu64 " %12.0f %7.2f %12.0f %7.2f%s\n", p->name, cycles, bbc, c / bbc, apple, c / apple,
                c < bbc ? "" : "  over the goal");
  }
  std::printf("\nratio: cycles / published cycles; below 1.00 is faster.\n");
  return allOk ? 0 : 1;
}
