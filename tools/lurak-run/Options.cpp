// SPDX-License-Identifier: MIT
#include "Options.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "media/Version.h"

namespace lurak::run {

namespace {

// Numbers: hexadecimal for addresses and register values (an optional "$"
// or "0x" is accepted), decimal for counts (or hexadecimal after "0x").
std::optional<uint64_t> ParseNumber(std::string_view text, int base) {
  // The prefix wins over the base asked for: "0x10" is 16 even where a decimal count is expected.
  // "$" counts only where hexadecimal is expected, so "$10" as a count fails at its first
  // character.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  } else if (base == 16 && text.starts_with("$")) {
    text.remove_prefix(1);
  }
  // Counted without the prefix but with leading zeros. Sixteen hexadecimal digits fill 64 bits
  // exactly; a bare "0x" or "$" leaves nothing and is refused.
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
    // Tested before the multiplication, since unsigned arithmetic would wrap without a sign. In
    // base 16 with d = 15 the largest v let through is 0x0FFFFFFFFFFFFFFF, which becomes exactly
    // UINT64_MAX.
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return std::nullopt;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  return v;
}

uint64_t Number(std::string_view text, int base, uint64_t max, const char* what) {
  std::optional<uint64_t> v = ParseNumber(text, base);
  // Unreadable text and a number above max end in the same message, for example "bad address:
  // 1FFFF". Callers rely on the limit to make their casts lossless.
  if (!v || *v > max) throw InputError("bad " + std::string(what) + ": " + std::string(text));
  return *v;
}

uint16_t Address(std::string_view text) { return static_cast<uint16_t>(Number(text, 16, 0xFFFF, "address")); }

void ParseRegisters(Options& o, std::string_view text) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.size() < 3 || item[1] != '=') throw InputError("bad register setting: " + std::string(item));
    const uint8_t v = static_cast<uint8_t>(Number(item.substr(2), 16, 0xFF, "register value"));
    switch (item[0]) {
      case 'A':
      case 'a': o.regA = v; break;
      case 'X':
      case 'x': o.regX = v; break;
      case 'Y':
      case 'y': o.regY = v; break;
      case 'S':
      case 's': o.regS = v; break;
      case 'P':
      case 'p': o.regP = v; break;
      default: throw InputError("bad register setting: " + std::string(item));
    }
  }
}

// Every option in one row: its name, whether it takes a value, its lines
// of the usage text as printed, and what it does. Adding an option is adding
// a row; the parser and the usage text are made from the table.
struct OptionRow {
  std::string_view name;  // without the leading "--"
  bool takesValue;
  std::string_view usage;  // starts with "  --name ", then the value's placeholder if it takes one
  void (*apply)(Options& o, std::string_view value);
};

