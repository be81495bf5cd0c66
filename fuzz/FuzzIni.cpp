// SPDX-License-Identifier: MIT
// The INI facility on any text: a write must change at most one line of
// the file (or add lines), the written value must read back, other keys
// must read as before, and integers must parse consistently. The file
// functions must agree with the text functions.
#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "media/Ini.h"
#include "media/IoError.h"

using namespace lurak;
using namespace lurak::fuzz;

namespace {

// A section or key name a program would use: letters and digits, taken
// from the input so that names of the text can be hit.
std::string Name(FuzzInput& in) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  size_t len = 1 + in.Byte() % 8;
  std::string s;
  for (size_t i = 0; i < len; ++i) s += alphabet[in.Byte() % (sizeof alphabet - 1)];
  return s;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trimmed(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

bool SameNameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The old text's bytes that the edit removed lie within one line: every
// other line is still there byte for byte.
void CheckOneLineEdit(const std::string& before, const std::string& after) {
  size_t p = 0;
  while (p < before.size() && p < after.size() && before[p] == after[p]) ++p;
  size_t s = 0;
  while (s < before.size() - p && s < after.size() - p && before[before.size() - 1 - s] == after[after.size() - 1 - s])
    ++s;
  std::string_view removed(before.data() + p, before.size() - p - s);
  FUZZ_CHECK(removed.find('\n') == std::string_view::npos,
             "a write removed a line end: " + Hex(removed.data(), std::min<size_t>(removed.size(), 64)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const std::string section = Name(in);
  const std::string key = Name(in);
  const std::string otherSection = in.Bool() ? section : Name(in);
  const std::string otherKey = Name(in);
  std::string value(in.Text(in.Byte() % 24));
  value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }), value.end());
  const bool viaFile = in.Byte() < 32;
  const int32_t number = in.I32();
  const std::string text(in.Rest());

  // Reading: a missing key gives the default, whatever it is.
  const std::string got = IniGetString(text, section, key, "\x01missing");
  const std::string other = IniGetString(text, otherSection, otherKey, "\x01missing");
  if (got != "\x01missing") {
    FUZZ_CHECK(got.find('\n') == std::string::npos, "a value spans lines");
    FUZZ_CHECK(Trimmed(got) == got, "a value keeps its blanks");
  }

  // Writing.
  const std::string after = IniPutString(text, section, key, value);
  CheckOneLineEdit(text, after);
  FUZZ_CHECK(IniGetString(after, section, key, "\x01missing") == Trimmed(value),
             "the written value does not read back: [" + section + "] " + key);
  if (!(SameNameNoCase(section, otherSection) && SameNameNoCase(key, otherKey)))
    FUZZ_CHECK(IniGetString(after, otherSection, otherKey, "\x01missing") == other,
               "writing [" + section + "] " + key + " changed [" + otherSection + "] " + otherKey);
  // Writing the same value again changes nothing more.
  FUZZ_CHECK(IniPutString(after, section, key, value) == after, "a repeated write changed the text");

  // Integers: whatever parses, parses the same with any default and comes
  // back from its decimal form.
  const int32_t a = IniParseInteger(got, 7), b = IniParseInteger(got, -9);
  if (a == b)
    FUZZ_CHECK(IniParseInteger(std::to_string(a), 0) == a, "decimal round trip of " + got);
  else
    FUZZ_CHECK(a == 7 && b == -9, "the default leaked into a parsed number");
  FUZZ_CHECK(IniParseInteger(std::to_string(number), 1) == number, "decimal " + std::to_string(number));

  if (viaFile) {
    const std::string path = ScratchDir() + "f.ini";
    WriteFile(path, text.data(), text.size());
    FUZZ_CHECK(IniReadString(path, section, key, "\x01missing") == got, "file and text reads differ");
    try {
      IniWriteString(path, section, key, value);
    } catch (const IoError& e) {
      FUZZ_CHECK(false, std::string("write failed: ") + e.what());
    }
    std::vector<uint8_t> bytes = ReadFile(path);
    FUZZ_CHECK(std::string(bytes.begin(), bytes.end()) == after, "file and text writes differ");
  }
  return 0;
}
