// SPDX-License-Identifier: MIT
// Typed text as key presses that wait for the program: each character is
// pressed as the keys that make it on the free ROM's US layout, held until
// the program has read each of those keys' matrix addresses in two
// different slices, then released; the next character waits until the
// program has read those addresses again with the keys up (and its own
// keys' addresses, so the first one waits for the program to look at the
// keyboard at all), in two different slices when it is the same key again
// or when Shift was released for a key without it. Nothing is typed early,
// nothing is lost while the program is busy, and typing runs as fast as the
// program reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lurak {

struct Machine;

// The key (a Windows virtual-key code) that types a character on a US
// keyboard, and whether Shift is held with it. Return types '\n' and '\r',
// Backspace '\b'.
struct TypedKey {
  uint8_t key = 0;
  bool shift = false;
  bool operator==(const TypedKey&) const = default;
};
std::optional<TypedKey> KeyForChar(char32_t c);

class TypingQueue {
 public:
  // Appends UTF-8 text; "\r\n" is one Return. Characters that no matrix key
  // types are skipped and handed back, in order.
  std::u32string Add(std::string_view utf8);
  // Drops what is not yet typed; a key held for it goes up.
  void Cancel(Machine& m);
  // Characters not yet typed, the one being pressed included.
  size_t Remaining() const { return keys_.size() - next_; }
  bool Empty() const { return Remaining() == 0; }
  // The keys of the characters not yet typed.
  std::vector<TypedKey> Pending() const { return {keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end()}; }

  // The slice hook, after the window's waiting key changes took effect and
  // before it delivers new events: looks at the reads of the slice that
  // just ended (Machine::SliceNumber) and presses or releases keys.
  void SliceEnd(Machine& m);

  bool operator==(const TypingQueue&) const = default;

 private:
  // The matrix addresses (indices into KeyboardAddresses) of a character's
  // keys, at most two: the key and Shift.
  struct Addresses {
    int index[2] = {-1, -1};
    int count = 0;
    bool operator==(const Addresses&) const = default;
  };
  Addresses AddressesOf(const TypedKey& k) const;
  // True when the keys' state as set took effect, noting the first slice
  // that sees it.
  bool Settled(const Machine& m);
  void SetKeys(Machine& m, const TypedKey& k, bool down);

  std::vector<TypedKey> keys_;
  size_t next_ = 0;
  bool held_ = false;    // keys_[next_] is down
  bool settled_ = true;  // the last press or release reached KeyState
  TypedKey target_;      // ... of these keys
  bool targetDown_ = false;
  uint64_t from_ = 1;        // first slice with the keys in their state
  int reads_[2] = {0, 0};    // held: slices that read each address
  Addresses up_;             // up: the released character's addresses
  TypedKey upKey_;           // ... and keys
  int upReads_[2] = {0, 0};  // slices that read each of its addresses up
  bool pendingCr_ = false;   // the last byte added was '\r'
};

}  // namespace lurak
