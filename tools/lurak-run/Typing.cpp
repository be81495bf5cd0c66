#include "Typing.h"

#include <algorithm>
#include <optional>
#include <string>

#include "machine/VirtualKeys.h"

namespace lurak::run {

namespace {

struct TypedKey {
  int key = 0;
  bool shift = false;
};

// A character as typed on a US keyboard: its key and whether Shift is held.
std::optional<TypedKey> KeyForChar(char c) {
  if (c >= 'a' && c <= 'z') return TypedKey{c - 'a' + 'A', false};
  if (c >= 'A' && c <= 'Z') return TypedKey{c, true};
  if (c >= '0' && c <= '9') return TypedKey{c, false};
  switch (c) {
    case '\n': case '\r': return TypedKey{VkReturn, false};
    case '\b': return TypedKey{VkBack, false};
    case ' ': return TypedKey{VkSpace, false};
    case ')': return TypedKey{'0', true};
    case '!': return TypedKey{'1', true};
    case '@': return TypedKey{'2', true};
    case '#': return TypedKey{'3', true};
    case '$': return TypedKey{'4', true};
    case '%': return TypedKey{'5', true};
    case '^': return TypedKey{'6', true};
    case '&': return TypedKey{'7', true};
    case '*': return TypedKey{'8', true};
    case '(': return TypedKey{'9', true};
    case ';': return TypedKey{VkOem1, false};
    case ':': return TypedKey{VkOem1, true};
    case '=': return TypedKey{VkOemPlus, false};
    case '+': return TypedKey{VkOemPlus, true};
    case ',': return TypedKey{VkOemComma, false};
    case '<': return TypedKey{VkOemComma, true};
    case '-': return TypedKey{VkOemMinus, false};
    case '_': return TypedKey{VkOemMinus, true};
    case '.': return TypedKey{VkOemPeriod, false};
    case '>': return TypedKey{VkOemPeriod, true};
    case '/': return TypedKey{VkOem2, false};
    case '?': return TypedKey{VkOem2, true};
    case '`': return TypedKey{VkOem3, false};
    case '~': return TypedKey{VkOem3, true};
    case '[': return TypedKey{VkOem4, false};
    case '{': return TypedKey{VkOem4, true};
    case '\\': return TypedKey{VkOem5, false};
    case '|': return TypedKey{VkOem5, true};
    case ']': return TypedKey{VkOem6, false};
    case '}': return TypedKey{VkOem6, true};
    case '\'': return TypedKey{VkOem7, false};
    case '"': return TypedKey{VkOem7, true};
    default: return std::nullopt;
  }
}

}  // namespace

std::vector<KeyEvent> KeySchedule(const Options& o) {
  std::vector<KeyEvent> events;
  auto hold = [&](int key, uint64_t from, uint64_t slices) {
    events.push_back({from, key, true});
    events.push_back({from + slices, key, false});
  };
  if (o.typeText) {
    uint64_t slice = o.typeAt;
    const std::string& t = *o.typeText;
    for (size_t i = 0; i < t.size(); ++i) {
      char c = t[i];
      if (c == '\\' && i + 1 < t.size()) {
        const char next = t[++i];
        c = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 'b' ? '\b' : next;
      }
      const std::optional<TypedKey> k = KeyForChar(c);
      if (!k) throw InputError(std::string("no key types the character '") + c + "'");
      if (k->shift) hold(VkShift, slice, o.keySlices);
      hold(k->key, slice, o.keySlices);
      slice += 2 * o.keySlices;
    }
  }
  for (const KeyHold& k : o.keys) hold(k.key, k.slice, k.slices);
  // Within a slice releases come first, so a key released and pressed again
  // at the same slice ends up held.
  std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) {
    return a.slice != b.slice ? a.slice < b.slice : (!a.down && b.down);
  });
  return events;
}

}  // namespace lurak::run