constexpr OptionRow Rows[] = {
    {"load", true, "  --load FILE@ADDR        copy a raw binary into memory at hexadecimal ADDR (may repeat)\n",
     [](Options& o, std::string_view v) {
       const size_t at = v.rfind('@');
       if (at == std::string_view::npos || at == 0) throw UsageError("--load needs FILE@ADDR");
       o.loads.push_back({std::string(v.substr(0, at)), Address(v.substr(at + 1))});
     }},
    {"pc", true, "  --pc ADDR               start at ADDR instead of the reset vector\n",
     [](Options& o, std::string_view v) { o.pc = Address(v); }},
    {"registers", true, "  --registers A=xx,X=xx,Y=xx,S=xx,P=xx   set registers after the reset (any subset)\n",
     ParseRegisters},
    {"cycles", true, "  --cycles N              stop at the first slice end at or after N cycles\n",
     [](Options& o, std::string_view v) { o.cycles = Number(v, 10, UINT64_MAX, "cycle count"); }},
    {"until-trap", false,
     "  --until-trap            stop at the first slice end caught in a jump or branch to itself\n",
     [](Options& o, std::string_view) { o.untilTrap = true; }},
    {"steps", true, "  --steps N               execute exactly N instructions\n",
     [](Options& o, std::string_view v) { o.steps = Number(v, 10, UINT64_MAX, "step count"); }},
    {"print-memory", true, "  --print-memory ADDR:LEN print memory at exit (hexadecimal; may repeat)\n",
     [](Options& o, std::string_view v) {
       const size_t colon = v.find(':');
       if (colon == std::string_view::npos) throw UsageError("--print-memory needs ADDR:LEN");
       const uint32_t a = Address(v.substr(0, colon));
       const uint32_t len = static_cast<uint32_t>(Number(v.substr(colon + 1), 16, 0x10000, "length"));
       if (a + len > 0x10000) throw InputError("memory range runs past 0xFFFF: " + std::string(v));
       o.prints.push_back({a, len});
     }},
    {"stats", false, "  --stats                 print cycles, slices, seconds and emulated MHz\n",
     [](Options& o, std::string_view) { o.stats = true; }},
    {"flat-ram", false, "  --flat-ram              plain 64 KB of RAM, no devices, no write protection\n",
     [](Options& o, std::string_view) { o.flatRam = true; }},
    {"dir", true,
     "  --dir DIR               the program's folder: settings file and ROM images (without it:\n"
     "                          the desktop program's, unless --load, --pc or --load-snapshot\n"
     "                          bring the memory; then no settings are read)\n",
     [](Options& o, std::string_view v) { o.dir = std::string(v); }},
    {"rom-set", true, "  --rom-set N             use ROM set N for this run (not written back)\n",
     [](Options& o, std::string_view v) { o.romSet = static_cast<int32_t>(Number(v, 10, INT32_MAX, "ROM set")); }},
    {"tape", true, "  --tape FILE             load a tape image\n",
     [](Options& o, std::string_view v) { o.tape = std::string(v); }},
    {"tape-pos", true, "  --tape-pos N            tape position (default 360)\n",
     [](Options& o, std::string_view v) {
       o.tapePos = static_cast<int32_t>(Number(v, 10, INT32_MAX, "tape position"));
     }},
    {"load-snapshot", true, "  --load-snapshot FILE    load a snapshot after the reset\n",
     [](Options& o, std::string_view v) { o.loadSnapshot = std::string(v); }},
    {"save-snapshot", true, "  --save-snapshot FILE    save a snapshot at exit\n",
     [](Options& o, std::string_view v) { o.saveSnapshot = std::string(v); }},
    {"save-basic", true,
     "  --save-basic FILE       write the BASIC program in memory at exit as text (for FILE.tap a\n"
     "                          tape of one BASIC recording)\n",
     [](Options& o, std::string_view v) { o.saveBasic = std::string(v); }},
    {"write-settings", false, "  --write-settings        write the settings file at exit\n",
     [](Options& o, std::string_view) { o.writeSettings = true; }},
    {"paced", false,
     "  --paced                 hold the machine's own pace, 992,250 cycles a second (default: as fast as\n"
     "                          possible)\n",
     [](Options& o, std::string_view) { o.paced = true; }},
    {"type", true,
     "  --type TEXT             type TEXT (\\n is Return, \\b Backspace, \\\\ a backslash) as the program\n"
     "                          reads the keyboard: each key is held until the program has read it in\n"
     "                          two slices, then released until it has read it again; characters no\n"
     "                          key types are skipped with a warning\n",
     [](Options& o, std::string_view v) { o.typeText = std::string(v); }},
    {"type-at", true, "  --type-at SLICE         slice at which typing starts (default 0)\n",
     [](Options& o, std::string_view v) { o.typeAt = Number(v, 10, UINT32_MAX, "slice"); }},
    {"key-slices", true,
     "  --key-slices N          fixed timing instead: from --type-at on, each typed key is held for\n"
     "                          N slices and released for N, whether or not the program reads\n",
     [](Options& o, std::string_view v) {
       o.keySlices = Number(v, 10, UINT32_MAX, "slice count");
       if (*o.keySlices == 0) throw InputError("bad slice count: 0");
     }},
    {"key", true, "  --key VK@SLICE:SLICES   hold the key with virtual-key code VK from SLICE for SLICES slices\n",
     [](Options& o, std::string_view v) {
       const size_t at = v.find('@');
       const size_t colon = v.find(':', at == std::string_view::npos ? 0 : at);
       if (at == std::string_view::npos || colon == std::string_view::npos)
         throw UsageError("--key needs VK@SLICE:SLICES");
       o.keys.push_back({static_cast<int>(Number(v.substr(0, at), 10, 0xFFFF, "key code")),
                         Number(v.substr(at + 1, colon - at - 1), 10, UINT32_MAX, "slice"),
                         Number(v.substr(colon + 1), 10, UINT32_MAX, "slice count")});
     }},
    {"screenshot", true, "  --screenshot FILE       write the last rendered picture (BMP, or PNG for *.png)\n",
     [](Options& o, std::string_view v) { o.screenshot = std::string(v); }},
    {"audio", true,
     "  --audio FILE.wav        write the machine's sound as one WAV: every sample of the run's time\n"
     "                          (22,050 a second, 45 cycles each), paced or not\n",
     [](Options& o, std::string_view v) { o.audio = std::string(v); }},
    {"trace", true,
     "  --trace FILE            write one line per instruction run: PC, bytes, disassembly,\n"
     "                          the registers before it and the cycles so far\n",
     [](Options& o, std::string_view v) { o.trace = std::string(v); }},
    {"trace-from", true, "  --trace-from ADDR       start the trace when PC first reaches ADDR\n",
     [](Options& o, std::string_view v) { o.traceFrom = std::string(v); }},
    {"trace-limit", true, "  --trace-limit N         at most N trace lines (default 1000000)\n",
     [](Options& o, std::string_view v) { o.traceLimit = Number(v, 10, UINT64_MAX, "trace limit"); }},
    {"break", true, "  --break ADDR            end the run when PC reaches ADDR (may repeat)\n",
     [](Options& o, std::string_view v) { o.breaks.emplace_back(v); }},
    {"watch-write", true, "  --watch-write ADDR[-ADDR]  end the run at the first write to the range (may repeat)\n",
     [](Options& o, std::string_view v) { o.watchWrites.emplace_back(v); }},
    {"watch-read", true, "  --watch-read ADDR[-ADDR]   end the run at the first read of the range (may repeat)\n",
     [](Options& o, std::string_view v) { o.watchReads.emplace_back(v); }},
    {"symbols", true,
     "  --symbols FILE          labels (ld65 -Ln file, or ADDR NAME lines) for the trace and\n"
     "                          wherever an ADDR of the four options above is given\n",
     [](Options& o, std::string_view v) { o.symbols = std::string(v); }},
};

