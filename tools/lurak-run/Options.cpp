// SPDX-License-Identifier: MIT
#include "Options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "media/Version.h"

namespace lurak::run {

const char* const Usage =
    "usage: lurak-run [options]\n"
    "  --help, --version       print this or the version, and exit\n"
    "  --load FILE@ADDR        copy a raw binary into memory at hexadecimal ADDR (may repeat)\n"
    "  --pc ADDR               start at ADDR instead of the reset vector\n"
    "  --registers A=xx,X=xx,Y=xx,S=xx,P=xx   set registers after the reset (any subset)\n"
    "  --cycles N              stop at the first slice end at or after N cycles\n"
    "  --until-trap            stop at the first slice end caught in a jump or branch to itself\n"
    "  --steps N               execute exactly N instructions\n"
    "  --print-memory ADDR:LEN print memory at exit (hexadecimal; may repeat)\n"
    "  --stats                 print cycles, slices, seconds and emulated MHz\n"
    "  --flat-ram              plain 64 KB of RAM, no devices, no write protection\n"
    "  --dir DIR               the program's folder: settings file and ROM images (without it:\n"
    "                          the desktop program's, unless --load, --pc or --load-snapshot\n"
    "                          bring the memory; then no settings are read)\n"
    "  --rom-set N             use ROM set N for this run (not written back)\n"
    "  --tape FILE             load a tape image\n"
    "  --tape-pos N            tape position (default 360)\n"
    "  --load-snapshot FILE    load a snapshot after the reset\n"
    "  --save-snapshot FILE    save a snapshot at exit\n"
    "  --write-settings        write the settings file at exit\n"
    "  --paced                 hold the machine's own pace (default: as fast as possible)\n"
    "  --type TEXT             type TEXT (\\n is Return, \\b Backspace, \\\\ a backslash) as the program\n"
    "                          reads the keyboard: each key is held until the program has read it in\n"
    "                          two slices, then released until it has read it again; characters no\n"
    "                          key types are skipped with a warning\n"
    "  --type-at SLICE         slice at which typing starts (default 0)\n"
    "  --key-slices N          fixed timing instead: from --type-at on, each typed key is held for\n"
    "                          N slices and released for N, whether or not the program reads\n"
    "  --key VK@SLICE:SLICES   hold the key with virtual-key code VK from SLICE for SLICES slices\n"
    "  --screenshot FILE       write the last rendered picture (BMP, or PNG for *.png)\n"
    "  --audio FILE.wav        write every sound block handed to the output as one WAV\n"
    "  --trace FILE            write one line per instruction run: PC, bytes, disassembly,\n"
    "                          the registers before it and the cycles so far\n"
    "  --trace-from ADDR       start the trace when PC first reaches ADDR\n"
    "  --trace-limit N         at most N trace lines (default 1000000)\n"
    "  --break ADDR            end the run when PC reaches ADDR (may repeat)\n"
    "  --watch-write ADDR[-ADDR]  end the run at the first write to the range (may repeat)\n"
    "  --watch-read ADDR[-ADDR]   end the run at the first read of the range (may repeat)\n"
    "  --symbols FILE          labels (ld65 -Ln file, or ADDR NAME lines) for the trace and\n"
    "                          wherever an ADDR of the four options above is given\n"
    "A breakpoint or watchpoint hit is reported on one line before the final line.\n"
    "Slices count from 0, the first slice after the reset. Stop with --cycles, --until-trap or --steps.\n"
    "Exit status: 0 the run reached its limit; 1 a file that cannot be read, or an output not\n"
    "written; 2 a wrong command line (an option, a value, a character no key types); 3 the\n"
    "program ended the run itself (a stop request in a loaded snapshot's PendingInt, delivered\n"
    "after CLI or PLP).\n";

namespace {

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

}  // namespace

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
      if (*o.keySlices == 0) throw InputError("bad slice count: 0");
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
    } else if (opt == "--trace") {
      o.trace = std::string(value());
    } else if (opt == "--trace-from") {
      o.traceFrom = std::string(value());
    } else if (opt == "--trace-limit") {
      o.traceLimit = Number(value(), 10, UINT64_MAX, "trace limit");
    } else if (opt == "--break") {
      o.breaks.emplace_back(value());
    } else if (opt == "--watch-write") {
      o.watchWrites.emplace_back(value());
    } else if (opt == "--watch-read") {
      o.watchReads.emplace_back(value());
    } else if (opt == "--symbols") {
      o.symbols = std::string(value());
    } else if (opt == "--help" || opt == "-h") {
      std::fputs(Usage, stdout);
      std::exit(0);
    } else if (opt == "--version") {
      std::printf("lurak-run (Lurak emulator) %s\n", ProgramVersion);
      std::exit(0);
    } else {
      throw UsageError("unknown option " + std::string(opt));
    }
  }
  if (!o.cycles && !o.untilTrap && !o.steps) throw UsageError("say when to stop: --cycles, --until-trap or --steps");
  if (o.flatRam && (o.dir || o.romSet || o.tape || o.tapePos || o.loadSnapshot || o.saveSnapshot || o.writeSettings ||
                    o.paced || o.typeText || !o.keys.empty() || o.screenshot || o.audio))
    throw UsageError("--flat-ram has no devices, settings, snapshots, keys, picture or sound");
  if ((o.traceFrom || o.traceLimit != 1000000) && !o.trace)
    throw UsageError("--trace-from and --trace-limit need --trace");
  if ((o.romSet || o.writeSettings) && !o.dir) throw UsageError("--rom-set and --write-settings need --dir");
  return o;
}

}  // namespace lurak::run
