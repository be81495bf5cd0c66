// SPDX-License-Identifier: MIT
#include "tests/cpu/CpuTestBus.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace lurak::test {

// The one instance behind RecordingBus, whose static hooks have no object to keep state in.
// Memory, log and scripted requests carry over from test to test until Reset.
TestBusState Rec;

// A slice entry loses its request here, and ParseAccesses gives it 0, so a recorded log with other
// requests equals a parsed one only as text.
std::string ToString(const std::vector<Access>& log) {
  std::string out;
  char buf[16];
  for (const Access& a : log) {
    if (!out.empty()) out += ' ';
    if (a.Hook == 'S')
      std::snprintf(buf, sizeof buf, "S");
    else
      std::snprintf(buf, sizeof buf, "%c%04X:%02X", a.Hook, a.Address, a.Value);
    out += buf;
  }
  return out;
}

std::vector<Access> ParseAccesses(const std::string& text) {
  std::vector<Access> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word == "S") {
      out.push_back({'S', 0, 0});
      continue;
    }
    unsigned address = 0, value = 0;
    char hook = 0;
    // The widths end the address after four digits and the value after two: "F1000:A9" gives 'F',
    // 0x1000 and 0xA9.
    if (std::sscanf(word.c_str(), "%c%4x:%2x", &hook, &address, &value) != 3)
      throw std::invalid_argument("bad access: " + word);
    out.push_back({hook, static_cast<uint16_t>(address), static_cast<uint8_t>(value)});
  }
  return out;
}

CpuState StartState() {
  CpuState s{};
  s.PC = 0x1000;
  s.S = 0xFF;
  s.P = Flag5;
  s.Period = 20000;
  s.Budget = 1000;
  return s;
}

namespace {

// One token taken apart: "1000=A9,42" has the key "1000" and the values 0xA9 and 0x42.
struct Item {
  std::string Key;
  std::vector<unsigned> Values;
};

std::vector<Item> ParseState(const std::string& text) {
  std::vector<Item> items;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("bad state item: " + word);
    Item item{word.substr(0, eq), {}};
    std::istringstream values(word.substr(eq + 1));
    std::string v;
    const int base = item.Key == "B" ? 10 : 16;
    while (std::getline(values, v, ',')) item.Values.push_back(static_cast<unsigned>(std::stol(v, nullptr, base)));
    // "A=" yields no values at all. Refusing it here lets the callers take Values[0] unchecked.
    if (item.Values.empty()) throw std::invalid_argument("bad state item: " + word);
    items.push_back(item);
  }
  return items;
}

// Only the length counts: register names have one or two characters, so they cannot pass for an
// address.
bool IsAddress(const std::string& key) { return key.size() == 4 && key != "B"; }

}  // namespace

void ApplyState(const std::string& text, CpuState& s, std::array<uint8_t, 0x10000>& memory) {
  for (const Item& item : ParseState(text)) {
    const unsigned v = item.Values[0];
    if (item.Key == "A")
      s.A = static_cast<uint8_t>(v);
    else if (item.Key == "X")
      s.X = static_cast<uint8_t>(v);
    else if (item.Key == "Y")
      s.Y = static_cast<uint8_t>(v);
    else if (item.Key == "S")
      s.S = static_cast<uint8_t>(v);
    else if (item.Key == "P")
      s.P = static_cast<uint8_t>(v);
    else if (item.Key == "PC")
      s.PC = static_cast<uint16_t>(v);
    else if (item.Key == "B")
      s.Budget = static_cast<int32_t>(v);
    else if (IsAddress(item.Key)) {
      unsigned a = static_cast<unsigned>(std::stoul(item.Key, nullptr, 16));
      for (unsigned b : item.Values) memory[a++ & 0xFFFF] = static_cast<uint8_t>(b);
    } else {
      throw std::invalid_argument("bad state key: " + item.Key);
    }
  }
}

std::string CheckState(const std::string& text, const CpuState& s, const std::array<uint8_t, 0x10000>& memory) {
  std::string out;
  auto check = [&out](const std::string& what, long expected, long actual) {
    if (expected == actual) return;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s: expected %lX, got %lX; ", what.c_str(), expected, actual);
    out += buf;
  };
  for (const Item& item : ParseState(text)) {
    const long v = item.Values[0];
    if (item.Key == "A")
      check("A", v, s.A);
    else if (item.Key == "X")
      check("X", v, s.X);
    else if (item.Key == "Y")
      check("Y", v, s.Y);
    else if (item.Key == "S")
      check("S", v, s.S);
    else if (item.Key == "P")
      check("P", v, s.P);
    else if (item.Key == "PC")
      check("PC", v, s.PC);
    else if (item.Key == "B")
      check("Budget", v, s.Budget);
    else if (IsAddress(item.Key)) {
      unsigned a = static_cast<unsigned>(std::stoul(item.Key, nullptr, 16));
      for (unsigned b : item.Values) {
        char name[16];
        std::snprintf(name, sizeof name, "memory %04X", a & 0xFFFF);
        check(name, b, memory[a & 0xFFFF]);
        ++a;
      }
    } else {
      throw std::invalid_argument("bad state key: " + item.Key);
    }
  }
  return out;
}

}  // namespace lurak::test
