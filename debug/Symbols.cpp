// SPDX-License-Identifier: MIT
#include "debug/Symbols.h"

#include <vector>

#include "media/FileIo.h"

namespace lurak {

namespace {

constexpr size_t MaxLabelFile = 16u << 20;

// Removing '\r' at the end lets files with CRLF line ends parse like the others.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Takes the word off the front of s and leaves s at the separator behind it. At the end of the
// text the word is empty, which ParseHex and ValidName both reject, so a missing field needs no
// test of its own.
std::string_view NextWord(std::string_view& s) {
  s = Trim(s);
  size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
  std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
         c == '.' || c == ':';
}

// A name as kept, after the one leading '.' a label file may write: never
// another '.' first, so that a typed name means one label with or without
// its '.'.
bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  for (char c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

// The digit limit keeps v from overflowing: callers allow at most six digits, or 24 bits. "C000"
// builds up as 12, 192, 3072, 49152.
std::optional<uint32_t> ParseHex(std::string_view text, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    uint32_t d;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<uint32_t>(c - 'A' + 10);
    else
      return std::nullopt;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

std::optional<uint16_t> ParseHexAddress(std::string_view text) {
  text = Trim(text);
  if (text.starts_with("0x") || text.starts_with("0X"))
    text.remove_prefix(2);
  else if (text.starts_with("$"))
    text.remove_prefix(1);
  std::optional<uint32_t> v = ParseHex(text, 4);
  if (!v) return std::nullopt;
  return static_cast<uint16_t>(*v);
}

void Symbols::Parse(std::string_view text) {
  unsigned lineNo = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The npos case needs its own branch: npos + 1 is 0, so substr would return the whole text
    // again and the loop would not end on a last line without a newline.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++lineNo;
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    std::string_view rest = line;
    std::string_view first = NextWord(rest);
    std::optional<uint32_t> value;
    if (first == "al") {
      // ld65: "al 00C000 .name"; the address has six digits.
      value = ParseHex(NextWord(rest), 6);
    } else {
      std::string_view addr = first;
      if (addr.starts_with("$")) addr.remove_prefix(1);
      if (addr.starts_with("0x") || addr.starts_with("0X")) addr.remove_prefix(2);
      value = ParseHex(addr, 4);
    }
    std::string_view name = NextWord(rest);
    if (name.starts_with(".")) name.remove_prefix(1);
    // Six digits can exceed the address space, hence the range test: 00C000 passes, 01C000 does
    // not. Anything left after the name also makes the line an error.
    if (!value || *value > 0xFFFF || !ValidName(name) || !Trim(rest).empty())
      throw SymbolFileError("line " + std::to_string(lineNo) + ": not a label (ADDR NAME or al ADDR .NAME)");
    const uint16_t a = static_cast<uint16_t>(*value);
    // emplace does not overwrite an entry that is already there, so a repeated label leaves the
    // earlier one in place.
    names_.emplace(std::string(name), a);
    shown_.emplace(a, std::string(name));
  }
}

void Symbols::Load(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileHead(path, MaxLabelFile);
  if (bytes.size() > MaxLabelFile) throw SymbolFileError("a label file of more than 16 MB");
  // Parse throws at the first bad line with the labels before it already stored; the temporary
  // takes those, and this object stays as it was.
  Symbols read;
  read.Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  for (auto& [name, a] : read.names_) names_.emplace(name, a);
  for (auto& [a, name] : read.shown_) shown_.emplace(a, name);
}

void Symbols::Clear() {
  shown_.clear();
  names_.clear();
}

const std::string* Symbols::NameOf(uint16_t address) const {
  auto it = shown_.find(address);
  return it == shown_.end() ? nullptr : &it->second;
}

std::optional<uint16_t> Symbols::Find(std::string_view name) const {
  // Parse drops one leading dot as well, so "loop" and ".loop" find the same label.
  if (name.starts_with(".")) name.remove_prefix(1);
  auto it = names_.find(std::string(name));
  if (it == names_.end()) return std::nullopt;
  return it->second;
}

std::optional<uint16_t> Symbols::ParseAddress(std::string_view text) const {
  text = Trim(text);
  // A name wins over hexadecimal digits it happens to spell ("add", "beef").
  if (std::optional<uint16_t> a = Find(text)) return a;
  // No label read from a file can contain "$", so "$BEEF" gets here even when a label BEEF exists.
  return ParseHexAddress(text);
}

}  // namespace lurak
