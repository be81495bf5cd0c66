// SPDX-License-Identifier: MIT
#include "machine/Typing.h"

#include <initializer_list>

#include "machine/Keyboard.h"
#include "machine/Machine.h"
#include "machine/VirtualKeys.h"

namespace lurak {

namespace {

// The punctuation keys of a US keyboard: the character without and with
// Shift, and the key (VK_OEM codes).
struct Punctuation {
  char plain, shifted;
  uint8_t key;
};
constexpr Punctuation PunctuationKeys[] = {
    {';', ':', VkOem1},      {'=', '+', VkOemPlus}, {',', '<', VkOemComma}, {'-', '_', VkOemMinus},
    {'.', '>', VkOemPeriod}, {'/', '?', VkOem2},    {'`', '~', VkOem3},     {'[', '{', VkOem4},
    {'\\', '|', VkOem5},     {']', '}', VkOem6},    {'\'', '"', VkOem7},
};
// Shift with the digits 0 to 9.
constexpr char ShiftedDigits[] = ")!@#$%^&*(";

// The next code point of UTF-8 text; a malformed sequence is one U+FFFD per
// byte that cannot start or continue one.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(s[at]); };
  const unsigned char b = byte(i++);
  if (b < 0x80) return b;
  int extra = 0;
  char32_t c = 0;
  if ((b & 0xE0) == 0xC0) {
    extra = 1, c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2, c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3, c = b & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (byte(i++) & 0x3F);
  }
  return c;
}

}  // namespace

std::optional<TypedKey> KeyForChar(char32_t c) {
  if (c >= 'a' && c <= 'z') return TypedKey{static_cast<uint8_t>(c - 'a' + 'A'), false};
  if (c >= 'A' && c <= 'Z') return TypedKey{static_cast<uint8_t>(c), true};
  if (c >= '0' && c <= '9') return TypedKey{static_cast<uint8_t>(c), false};
  switch (c) {
    case '\n':
    case '\r': return TypedKey{VkReturn, false};
    case '\b': return TypedKey{VkBack, false};
    case ' ': return TypedKey{VkSpace, false};
    default: break;
  }
  for (int d = 0; d < 10; ++d)
    if (c == static_cast<char32_t>(ShiftedDigits[d])) return TypedKey{static_cast<uint8_t>('0' + d), true};
  for (const Punctuation& p : PunctuationKeys) {
    if (c == static_cast<char32_t>(p.plain)) return TypedKey{p.key, false};
    if (c == static_cast<char32_t>(p.shifted)) return TypedKey{p.key, true};
  }
  return std::nullopt;
}

std::u32string TypingQueue::Add(std::string_view utf8) {
  std::u32string skipped;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, i);
    const bool lineFeedAfterCr = c == '\n' && pendingCr_;
    pendingCr_ = c == '\r';
    if (lineFeedAfterCr) continue;
    if (const std::optional<TypedKey> k = KeyForChar(c))
      keys_.push_back(*k);
    else
      skipped.push_back(c);
  }
  return skipped;
}

void TypingQueue::Cancel(Machine& m) {
  if (held_) SetKeys(m, keys_[next_], false);
  held_ = false;
  keys_.clear();
  next_ = 0;
  pendingCr_ = false;
}

TypingQueue::Addresses TypingQueue::AddressesOf(const TypedKey& k) const {
  Addresses a;
  a.index[a.count++] = KeyMatrixIndex(k.key);
  if (k.shift) a.index[a.count++] = KeyMatrixIndex(VkShift);
  return a;
}

void TypingQueue::SetKeys(Machine& m, const TypedKey& k, bool down) {
  if (down) {
    if (k.shift) PressKey(m, VkShift, true);
    PressKey(m, k.key, true);
  } else {
    PressKey(m, k.key, false);
    if (k.shift) PressKey(m, VkShift, false);
  }
  settled_ = false;
  target_ = k;
  targetDown_ = down;
  Settled(m);
}

bool TypingQueue::Settled(const Machine& m) {
  if (settled_) return true;
  const uint8_t want = targetDown_ ? 1 : 0;
  if (m.KeyState[target_.key] != want || (target_.shift && m.KeyState[VkShift] != want)) return false;
  // In effect from the slice that starts after this slice end.
  settled_ = true;
  from_ = m.SliceNumber + 1;
  return true;
}

void TypingQueue::SliceEnd(Machine& m) {
  const uint64_t slice = m.SliceNumber;
  // A key the user changed in this slice makes a typed change wait for the
  // next slice end (machine/Keyboard.h); the counting starts once it holds.
  if (!Settled(m)) return;
  if (held_) {
    if (slice < from_) return;
    const Addresses a = AddressesOf(keys_[next_]);
    bool done = true;
    for (int i = 0; i < a.count; ++i) {
      if (m.KeyReadSlice[a.index[i]] == slice) ++reads_[i];
      done = done && reads_[i] >= 2;
    }
    if (!done) return;
    up_ = a;
    upKey_ = keys_[next_];
    upReads_[0] = upReads_[1] = 0;
    held_ = false;
    SetKeys(m, keys_[next_], false);
    if (++next_ == keys_.size()) {
      keys_.clear();
      next_ = 0;
    }
    return;
  }
  if (slice >= from_)
    for (int i = 0; i < up_.count; ++i)
      if (m.KeyReadSlice[up_.index[i]] == slice) ++upReads_[i];
  if (Empty()) return;
  // The keys last released and the next ones must all have been read up.
  const Addresses next = AddressesOf(keys_[next_]);
  for (const Addresses* a : std::initializer_list<const Addresses*>{&up_, &next})
    for (int i = 0; i < a->count; ++i)
      if (m.KeyReadSlice[a->index[i]] < from_) return;
  // The same key again must have been seen up in two slices: a program that
  // believes a matrix only once it read it twice in a row, and read it only
  // once while the key was up, would take the second press for the first
  // still held.
  const TypedKey& k = keys_[next_];
  if (k.key == upKey_.key && upReads_[0] < 2) return;
  // Shift released before a key without it must have been seen up in two
  // slices too: a program that takes Shift from its last matrix that held
  // still (the free ROM does, so that Shift let go a moment before the key
  // still counts) would otherwise shift the next key ("A2" typed as "A@").
  if (upKey_.shift && !k.shift && upReads_[1] < 2) return;
  reads_[0] = reads_[1] = 0;
  held_ = true;
  SetKeys(m, k, true);
}

}  // namespace lurak