// A row's usage names its option and shows a placeholder exactly when the
// option takes a value, so that the text cannot drift from the parser.
constexpr bool UsageFitsRow(const OptionRow& row) {
  const std::string_view u = row.usage;
  const size_t name = 4 + row.name.size();
  return u.starts_with("  --") && u.substr(4).starts_with(row.name) && u.size() > name + 1 && u[name] == ' ' &&
         (u[name + 1] != ' ') == row.takesValue && u.ends_with('\n');
}
static_assert(std::ranges::all_of(Rows, UsageFitsRow));

constexpr std::string_view UsageHead =
    "usage: lurak-run [options]\n"
    "  --help, --version       print this or the version, and exit\n";
constexpr std::string_view UsageTail =
    "A breakpoint or watchpoint hit is reported on one line before the final line.\n"
    "Slices count from 0, the first slice after the reset. Stop with --cycles, --until-trap or --steps.\n"
    "Exit status: 0 the run reached its limit (a character of --type that no key types is\n"
    "skipped with a warning and changes no status); 1 a file that cannot be read, or an output\n"
    "not written; 2 a wrong command line (an option or a value); 3 the program ended the run\n"
    "itself (a stop request in a loaded snapshot's PendingInt, delivered after CLI or PLP).\n";

// getopt_long's answers for --help and -h, and for --version; a row's is its
// index + 1.
constexpr int HelpOption = 'h';
constexpr int VersionOption = 0x100;
static_assert(std::size(Rows) < HelpOption);

}  // namespace

const std::string Usage = [] {
  std::string text(UsageHead);
  for (const OptionRow& row : Rows) text += row.usage;
  return text += UsageTail;
}();

// getopt_long reads the command line; what it also accepts beyond this
// program's options is refused here as an unknown option, as before: an
// abbreviated name, a value after "=" of a switch, bundled short options,
// arguments that are no option, "--". A value may follow its option or be
// joined to it by "=".
Options ParseOptions(int argc, char** argv) {
  std::vector<option> table;
  for (size_t i = 0; i < std::size(Rows); ++i)
    table.push_back(
        {Rows[i].name.data(), Rows[i].takesValue ? required_argument : no_argument, nullptr, static_cast<int>(i + 1)});
  table.push_back({"help", no_argument, nullptr, HelpOption});
  table.push_back({"version", no_argument, nullptr, VersionOption});
  table.push_back({});

  Options o;
  opterr = 0;  // the messages are ours
  optind = 0;  // glibc: start afresh
  for (;;) {
    const int at = std::max(optind, 1);  // the argument getopt_long reads next
    const int c = getopt_long(argc, argv, "+:h", table.data(), nullptr);
    if (c == -1) {
      if (at < argc) throw UsageError("unknown option " + std::string(argv[at]));
      break;
    }
    const std::string_view given = argv[at];
    const int id = c == ':' ? optopt : c;
    if (c == '?' || id <= 0) throw UsageError("unknown option " + std::string(given));
    if (id == HelpOption) {
      if (given != "-h" && given != "--help") throw UsageError("unknown option " + std::string(given));
      std::fputs(Usage.c_str(), stdout);
      std::exit(0);
    }
    if (id == VersionOption) {
      if (given != "--version") throw UsageError("unknown option " + std::string(given));
      std::printf("lurak-run (Lurak emulator) %s\n", ProgramVersion);
      std::exit(0);
    }
    const OptionRow& row = Rows[id - 1];
    const bool exact = given.starts_with("--") && given.substr(2).starts_with(row.name) &&
                       (given.size() == 2 + row.name.size() || given[2 + row.name.size()] == '=');
    if (!exact) throw UsageError("unknown option " + std::string(given));
    if (c == ':') throw UsageError("option " + std::string(given) + " needs a value");
    row.apply(o, optarg ? std::string_view(optarg) : std::string_view{});
  }
  if (!o.cycles && !o.untilTrap && !o.steps) throw UsageError("say when to stop: --cycles, --until-trap or --steps");
  if (o.flatRam && (o.dir || o.romSet || o.tape || o.tapePos || o.loadSnapshot || o.saveSnapshot || o.saveBasic ||
                    o.writeSettings || o.paced || o.typeText || !o.keys.empty() || o.screenshot || o.audio))
    throw UsageError("--flat-ram has no devices, settings, snapshots, keys, picture or sound");
  if ((o.traceFrom || o.traceLimit != 1000000) && !o.trace)
    throw UsageError("--trace-from and --trace-limit need --trace");
  if ((o.romSet || o.writeSettings) && !o.dir) throw UsageError("--rom-set and --write-settings need --dir");
  return o;
}

}  // namespace lurak::run
