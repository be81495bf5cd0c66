// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "MachineTestUtil.h"
#include "machine/Bus.h"
#include "machine/Keyboard.h"
#include "machine/Video.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace lurak {
namespace {

using test::FakeHost;

struct MatrixCase {
  const char* name;
  std::vector<int> held;
  std::map<uint16_t, uint8_t> expected;  // addresses not listed read 0xF0
};

class MatrixTest : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(MatrixTest, KeyboardAddressesReadTheHeldKeys) {
  FakeHost host;
  Machine m(".", host);
  for (int key : GetParam().held) FormKeyDown(m, key);
  for (uint16_t a : KeyboardAddresses) {
    auto it = GetParam().expected.find(a);
    const uint8_t want = it == GetParam().expected.end() ? 0xF0 : it->second;
    EXPECT_EQ(BusRead(a), want) << std::hex << a;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, MatrixTest,
                         ::testing::Values(MatrixCase{"none", {}, {}}, MatrixCase{"A", {'A'}, {{0x877E, 0xD0}}},
                                           MatrixCase{"ShiftA", {16, 'A'}, {{0x87FB, 0xD0}, {0x877E, 0xD0}}},
                                           MatrixCase{"RightDown", {39, 40}, {{0x87FC, 0x30}}},
                                           MatrixCase{"ControlReturn", {17, 13}, {{0x87FD, 0xC0}}},
                                           MatrixCase{"OddAddressBit4", {8}, {{0x85FF, 0xE0}}},
                                           MatrixCase{"AllFourOfARow", {115, 114, 113, 112}, {{0x87FA, 0x00}}},
                                           MatrixCase{"UnmappedKeys", {18, 9, 27, 116, 123, 0}, {}},
                                           MatrixCase{
                                               "LastPair", {191, 'P', '0', 189}, {{0x83FE, 0x60}, {0x83FF, 0xC0}}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Every key of the matrix with the one address and bit it drives.
TEST(Keyboard, EachOfTheSixtyKeysDrivesExactlyOneBit) {
  struct Place {
    uint16_t address;
    int bit;
    int key;
  };
  const std::vector<Place> places = {
      {0x87FC, 7, 39},  {0x87FC, 6, 40},  {0x87FC, 5, 38},  {0x87FC, 4, 37},  {0x87FD, 5, 17},  {0x87FD, 4, 13},
      {0x87FA, 7, 115}, {0x87FA, 6, 114}, {0x87FA, 5, 113}, {0x87FA, 4, 112}, {0x87FB, 5, 16},  {0x87FB, 4, 32},
      {0x87F6, 7, '6'}, {0x87F6, 6, 'T'}, {0x87F6, 5, 'Z'}, {0x87F6, 4, 'R'}, {0x87F7, 5, '4'}, {0x87F7, 4, '5'},
      {0x87EE, 7, '7'}, {0x87EE, 6, 'U'}, {0x87EE, 5, 'I'}, {0x87EE, 4, 'O'}, {0x87EF, 5, '9'}, {0x87EF, 4, '8'},
      {0x87DE, 7, '1'}, {0x87DE, 6, 'W'}, {0x87DE, 5, 'Q'}, {0x87DE, 4, 'E'}, {0x87DF, 5, '3'}, {0x87DF, 4, '2'},
      {0x87BE, 7, 'M'}, {0x87BE, 6, 'K'}, {0x87BE, 5, 'J'}, {0x87BE, 4, 'L'}, {0x87BF, 5, 190}, {0x87BF, 4, 188},
      {0x877E, 7, 'Y'}, {0x877E, 6, 'S'}, {0x877E, 5, 'A'}, {0x877E, 4, 'D'}, {0x877F, 5, 'C'}, {0x877F, 4, 'X'},
      {0x86FE, 7, 'N'}, {0x86FE, 6, 'G'}, {0x86FE, 5, 'H'}, {0x86FE, 4, 'F'}, {0x86FF, 5, 'V'}, {0x86FF, 4, 'B'},
      {0x85FE, 7, 187}, {0x85FE, 6, 220}, {0x85FE, 5, 222}, {0x85FE, 4, 186}, {0x85FF, 5, 192}, {0x85FF, 4, 8},
      {0x83FE, 7, 191}, {0x83FE, 6, 219}, {0x83FE, 5, 221}, {0x83FE, 4, 'P'}, {0x83FF, 5, '0'}, {0x83FF, 4, 189},
  };
  ASSERT_EQ(places.size(), 60u);
  FakeHost host;
  Machine m(".", host);
  for (const Place& p : places) {
    FormKeyDown(m, p.key);
    for (uint16_t a : KeyboardAddresses) {
      const uint8_t want = static_cast<uint8_t>(a == p.address ? 0xF0 & ~(1 << p.bit) : 0xF0);
      EXPECT_EQ(m.ReadKeyMatrix(a), want) << "key " << p.key << " at " << std::hex << a;
    }
    FormKeyUp(m, p.key);
  }
}

TEST(Keyboard, ReadsHaveNoSideEffectsAndWritesDoNotReachTheMatrix) {
  FakeHost host;
  Machine m(".", host);
  FormKeyDown(m, 'A');
  BusWrite(0x877E, 0x12);
  EXPECT_EQ(m.Memory[0x877E], 0x12);
  EXPECT_EQ(BusRead(0x877E), 0xD0);
  EXPECT_EQ(BusRead(0x877E), 0xD0);
  EXPECT_EQ(BusFetch(0x877E), 0x12);
  EXPECT_EQ(m.KeyState['A'], 1);
}

TEST(Keyboard, NeighboursOfTheKeyboardAddressesAreMemory) {
  FakeHost host;
  Machine m(".", host);
  for (int key = 0; key < 256; ++key) FormKeyDown(m, key == 121 || key == 123 ? 0 : key);
  for (int a : {0x87F8, 0x87FE, 0x87F0, 0x83FD, 0x8400, 0x07FC, 0xC7FC}) {
    const uint16_t address = static_cast<uint16_t>(a);
    BusWrite(address, 0x5A);
    EXPECT_EQ(BusRead(address), a >= 0xA800 ? 0xFF : 0x5A) << std::hex << a;
  }
}

TEST(Keyboard, CodesAbove255AreNotRecorded) {
  FakeHost host;
  Machine m(".", host);
  FormKeyDown(m, 256 + 'A');
  FormKeyDown(m, 0xFFFF);
  for (uint8_t v : m.KeyState) EXPECT_EQ(v, 0);
  FormKeyDown(m, 'A');
  FormKeyUp(m, 256 + 'A');
  EXPECT_EQ(m.KeyState['A'], 1);
}

TEST(Keyboard, F12ShowsTheViewerAndIsRecorded) {
  FakeHost host;
  Machine m(".", host);
  FormKeyDown(m, VkF12);
  FormKeyDown(m, VkF12);  // auto-repeat brings it to the front again
  EXPECT_EQ(host.viewerShown, 2);
  EXPECT_EQ(m.KeyState[VkF12], 1);
  FormKeyUp(m, VkF12);
  EXPECT_EQ(m.KeyState[VkF12], 0);
}

TEST(Keyboard, F10WritesTheCaptureOfTheLastRenderedPicture) {
  namespace fs = std::filesystem;
  const test::TempDir dir;
  FakeHost host;
  Machine m(dir.Path(), host);
  m.Memory[0x6000] = 0x01;
  RenderScreen(m);
  m.Memory[0x6000] = 0x00;  // not rendered: the capture shows the frame before
  FormKeyDown(m, VkF10);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(m.KeyState[VkF10], 1);
  const fs::path file = dir / "capture.bmp";
  // The host is told where the capture went.
  EXPECT_EQ(host.captures, std::vector<std::string>{file.string()});
  ASSERT_EQ(fs::file_size(file), 8254u);
  const std::vector<uint8_t> bytes = test::ReadBytes(file);
  EXPECT_EQ(bytes[62 + 255 * 32], 0x80);  // top row is stored last
  // A second press replaces the file.
  RenderScreen(m);
  FormKeyDown(m, VkF10);
  const std::vector<uint8_t> bytes2 = test::ReadBytes(file);
  ASSERT_EQ(bytes2.size(), 8254u);
  EXPECT_EQ(bytes2[62 + 255 * 32], 0);
}

TEST(Keyboard, F10ThatCannotCreateTheFileShowsTheErrorAndIsNotRecorded) {
  namespace fs = std::filesystem;
  const test::TempDir dir;
  // The program's folder is a regular file, so nothing can be created in it
  // (this fails for root too).
  const fs::path notAFolder = dir / "file";
  std::ofstream(notAFolder) << "x";
  FakeHost host;
  Machine m(notAFolder.string(), host);
  FormKeyDown(m, VkF10);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], "Cannot create file " + notAFolder.string() + "/capture.bmp");
  EXPECT_EQ(m.KeyState[VkF10], 0);
  EXPECT_TRUE(host.captures.empty());
}

// Key events delivered at slice ends while the machine runs, by script:
// "d" and "u" press and release A, "D" and "U" B, "R" releases every held
// key (the window lost the focus), "|" ends a slice. At each "|" the script
// notes what the slice that ends there saw of A; events after a "|" are
// delivered at that slice end.
struct SliceCase {
  const char* name;
  const char* script;
  const char* seen;
};

class KeysAtSliceEndsTest : public ::testing::TestWithParam<SliceCase> {};

TEST_P(KeysAtSliceEndsTest, EachStateOfAKeyLastsAWholeSlice) {
  FakeHost host;
  Machine m(".", host);
  m.RunState = ReqNone;
  std::string seen;
  for (const char* c = GetParam().script; *c != 0; ++c) {
    switch (*c) {
      case 'd': FormKeyDown(m, 'A'); break;
      case 'u': FormKeyUp(m, 'A'); break;
      case 'D': FormKeyDown(m, 'B'); break;
      case 'U': FormKeyUp(m, 'B'); break;
      case 'R': ReleaseAllKeys(m); break;
      case '|':
        seen += BusRead(0x877E) & 0x20 ? '0' : '1';
        KeysAtSliceEnd(m);
        break;
      default: break;
    }
  }
  EXPECT_EQ(seen, GetParam().seen);
  m.RunState = ReqStop;
}

INSTANTIATE_TEST_SUITE_P(Taps, KeysAtSliceEndsTest,
                         ::testing::Values(SliceCase{"TapWithinOneSlice", "du | | |", "100"},
                                           SliceCase{"HeldOverSlices", "d | | u | |", "1100"},
                                           SliceCase{"TwoTapsWithinOneSlice", "dudu | | | | |", "10100"},
                                           SliceCase{"TapRightAfterADelayedRelease", "du | du | | | |", "10100"},
                                           SliceCase{"ReleaseAndPressAgainWithinOneSlice", "d | ud | | |", "1011"},
                                           SliceCase{"AutoRepeatChangesNothing", "ddd | d | u | |", "1100"},
                                           SliceCase{"ReleaseOfAKeyNotHeld", "u | d | u |", "010"},
                                           SliceCase{"OtherKeysChangeOnTheirOwn", "dD | uUD | | |", "1000"},
                                           SliceCase{"FocusLostRightAfterThePress", "dD R | | |", "100"},
                                           SliceCase{"FocusLostLater", "d | R | |", "100"},
                                           // Beyond eight waiting changes a key drops its last tap pairs.
                                           SliceCase{"ManyTapsWithinOneSlice",
                                                     "dudududududududududu | | | | | | | | | |", "1010101000"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Stopped, there are no slice ends to wait for: changes take effect at once,
// and so do those still waiting from a run that ended.
TEST(Keyboard, StoppedChangesTakeEffectAtOnce) {
  FakeHost host;
  Machine m(".", host);
  ASSERT_EQ(m.RunState, ReqStop);
  FormKeyDown(m, 'A');
  FormKeyUp(m, 'A');
  EXPECT_EQ(m.KeyState['A'], 0);
  FormKeyDown(m, 'A');
  ReleaseAllKeys(m);
  EXPECT_EQ(m.KeyState['A'], 0);
  m.RunState = ReqNone;
  FormKeyDown(m, 'A');
  FormKeyUp(m, 'A');
  FormKeyDown(m, 'B');
  m.RunState = ReqStop;  // the run ends with A's release waiting
  EXPECT_EQ(m.KeyState['A'], 1);
  SettleKeys(m);  // the next Run
  EXPECT_EQ(m.KeyState['A'], 0);
  EXPECT_EQ(m.KeyState['B'], 1);
  FormKeyUp(m, 'B');
  EXPECT_EQ(m.KeyState['B'], 0);
}

// A program that counts the presses of A it sees, run for real: every tap
// reaches it, also when its press and release come at one slice end.
TEST(Keyboard, EveryTapReachesTheRunningProgram) {
  for (int every : {2, 3, 7}) {
    FakeHost host;
    Machine m(".", host);
    test::LoadProgram(m, {
                             0xA9, 0x00,        // 0200 LDA #$00
                             0x85, 0x10,        // 0202 STA $10      presses seen
                             0xA9, 0x20,        // 0204 LDA #$20
                             0x85, 0x11,        // 0206 STA $11      A as last read: released
                             0xAD, 0x7E, 0x87,  // 0208 LDA $877E
                             0x29, 0x20,        // 020B AND #$20     A's bit
                             0xC5, 0x11,        // 020D CMP $11
                             0xF0, 0xF7,        // 020F BEQ $0208    no change
                             0x85, 0x11,        // 0211 STA $11
                             0xC9, 0x00,        // 0213 CMP #$00
                             0xD0, 0xF1,        // 0215 BNE $0208    released
                             0xE6, 0x10,        // 0217 INC $10      pressed
                             0x4C, 0x08, 0x02,  // 0219 JMP $0208
                         });
    int slice = 0;
    int taps = 0;
    host.logging = false;
    host.onMessages = [&] {
      ++slice;
      if (taps < 20 && slice % every == 0) {
        FormKeyDown(m, 'A');
        FormKeyUp(m, 'A');
        ++taps;
      }
      if (slice == 20 * every + 4) Stop(m);
    };
    lurak::Run(m);
    EXPECT_EQ(taps, 20);
    EXPECT_EQ(m.Memory[0x10], 20) << "a tap every " << every << " slices";
    EXPECT_EQ(m.KeyState['A'], 0);
  }
}

}  // namespace
}  // namespace lurak
