// SPDX-License-Identifier: MIT
// lurak-tap: makes tape files for the free ROM's loader from binaries and
// BASIC text, lists a tape file's directory as the tape dialog does, and
// takes a recording back out as a binary or as BASIC text; takes the BASIC
// program a snapshot holds out as text.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/BasicProgram.h"
#include "media/FileIo.h"
#include "media/IoError.h"
#include "media/Snapshot.h"
#include "media/Tape.h"
#include "media/TapeRecording.h"
#include "media/Version.h"

namespace lurak::tap {
namespace {

constexpr const char* Usage =
    "usage:\n"
    "  lurak-tap --help | --version\n"
    "  lurak-tap create OUT.tap [--name NAME] [--load ADDR] [--start ADDR] [--basic] FILE ...\n"
    "      each FILE becomes one recording; the options before a FILE are for that file:\n"
    "      NAME (at most 10 characters) defaults to the file's name without its extension,\n"
    "      ADDR (hexadecimal) to 1000, the start address to the load address;\n"
    "      --basic: FILE is a BASIC program as text, recorded tokenised for LOAD\n"
    "  lurak-tap basic PROG.bas OUT.tap [--name NAME]\n"
    "      a tape of one BASIC recording made from the program text PROG.bas\n"
    "  lurak-tap list TAPE | SNAPSHOT.dmp\n"
    "      the directory, one line per recording, as the tape dialog shows it;\n"
    "      BASIC recordings are marked BASIC; for a snapshot (.dmp), the BASIC\n"
    "      program it holds\n"
    "  lurak-tap extract TAPE NAME OUT\n"
    "      the data of the recording NAME (or #N, the N-th listed line), checked;\n"
    "      a BASIC recording is written as program text\n"
    "  lurak-tap extract SNAPSHOT OUT\n"
    "      the BASIC program the snapshot holds, checked, as program text (or\n"
    "      for OUT.tap as a tape of one BASIC recording)\n";

// Kept apart from TapeError so that main can answer a wrong command line with the usage text and
// its own exit status.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole file, or its first limit + 1 bytes when it is longer, so that
// the caller sees that it is too long.
std::vector<uint8_t> ReadFile(const std::string& path, size_t limit) {
  try {
    return ReadFileHead(path, limit);
  } catch (const IoError& e) {
    IoError named = e;
    named.path = path;
    throw TapeError(IoErrorMessage(named));
  }
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  try {
    ReplaceFile(path, bytes.data(), bytes.size());
  } catch (const IoError& e) {
    // "Cannot create file <target>" names the file itself.
    IoError named = e;
    if (!dynamic_cast<const FileCreateError*>(&e) || !e.path.empty()) named.path = path;
    throw TapeError(IoErrorMessage(named));
  }
}

// An output written over one of its own inputs would destroy it: refused,
// naming both, before anything is read or written.
void RefuseOutputOverInputs(const std::string& out, const std::vector<std::string>& inputs) {
  for (const std::string& in : inputs)
    if (SameFile(out, in))
      throw TapeError(out + ": the output is the same file as the input " + in + "; nothing written");
}

uint16_t ParseAddress(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X"))
    text.remove_prefix(2);
  else if (text.starts_with("$"))
    text.remove_prefix(1);
  if (text.empty() || text.size() > 4) throw UsageError("bad address: " + std::string(text));
  unsigned v = 0;
  for (char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      throw UsageError("bad address: " + std::string(text));
    v = v * 16 + d;
  }
  return static_cast<uint16_t>(v);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // Cuts at the last dot only, so dir/game.v2.bin becomes game.v2. A dot in first place is no
  // extension: .bas keeps its name.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// A BASIC text file as a recording.
Recording BasicFile(const std::string& path, const std::string& name) {
  StoredName(name);  // a bad name is refused before the file is read
  const std::vector<uint8_t> text = ReadFile(path, TapeImageSize);
  if (text.size() > TapeImageSize) throw TapeError(path + ": too large for a BASIC program");
  return BasicRecording(
      name, ParseBasicText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), path));
}

int Create(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("create needs the name of the tape file");
  const std::string out = args[0];
  std::vector<Recording> recordings;
  // The options for the next file; -1 is not given.
  std::optional<std::string> name;
  int32_t load = -1, start = -1;
  bool basic = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--name") {
      name = value();
    } else if (a == "--load") {
      load = ParseAddress(value());
    } else if (a == "--start") {
      start = ParseAddress(value());
    } else if (a == "--basic") {
      basic = true;
    } else if (a.starts_with("--")) {
      throw UsageError("unknown option " + a);
    } else if (basic) {
      RefuseOutputOverInputs(out, {a});
      if (load >= 0 || start >= 0) throw UsageError(a + ": a BASIC program takes no --load or --start");
      recordings.push_back(BasicFile(a, name.value_or(BaseName(a))));
      name.reset();
      basic = false;
    } else {
      RefuseOutputOverInputs(out, {a});
      Recording r;
      r.name = name.value_or(BaseName(a));
      StoredName(r.name);  // a bad name is refused before the file is read
      r.load = load >= 0 ? static_cast<uint16_t>(load) : uint16_t{0x1000};
      r.start = start >= 0 ? static_cast<uint16_t>(start) : r.load;
      if (IsBasic(r))
        throw UsageError(a + ": the load address 0000 marks BASIC recordings; use --basic with program text");
      r.data = ReadFile(a, 0xFFFF);
      if (r.data.size() > 0xFFFF) throw TapeError(a + ": too large for a recording (at most 65535 bytes)");
      recordings.push_back(std::move(r));
      name.reset();
      load = start = -1;
    }
  }
  if (recordings.empty()) throw UsageError("create needs at least one binary file");
  if (name || load >= 0 || start >= 0 || basic) throw UsageError("options after the last file belong to no file");
  WriteFile(out, BuildTape(recordings));
  return 0;
}

