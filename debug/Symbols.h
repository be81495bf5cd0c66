// SPDX-License-Identifier: MIT
// Names for addresses: the labels of an ld65 label file ("al 00C000 .name"
// lines, as ld65 -Ln writes them) or of a plain list ("C000 name" lines).
// The disassembly shows them, and every place that takes an address takes
// a name as well.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lurak {

// A label file that is not one: the line and what is wrong with it.
struct SymbolFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Symbols {
 public:
  // Adds the labels of a label file's text. Empty lines and lines starting
  // with ';' or '#' are skipped; anything else that is not a label is a
  // SymbolFileError naming its line. Where one address has several names
  // the first one is shown; every name is accepted.
  void Parse(std::string_view text);
  // Reads and adds a label file (at most 16 MB). Throws IoError or
  // SymbolFileError.
  void Load(const std::string& path);
  void Clear();

  bool Empty() const { return names_.empty(); }
  size_t Size() const { return names_.size(); }
  // The name shown for an address, or nullptr.
  const std::string* NameOf(uint16_t address) const;
  // The address of a name (a leading '.' is optional).
  std::optional<uint16_t> Find(std::string_view name) const;
  // A typed address: hexadecimal (with an optional '$' or "0x") or a name.
  std::optional<uint16_t> ParseAddress(std::string_view text) const;

 private:
  std::map<uint16_t, std::string> shown_;
  std::unordered_map<std::string, uint16_t> names_;
};

// Hexadecimal 0..FFFF, with an optional '$' or "0x"; nothing else.
std::optional<uint16_t> ParseHexAddress(std::string_view text);

}  // namespace lurak
