// SPDX-License-Identifier: MIT
#include "ui/CommandLine.h"

#include <charconv>

#include "media/IoError.h"

namespace lurak::ui {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  bool options = true;
  // The first error ends the loop, so line.error keeps the earliest complaint. Fields set before
  // it stay set, so test error as well as the flags.
  for (size_t i = 0; i < args.size() && line.error.empty(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      // Later arguments are then taken as files, even ones that start with a dash.
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      line.help = true;
    } else if (options && a == "--version") {
      line.version = true;
    } else if (options && a == "--fast") {
      line.fast = true;
    } else if (options && (a == "--rom-set" || a.starts_with("--rom-set="))) {
      std::string value;
      if (a == "--rom-set") {
        if (i + 1 >= args.size()) {
          line.error = "--rom-set needs a number from 1 to 5";
          break;
        }
        // The increment consumes the value, so the loop does not read it again as an option or a
        // file.
        value = args[++i];
      } else {
        // "--rom-set=" is 10 characters long, so "--rom-set=3" leaves "3".
        value = a.substr(10);
      }
      int n = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // Comparing end with the end of the text refuses trailing characters: "3x" parses as 3 but
      // stops before the x. An empty value fails through ec.
      if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > 5) {
        line.error = "--rom-set needs a number from 1 to 5, not " + Printable(value);
      } else {
        line.romSet = n;
      }
    } else if (options && a.size() > 1 && a[0] == '-') {
      line.error = "unknown option " + Printable(a);
    } else if (!line.file.empty()) {
      line.error = "only one file can be given";
    } else {
      line.file = a;
    }
  }
  return line;
}

std::string UsageText() {
  return "Usage: lurak-emulator [--help] [--version] [--rom-set N] [--fast] [FILE.tap | FILE.dmp]\n"
         "\n"
         "Starts the Lurak emulator's window.\n"
         "\n"
         "  --help       print this text and exit\n"
         "  --version    print the version and exit\n"
         "  --rom-set N  use ROM set N (1 to 5) for this run; the settings file keeps its own\n"
         "  --fast       start in fast mode (unpaced) for this run\n"
         "  FILE.tap     put the tape in, at its first recording\n"
         "  FILE.dmp     start the machine and load the snapshot\n"
         "\n"
         "Keys beyond the machine's keyboard: Insert pastes text (Escape stops it),\n"
         "Pause pauses, F8 records the sound, F9 switches fast mode, F10 writes\n"
         "capture.bmp, F11 saves a PNG screenshot, F12 opens the memory viewer.\n";
}

}  // namespace lurak::ui