int Basic(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::optional<std::string> name;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--name") {
      if (i + 1 >= args.size()) throw UsageError("--name needs a value");
      name = args[++i];
    } else if (args[i].starts_with("--")) {
      throw UsageError("unknown option " + args[i]);
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) throw UsageError("basic needs a program text file and the name of the tape file");
  RefuseOutputOverInputs(files[1], {files[0]});
  const Recording r = BasicFile(files[0], name.value_or(BaseName(files[0])));
  WriteFile(files[1], BuildTape({r}));
  return 0;
}

// Cuts an overlong file where the other callers of ReadFile refuse it.
std::vector<uint8_t> ReadTape(const std::string& path) {
  std::vector<uint8_t> tape = ReadFile(path, TapeImageSize);
  // The player reads no further than its image.
  if (tape.size() > TapeImageSize) tape.resize(TapeImageSize);
  return tape;
}

// A snapshot is known by its extension, .dmp in any case, as the desktop
// program knows it.
bool IsSnapshotName(const std::string& path) {
  if (path.size() <= 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".dmp";
}

// The memory of a snapshot file, read by the program's own snapshot reader.
std::vector<uint8_t> SnapshotMemory(const std::string& path) {
  std::vector<uint8_t> memory(0x10000, 0xFF);
  CpuState cpu;
  try {
    LoadSnapshot(cpu, std::span<uint8_t, 0x10000>(memory.data(), memory.size()), path);
  } catch (const IoError& e) {
    IoError named = e;
    named.path = path;
    throw TapeError(IoErrorMessage(named));
  }
  return memory;
}

std::string ProgramSize(const std::vector<BasicLine>& program) {
  return std::to_string(program.size()) + " lines, " + std::to_string(EncodeBasicProgram(program).size()) + " bytes";
}

// What a program written as text would not keep, on standard error.
void WarnOfText(const std::string& out, const std::vector<BasicLine>& program) {
  const std::string warning = ReadBackWarning(program);
  if (!warning.empty()) std::fprintf(stderr, "lurak-tap: %s: %s\n", Printable(out).c_str(), warning.c_str());
}

int ListSnapshot(const std::string& path) {
  const std::vector<uint8_t> memory = SnapshotMemory(path);
  try {
    const std::vector<BasicLine> program = ProgramInMemory(memory);
    if (program.empty())
      std::printf("snapshot: an empty BASIC program\n");
    else
      std::printf("snapshot: BASIC program, %s\n", ProgramSize(program).c_str());
  } catch (const TapeError& e) {
    std::printf("snapshot: %s\n", e.what());
  }
  return 0;
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError("list needs one tape file or snapshot");
  if (IsSnapshotName(args[0])) return ListSnapshot(args[0]);
  const std::vector<uint8_t> tape = ReadTape(args[0]);
  const std::array<uint8_t, TapeDirectorySize> dir = Directory(tape);
  for (const TapeListLine& line : BuildTapeList(dir)) {
    bool basic = false;
    if (line.text.size() > 11 && line.text[11] == 'B') {
      try {
        basic = IsBasic(DecodeRecording(tape, static_cast<size_t>(TapeEntryOffset(dir, line.entry))));
      } catch (const TapeError&) {
        // a damaged recording is listed as the dialog lists it
      }
    }
    // The dialog's line byte for byte, with what a terminal would act on
    // shown escaped.
    std::printf("%s%s\n", Printable(line.text).c_str(), basic ? "  BASIC" : "");
  }
  return 0;
}

int ExtractFromSnapshot(const std::string& snapshot, const std::string& out) {
  RefuseOutputOverInputs(out, {snapshot});
  std::vector<BasicLine> program;
  try {
    program = ProgramInMemory(SnapshotMemory(snapshot));
  } catch (const TapeError& e) {
    const std::string text = e.what();
    throw TapeError(text.starts_with(snapshot) ? text : snapshot + ": " + text);
  }
  if (program.empty()) throw TapeError(snapshot + ": the snapshot's BASIC program is empty; nothing written");
  WriteFile(out, BasicFileBytes(program, BasicFileKindOf(out), RecordingNameFor(out)));
  std::printf("BASIC program, %s\n", ProgramSize(program).c_str());
  if (BasicFileKindOf(out) == BasicFileKind::Text) WarnOfText(out, program);
  return 0;
}

int Extract(const std::vector<std::string>& args) {
  if (args.size() == 2) return ExtractFromSnapshot(args[0], args[1]);
  if (args.size() != 3)
    throw UsageError("extract needs a tape file, a name and an output file, or a snapshot and an output file");
  RefuseOutputOverInputs(args[2], {args[0]});
  const std::string& want = args[1];
  const std::vector<uint8_t> tape = ReadTape(args[0]);
  const std::array<uint8_t, TapeDirectorySize> dir = Directory(tape);
  const std::vector<TapeListLine> lines = BuildTapeList(dir);
  std::optional<TapeListLine> chosen;
  if (want.size() > 1 && want[0] == '#') {
    size_t n = 0;
    for (char c : want.substr(1)) {
      if (c < '0' || c > '9' || n > 100) throw UsageError("bad line number: " + want);
      n = n * 10 + static_cast<size_t>(c - '0');
    }
    if (n < 1 || n > lines.size())
      throw TapeError(args[0] + ": there is no line " + want.substr(1) + " (" + std::to_string(lines.size()) +
                      " listed)");
    chosen = lines[n - 1];
  } else {
    for (const TapeListLine& line : lines) {
      std::string name = line.text.substr(0, NameSize);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      if (line.text[11] == 'B' && name == want) {
        chosen = line;
        break;
      }
    }
    if (!chosen) throw TapeError(args[0] + ": no recording named " + want);
  }
  if (chosen->text[11] != 'B') throw TapeError(args[0] + ": the entry is not a recording of kind B");
  const Recording r = DecodeRecording(tape, static_cast<size_t>(TapeEntryOffset(dir, chosen->entry)));
  std::string listed = chosen->text.substr(0, NameSize);
  while (!listed.empty() && listed.back() == ' ') listed.pop_back();
  if (listed != r.name) throw TapeError("damaged tape: the directory names " + listed + ", the recording " + r.name);
  if (IsBasic(r)) {
    const std::vector<BasicLine> program = DecodeBasicProgram(r.data);
    const std::string text = ListBasicProgram(program);
    WriteFile(args[2], std::vector<uint8_t>(text.begin(), text.end()));
    std::printf("%s: BASIC program, %zu lines, %zu bytes\n", Printable(r.name).c_str(), program.size(), r.data.size());
    WarnOfText(args[2], program);
    return 0;
  }
  WriteFile(args[2], r.data);
  std::printf("%s: %zu bytes, load %04X, start %04X\n", Printable(r.name).c_str(), r.data.size(), r.load, r.start);
  return 0;
}

int Main(int argc, char** argv) {
  if (argc >= 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (argc >= 2 && std::string_view(argv[1]) == "--version") {
    std::printf("lurak-tap (Lurak emulator) %s\n", ProgramVersion);
    return 0;
  }
  if (argc < 2) throw UsageError("say what to do: create, basic, list or extract");
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "create") return Create(args);
  if (command == "basic") return Basic(args);
  if (command == "list") return List(args);
  if (command == "extract") return Extract(args);
  throw UsageError("unknown command " + command);
}

}  // namespace
}  // namespace lurak::tap

int main(int argc, char** argv) {
  using namespace lurak::tap;
  lurak::IgnoreFileSizeSignal();
  // Messages echo names from the command line and the tape: escaped.
  try {
    // UsageError is caught first, since the handler for std::exception would take it as well. The
    // exit status is 0 for success, 2 for a wrong command line and 1 for other failures.
    return Main(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "lurak-tap: %s\n%s", lurak::Printable(e.what()).c_str(), Usage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lurak-tap: %s\n", lurak::Printable(e.what()).c_str());
    return 1;
  }
}
