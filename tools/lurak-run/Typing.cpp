// SPDX-License-Identifier: MIT
#include "Typing.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "machine/Typing.h"
#include "machine/VirtualKeys.h"

namespace lurak::run {

std::string TypedText(const std::string& option) {
  std::string text;
  for (size_t i = 0; i < option.size(); ++i) {
    char c = option[i];
    // A backslash at the very end stays as it is; an unlisted escape gives its second character,
    // so \q becomes q.
    if (c == '\\' && i + 1 < option.size()) {
      const char next = option[++i];
      c = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 'b' ? '\b' : next;
    }
    text += c;
  }
  return text;
}

std::string SkippedWarning(char32_t c) {
  char shown[32];
  if (c >= 0x20 && c < 0x7F)
    std::snprintf(shown, sizeof shown, "'%c'", static_cast<char>(c));
  else
    std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(c));
  return std::string("no key types the character ") + shown + ", skipped";
}

std::vector<KeyEvent> KeySchedule(const Options& o, std::u32string& skipped) {
  std::vector<KeyEvent> events;
  auto hold = [&](int key, uint64_t from, uint64_t slices) {
    events.push_back({from, key, true});
    events.push_back({from + slices, key, false});
  };
  if (o.typeText && o.keySlices) {
    const uint64_t slices = *o.keySlices;
    uint64_t slice = o.typeAt;
    // The queue decodes the text as the queue would and hands the keys back.
    TypingQueue parsed;
    skipped += parsed.Add(TypedText(*o.typeText));
    for (const TypedKey& k : parsed.Pending()) {
      if (k.shift) hold(VkShift, slice, slices);
      hold(k.key, slice, slices);
      // The gap equals the hold, so a doubled letter is two presses: from slice 100 with 3 slices,
      // down at 100, up at 103, down again at 106.
      slice += 2 * slices;
    }
  }
  for (const KeyHold& k : o.keys) hold(k.key, k.slice, k.slices);
  // Stability matters: Shift and its key go down in the same slice, and Shift, added first, must
  // stay first.
  std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) {
    return a.slice != b.slice ? a.slice < b.slice : (!a.down && b.down);
  });
  return events;
}

}  // namespace lurak::run
