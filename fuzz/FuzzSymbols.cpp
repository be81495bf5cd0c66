// SPDX-License-Identifier: MIT
// The label-file reader on any text: it takes a file or refuses it with a
// SymbolFileError that names one of its lines; it reads a file line by line
// (the two halves of a file read in turn give the same labels and the same
// refusal at the same line); every label it took is found by the name the
// file gives it, at the address of the first line that gives that name, and
// shown for that address; and reading the file from disk agrees with
// reading its text, keeping the earlier labels when it refuses.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "debug/Symbols.h"
#include "media/IoError.h"

using namespace lurak;
using namespace lurak::fuzz;

namespace {

constexpr std::string_view Refusal = ": not a label (ADDR NAME or al ADDR .NAME)";

// Parse's result: taken, or refused at a line.
struct Outcome {
  bool taken = true;
  unsigned line = 0;
};

Outcome ParseInto(Symbols& s, std::string_view text) {
  try {
    s.Parse(text);
    return {};
  } catch (const SymbolFileError& e) {
    const std::string message = e.what();
    FUZZ_CHECK(message.rfind("line ", 0) == 0 && message.ends_with(Refusal), "refusal text: " + message);
    const std::string number = message.substr(5, message.size() - 5 - Refusal.size());
    FUZZ_CHECK(!number.empty() && number.size() < 10 && number.find_first_not_of("0123456789") == std::string::npos &&
                   number[0] != '0',
               "line number: " + message);
    return {false, static_cast<unsigned>(std::stoul(number))};
  }
}

// The lines Parse reads: each ends at a '\n' or at the end of the text.
unsigned Lines(std::string_view text) {
  unsigned n = 0;
  for (char c : text) n += c == '\n';
  return n + (!text.empty() && text.back() != '\n');
}

std::string_view Blankless(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A label line's address and name as the file writes them: its first and
// last words ("al" lines: the second and third).
struct LabelLine {
  std::string_view address, name;
  bool ld65 = false;
};

std::optional<LabelLine> Label(std::string_view line) {
  line = Blankless(line);
  if (line.empty() || line.front() == ';' || line.front() == '#') return std::nullopt;
  std::vector<std::string_view> words;
  while (!line.empty()) {
    size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    words.push_back(line.substr(0, end));
    line = Blankless(line.substr(end));
  }
  if (words.size() == 3 && words[0] == "al") return LabelLine{words[1], words[2], true};
  if (words.size() == 2) return LabelLine{words[0], words[1], false};
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  Symbols whole;
  const Outcome all = ParseInto(whole, text);
  if (!all.taken)
    FUZZ_CHECK(all.line >= 1 && all.line <= Lines(text),
               "refused at line " + std::to_string(all.line) + " of " + std::to_string(Lines(text)));

  // The same text in two parts, split after a line near its middle: the
  // same labels, the same refusal at the same line. (A refused text keeps
  // the labels before its wrong line in both.)
  const size_t cut = text.find('\n', text.size() / 2);
  const std::string_view front = text.substr(0, cut == std::string_view::npos ? text.size() : cut + 1);
  const std::string_view back = text.substr(front.size());
  Symbols halves;
  Outcome parts = ParseInto(halves, front);
  if (parts.taken) {
    parts = ParseInto(halves, back);
    if (!parts.taken) parts.line += Lines(front);
  }
  FUZZ_CHECK(parts.taken == all.taken && parts.line == all.line,
             "halves refused at " + std::to_string(parts.line) + ", whole at " + std::to_string(all.line));
  FUZZ_CHECK(halves.Size() == whole.Size(), "halves hold another number of names");

  // Every label line before the refusal: found by its name, with or
  // without a '.', at its first line's address, and shown there.
  std::vector<std::string> firstNames;
  std::string_view rest = text;
  for (unsigned line = 1; !rest.empty() && (all.taken || line < all.line); ++line) {
    const size_t nl = rest.find('\n');
    const std::string_view current = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    const std::optional<LabelLine> label = Label(current);
    if (!label) {
      FUZZ_CHECK(Blankless(current).empty() || Blankless(current)[0] == ';' || Blankless(current)[0] == '#',
                 "a line that is no label was taken: " + std::string(current));
      continue;
    }
    const std::string_view name = label->name.starts_with('.') ? label->name.substr(1) : label->name;
    std::string dotted(1, '.');
    dotted.append(name);
    const std::optional<uint16_t> at = whole.Find(label->name);
    FUZZ_CHECK(at.has_value(), "a label's name is not found: " + std::string(current));
    FUZZ_CHECK(whole.Find(name) == at && whole.Find(dotted) == at,
               "a name is found at another address without or with its '.': " + std::string(current));
    FUZZ_CHECK(whole.ParseAddress(label->name) == at, "a name typed as an address: " + std::string(current));
    FUZZ_CHECK(halves.Find(label->name) == at, "halves find a name elsewhere: " + std::string(current));
    FUZZ_CHECK(whole.NameOf(*at) != nullptr, "nothing shown where a name is: " + std::string(current));
    bool first = true;
    for (const std::string& n : firstNames) first = first && n != name;
    if (first) {
      firstNames.emplace_back(name);
      std::string_view address = label->address;
      if (!label->ld65 && address.starts_with('$')) address.remove_prefix(1);
      if (!label->ld65 && (address.starts_with("0x") || address.starts_with("0X"))) address.remove_prefix(2);
      while (label->ld65 && address.size() > 4 && address.front() == '0') address.remove_prefix(1);
      FUZZ_CHECK(ParseHexAddress(std::string(address)) == at,
                 "a name is found elsewhere than at its first line's address: " + std::string(current));
    }
  }

  // From a file: the same labels, or the same refusal, and then the labels
  // read before it are kept and nothing of the file is added.
  const std::string path = ScratchDir() + "labels.lbl";
  WriteFile(path, data, size);
  Symbols loaded;
  loaded.Parse("FFFF zz_before\n");
  try {
    loaded.Load(path);
    FUZZ_CHECK(all.taken, "a file is taken whose text is refused");
    FUZZ_CHECK(loaded.Size() == whole.Size() + (whole.Find("zz_before") ? 0 : 1), "a file adds other names");
    for (const std::string& n : firstNames)
      FUZZ_CHECK(n == "zz_before" || loaded.Find(n) == whole.Find(n), "a file gives a name elsewhere: " + n);
  } catch (const SymbolFileError&) {
    FUZZ_CHECK(!all.taken, "a file is refused whose text is taken");
    FUZZ_CHECK(loaded.Size() == 1 && loaded.Find("zz_before") == 0xFFFF && loaded.NameOf(0xFFFF) &&
                   *loaded.NameOf(0xFFFF) == "zz_before",
               "a refused file changed the labels read before");
  }
  return 0;
}
