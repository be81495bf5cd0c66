// SPDX-License-Identifier: MIT
#include "machine/Keyboard.h"

#include <bit>

#include "machine/Video.h"
#include "media/IoError.h"

namespace lurak {

namespace {

// The host keys on bits 7, 6, 5 and 4 of each keyboard address, by the
// address bit (1 to 10) that the pair clears; 0 is a bit no key drives.
struct MatrixRow {
  uint8_t even[4];  // 0x87FE with the bit cleared
  uint8_t odd[4];   // 0x87FF with the bit cleared: bits 7 and 6 always read 1
};

constexpr MatrixRow Matrix[10] = {
    {{VkRight, VkDown, VkUp, VkLeft}, {0, 0, VkControl, VkReturn}},  // 0x87FC / 0x87FD
    {{VkF4, VkF3, VkF2, VkF1}, {0, 0, VkShift, VkSpace}},            // 0x87FA / 0x87FB
    {{'6', 'T', 'Z', 'R'}, {0, 0, '4', '5'}},                        // 0x87F6 / 0x87F7
    {{'7', 'U', 'I', 'O'}, {0, 0, '9', '8'}},                        // 0x87EE / 0x87EF
    {{'1', 'W', 'Q', 'E'}, {0, 0, '3', '2'}},                        // 0x87DE / 0x87DF
    {{'M', 'K', 'J', 'L'}, {0, 0, VkOemPeriod, VkOemComma}},         // 0x87BE / 0x87BF
    {{'Y', 'S', 'A', 'D'}, {0, 0, 'C', 'X'}},                        // 0x877E / 0x877F
    {{'N', 'G', 'H', 'F'}, {0, 0, 'V', 'B'}},                        // 0x86FE / 0x86FF
    {{VkOemPlus, VkOem5, VkOem7, VkOem1}, {0, 0, VkOem3, VkBack}},   // 0x85FE / 0x85FF  = \ ' ; `
    {{VkOem2, VkOem4, VkOem6, 'P'}, {0, 0, '0', VkOemMinus}},        // 0x83FE / 0x83FF  / [ ] P 0 -
};

// Changes of one key that may wait; beyond, the last waiting press and
// release pair is dropped (the key ends up the same).
constexpr uint8_t MaxWaitingChanges = 8;

// The state the key reaches once its waiting changes have taken effect;
// they alternate, so their count's parity tells.
uint8_t Eventual(const Machine& m, int key) {
  return static_cast<uint8_t>(m.KeyState[key] ^ (m.KeyChangesWaiting[key] & 1));
}

void Settle(Machine& m, int key) {
  m.KeyState[key] = Eventual(m, key);
  m.KeyChangesWaiting[key] = 0;
  m.KeyChanged[key] = 0;
}

// Notes whether a person holds the key.
void NoteUserKey(Machine& m, int key, uint8_t down) {
  if (key < 0 || key > 255 || m.UserKeys[key] == down) return;
  if (down && KeyMatrixIndex(key) < 0) return;
  m.UserKeys[key] = down;
  m.UserKeysHeld += down ? 1 : -1;
}

void SetKey(Machine& m, int key, uint8_t down) {
  if (key < 0 || key > 255) return;
  const bool running = m.RunState == ReqNone;
  // No slice ends to wait for while stopped.
  if (!running) Settle(m, key);
  // Auto-repeat, or the key-up of a key that is not down.
  if (Eventual(m, key) == down) return;
  uint8_t& waiting = m.KeyChangesWaiting[key];
  m.KeysMoving = true;
  if (waiting == 0 && m.KeyChanged[key] == 0) {
    m.KeyState[key] = down;
    m.KeyChanged[key] = running ? 1 : 0;
  } else if (waiting < MaxWaitingChanges) {
    ++waiting;
  } else {
    --waiting;
  }
}

}  // namespace

uint8_t Machine::ReadKeyMatrix(uint16_t address) {
  // A keyboard address is 0x87FE or 0x87FF with exactly one of the address
  // bits 1 to 10 cleared; which one picks the row.
  const unsigned cleared = ~static_cast<unsigned>(address) & 0x07FEu;
  if ((address & 0xF800u) != 0x8000u || std::popcount(cleared) != 1) return 0xF0;
  const int rowIndex = std::countr_zero(cleared) - 1;
  KeyReadSlice[static_cast<size_t>(2 * rowIndex + (address & 1))] = SliceNumber;
  const MatrixRow& row = Matrix[rowIndex];
  const uint8_t* keys = (address & 1) ? row.odd : row.even;
  uint8_t value = 0xF0;
  for (int i = 0; i < 4; ++i)
    if (keys[i] != 0 && KeyState[keys[i]] != 0) value = static_cast<uint8_t>(value & ~(0x80 >> i));
  return value;
}

int KeyMatrixIndex(int key) {
  if (key <= 0 || key > 255) return -1;
  for (int r = 0; r < 10; ++r)
    for (int i = 0; i < 4; ++i) {
      if (Matrix[r].even[i] == key) return 2 * r;
      if (Matrix[r].odd[i] == key) return 2 * r + 1;
    }
  return -1;
}

void FormKeyDown(Machine& m, int key) {
  if (key == VkF12) m.HostRef.ShowMemoryViewer();
  if (key == VkF10) {
    try {
      WriteCapture(m);
    } catch (const IoError& e) {
      m.HostRef.ShowFileError(e.what(), e.path);
      return;
    }
    m.HostRef.CaptureWritten(CapturePath(m));
  }
  NoteUserKey(m, key, 1);
  SetKey(m, key, 1);
}

void FormKeyUp(Machine& m, int key) {
  NoteUserKey(m, key, 0);
  SetKey(m, key, 0);
}

void PressKey(Machine& m, int key, bool down) { SetKey(m, key, down ? 1 : 0); }

void KeysAtSliceEnd(Machine& m) {
  if (!m.KeysMoving) return;
  bool moving = false;
  for (int key = 0; key < 256; ++key) {
    m.KeyChanged[key] = 0;
    if (m.KeyChangesWaiting[key] != 0) {
      --m.KeyChangesWaiting[key];
      m.KeyState[key] ^= 1;
      m.KeyChanged[key] = 1;
      moving = true;
    }
  }
  m.KeysMoving = moving;
}

void SettleKeys(Machine& m) {
  for (int key = 0; key < 256; ++key) Settle(m, key);
}

void ReleaseAllKeys(Machine& m) {
  for (int key = 0; key < 256; ++key)
    if (Eventual(m, key) != 0) SetKey(m, key, 0);
  m.UserKeys.fill(0);
  m.UserKeysHeld = 0;
}

}  // namespace lurak
