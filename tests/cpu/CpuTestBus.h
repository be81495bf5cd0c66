// SPDX-License-Identifier: MIT
// Buses for testing the core on its own: a flat 64 KB memory whose hooks
// record every call (hook, address, value) and whose slice hook answers from
// a script, so that a test sees exactly what the core did and in which order.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cpu/Cpu6502.h"

namespace lurak::test {

struct Access {
  char Hook;  // 'R' BusRead, 'W' BusWrite, 'F' BusFetch, 'S' SliceHook
  uint16_t Address;
  uint8_t Value;  // the byte read, fetched or written; the request for 'S'
  bool operator==(const Access&) const = default;
};

std::string ToString(const std::vector<Access>& log);
// "F1000:A9 R0010:07 W01FF:10 S" -> accesses ('S' entries carry no address).
std::vector<Access> ParseAccesses(const std::string& text);

struct TestBusState {
  std::array<uint8_t, 0x10000> Memory{};
  std::vector<Access> Log;
  bool Recording = true;
  // Answers of the slice hook, first to last; ReqStop once they run out.
  std::deque<uint8_t> Requests;
  // Called inside the slice hook before it answers (to look at or replace
  // the record, as the machine's handlers do).
  std::function<void()> OnSlice;
  // Called inside BusWrite (to look at the record during an instruction).
  std::function<void(uint16_t, uint8_t)> OnWrite;
  // Called by BusRead, BusWrite and BusFetch with the hook's letter.
  std::function<void(char)> OnAccess;
  int Slices = 0;

  void Reset() { *this = TestBusState{}; }
};

extern TestBusState Rec;

struct RecordingBus {
  static uint8_t BusRead(uint16_t a) {
    if (Rec.OnAccess) Rec.OnAccess('R');
    const uint8_t v = Rec.Memory[a];
    if (Rec.Recording) Rec.Log.push_back({'R', a, v});
    return v;
  }
  static void BusWrite(uint16_t a, uint8_t v) {
    if (Rec.OnAccess) Rec.OnAccess('W');
    if (Rec.Recording) Rec.Log.push_back({'W', a, v});
    if (Rec.OnWrite) Rec.OnWrite(a, v);
    Rec.Memory[a] = v;
  }
  static uint8_t BusFetch(uint16_t a) {
    if (Rec.OnAccess) Rec.OnAccess('F');
    const uint8_t v = Rec.Memory[a];
    if (Rec.Recording) Rec.Log.push_back({'F', a, v});
    return v;
  }
  static uint8_t SliceHook() {
    ++Rec.Slices;
    if (Rec.OnSlice) Rec.OnSlice();
    uint8_t request = ReqStop;
    if (!Rec.Requests.empty()) {
      request = Rec.Requests.front();
      Rec.Requests.pop_front();
    }
    if (Rec.Recording) Rec.Log.push_back({'S', 0, request});
    return request;
  }
};

// The processor record most tests start from: PC 0x1000, S 0xFF, P 0x20,
// a budget that no single instruction uses up.
CpuState StartState();

// Setting up and checking a state in a compact text form, tokens separated
// by blanks: "A=42", "X=..", "Y=..", "S=..", "P=..", "PC=1234", "B=998"
// (Budget, decimal), and memory as "1000=A9,42" (bytes from that address).
void ApplyState(const std::string& text, CpuState& s, std::array<uint8_t, 0x10000>& memory);
// Empty when every named value matches, otherwise what differs.
std::string CheckState(const std::string& text, const CpuState& s, const std::array<uint8_t, 0x10000>& memory);

}  // namespace lurak::test
