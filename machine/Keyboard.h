// SPDX-License-Identifier: MIT
// Host keys (virtual-key codes, machine/VirtualKeys.h) into KeyState, and
// the matrix the processor reads at the 20 keyboard addresses.
#pragma once

#include <cstdint>

#include "machine/Machine.h"
#include "machine/VirtualKeys.h"

namespace lurak {

// The index in KeyboardAddresses of the address that reads a key, or -1
// for a key that no matrix bit reads.
int KeyMatrixIndex(int key);

// The main window's key-down: F12 shows the memory viewer, F10 writes the
// capture (an error is shown through the host and the key is then not
// recorded), then the key goes down. Codes above 255 are not recorded.
void FormKeyDown(Machine& m, int key);
// The main window's key-up: the key goes up.
void FormKeyUp(Machine& m, int key);
// A key change of the program's own making (the typing queue, the runner's
// scripted keys): as FormKeyDown and FormKeyUp, without the shortcuts, and
// not a person's key, so the pace stays as it is.
void PressKey(Machine& m, int key, bool down);
// A person holds a key that the matrix reads (down by FormKeyDown and not
// yet up): while one is, an unpaced run goes at the machine's own pace, so
// that a press gives what a paced machine would make of it (one character,
// and a key held on repeats at its normal rate).
inline bool UserKeyHeld(const Machine& m) { return m.UserKeysHeld > 0; }
// Every key that goes down must reach the matrix, however short the tap:
// while the machine runs, a key that already changed since the last slice
// end keeps its state until the next one, and the change waits (a press and
// release at one slice end become a press now and a release at the next).
// Stopped, a change takes effect at once.
//
// The slice hook, before it delivers the window's events: the next waiting
// change of each key takes effect.
void KeysAtSliceEnd(Machine& m);
// A run starts: every waiting change takes effect now.
void SettleKeys(Machine& m);
// The main window has lost the focus, and the key-ups will go elsewhere:
// every held key goes up as by FormKeyUp.
void ReleaseAllKeys(Machine& m);

}  // namespace lurak
