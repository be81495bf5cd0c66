// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "machine/Keyboard.h"
#include "machine/Machine.h"
#include "machine/RunControl.h"
#include "machine/Typing.h"
#include "machine/VirtualKeys.h"

namespace lurak {
namespace {

using test::FakeHost;
using Matrix = std::array<uint8_t, 20>;

// A running machine whose program is played by the test: in each slice it
// reads the keyboard addresses it is told to, and the slice ends through
// the real slice hook.
class TypingTest : public ::testing::Test {
 protected:
  TypingTest() {
    InitialState(m);
    m.Config.uspori = 0;
    m.PacingOn = 0;
    m.RunState = ReqNone;  // running: key changes wait for slice ends
  }

  // One slice in which the program scans the whole matrix (or nothing),
  // then the slice end. Returns the matrix read.
  Matrix Slice(bool scan = true) {
    Matrix read{};
    if (scan)
      for (size_t i = 0; i < 20; ++i) read[i] = m.ReadKeyMatrix(KeyboardAddresses[i]);
    CpuLoop(m);
    return read;
  }

  // The matrix that holding these keys reads, taken on the side.
  static Matrix Held(std::vector<int> keys) {
    Matrix read{};
    for (size_t i = 0; i < 20; ++i) read[i] = 0xF0;
    for (int k : keys) {
      const int index = KeyMatrixIndex(k);
      FakeHost h;
      Machine side(".", h);
      FormKeyDown(side, k);
      read[static_cast<size_t>(index)] &= side.ReadKeyMatrix(KeyboardAddresses[index]);
    }
    return read;
  }

  static bool Idle(const Matrix& read) {
    for (uint8_t v : read)
      if (v != 0xF0) return false;
    return true;
  }

  // A keyboard driver as a program would have one: a matrix counts once it
  // read the same in two scans in a row; each such matrix that differs from
  // the last one counted is noted unless all keys are up. It scans once in
  // each slice it reads in (the free ROM does so while it scrolls).
  struct Driver {
    Matrix last{}, stable{};
    std::vector<Matrix> pressed;
    void Scan(const Matrix& now) {
      if (now == last && now != stable) {
        stable = now;
        if (!Idle(now)) pressed.push_back(now);
      }
      last = now;
    }
  };

  // A driver as the free ROM's: a matrix counts once two scans in a row read
  // it the same; a key down in it that was up in the last matrix that counted
  // is a character, shifted when Shift is down in either of the two.
  struct ShiftCarryingDriver {
    Matrix last = Idle(), stable = Idle();
    std::u32string typed;
    static Matrix Idle() {
      Matrix m;
      m.fill(0xF0);
      return m;
    }
    // A key's bit reads 0 while it is held.
    static bool Down(const Matrix& read, int key) {
      static const std::array<uint8_t, 256> bits = [] {
        std::array<uint8_t, 256> b{};
        for (int k = 0; k < 256; ++k)
          if (const int index = KeyMatrixIndex(k); index >= 0)
            b[static_cast<size_t>(k)] = static_cast<uint8_t>(~Held({k})[static_cast<size_t>(index)] & 0xF0);
        return b;
      }();
      return (read[static_cast<size_t>(KeyMatrixIndex(key))] & bits[static_cast<size_t>(key)]) == 0;
    }
    void Scan(const Matrix& now) {
      if (now != last) {
        last = now;
        return;
      }
      const bool shift = Down(stable, VkShift) || Down(now, VkShift);
      for (char32_t c = 0x08; c < 0x7F; ++c) {
        const std::optional<TypedKey> k = KeyForChar(c);
        if (!k || c == '\r' || k->shift != shift) continue;
        if (Down(now, k->key) && !Down(stable, k->key)) typed.push_back(c);
      }
      stable = now;
    }
  };

  FakeHost host;
  Machine m{".", host};
};

TEST_F(TypingTest, NothingIsPressedBeforeTheProgramReadsTheKeyboard) {
  m.Typing.Add("x");
  for (int i = 0; i < 20; ++i) {
    Slice(false);
    EXPECT_EQ(m.KeyState['X'], 0) << "slice " << i;
  }
  Slice();  // the program looks at the keyboard: the key goes down for the next slice
  EXPECT_EQ(m.KeyState['X'], 1);
  EXPECT_EQ(m.Typing.Remaining(), 1u);
}

TEST_F(TypingTest, KeyIsHeldForReadsInTwoSlicesAndTheNextWaitsForAReadWithItUp) {
  m.Typing.Add("ab");
  Slice();  // looked: A down
  ASSERT_EQ(m.KeyState['A'], 1);
  // Slices that do not read the keyboard do not count, however many.
  for (int i = 0; i < 10; ++i) Slice(false);
  EXPECT_EQ(m.KeyState['A'], 1);
  // Two reads in one slice count once.
  m.ReadKeyMatrix(KeyboardAddresses[KeyMatrixIndex('A')]);
  EXPECT_EQ(Slice(), Held({'A'}));
  EXPECT_EQ(m.KeyState['A'], 1);
  // Reads of other addresses do not count either.
  m.ReadKeyMatrix(KeyboardAddresses[KeyMatrixIndex('B')]);
  CpuLoop(m);
  EXPECT_EQ(m.KeyState['A'], 1);
  EXPECT_EQ(Slice(), Held({'A'}));  // the second slice that read it
  EXPECT_EQ(m.KeyState['A'], 0);
  EXPECT_EQ(m.KeyState['B'], 0);
  // Released; B waits until the program has read A's address with A up.
  for (int i = 0; i < 5; ++i) Slice(false);
  EXPECT_EQ(m.KeyState['B'], 0);
  EXPECT_TRUE(Idle(Slice()));
  EXPECT_EQ(m.KeyState['B'], 1);
  EXPECT_EQ(Slice(), Held({'B'}));
  EXPECT_EQ(Slice(), Held({'B'}));
  EXPECT_EQ(m.KeyState['B'], 0);
  EXPECT_TRUE(m.Typing.Empty());
}

TEST_F(TypingTest, ShiftedCharacterHoldsShiftWithItsKeyUntilBothAddressesAreRead) {
  m.Typing.Add("A");
  Slice();
  EXPECT_EQ(m.KeyState[VkShift], 1);
  EXPECT_EQ(m.KeyState['A'], 1);
  // A program that reads only Shift's address twice does not release it.
  for (int i = 0; i < 3; ++i) {
    m.ReadKeyMatrix(KeyboardAddresses[KeyMatrixIndex(VkShift)]);
    CpuLoop(m);
  }
  EXPECT_EQ(m.KeyState['A'], 1);
  EXPECT_EQ(Slice(), Held({VkShift, 'A'}));
  EXPECT_EQ(Slice(), Held({VkShift, 'A'}));
  EXPECT_EQ(m.KeyState[VkShift], 0);
  EXPECT_EQ(m.KeyState['A'], 0);
}

TEST_F(TypingTest, DriverReadsTheWholeTextInOrderAtThreeSlicesAKeyAndLosesNothingWhileBusy) {
  const std::string text = "Hello, World!\n10 a=b+1\n";
  m.Typing.Add(text);
  Driver driver;
  int slices = 0;
  for (; slices < 200 && !m.Typing.Empty(); ++slices) driver.Scan(Slice());
  // One slice to look, then three a key: two held, one read up; the second
  // l of "Hello" waits for the first to be read up in two slices, and so
  // does a key after a shifted one typed without Shift (H e, W o, ! Return,
  // + 1).
  EXPECT_EQ(slices, static_cast<int>(3 * text.size() + 1 + 4));
  driver.Scan(Slice());

  // Busy in the middle of a text: nothing is read for 100 slices.
  m.Typing.Add("xyz");
  driver.Scan(Slice());
  driver.Scan(Slice());
  for (int i = 0; i < 100; ++i) Slice(false);
  for (int i = 0; i < 20; ++i) driver.Scan(Slice());
  EXPECT_TRUE(m.Typing.Empty());

  std::vector<Matrix> want;
  for (char c : text + "xyz") {
    const TypedKey k = *KeyForChar(static_cast<unsigned char>(c));
    want.push_back(k.shift ? Held({VkShift, k.key}) : Held({k.key}));
  }
  ASSERT_EQ(driver.pressed.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(driver.pressed[i], want[i]) << "character " << i;
}

// Every character arrives as itself whatever the program's pace: scanning in
// every slice, several times in a slice, in every third, or now and then,
// over text that mixes shifted and unshifted keys in every order.
TEST_F(TypingTest, EveryCharacterArrivesAsItselfAtEveryScanningPace) {
  std::string text = "A1\nA23\nA92\nA100\nPRINT \"HI\":A$=\"X\"+B$(2)\n10 IF A<>B THEN ?1;2\nAa1!1!aA\n";
  for (char c = 0x20; c < 0x7F; ++c) text += c;
  for (char c = 0x7E; c >= 0x20; c -= 3) text += c;
  text += "\b\n";
  std::u32string want;
  for (char c : text) want.push_back(static_cast<unsigned char>(c));

  struct Pace {
    const char* name;
    int (*scans)(uint64_t slice);  // scans in this slice
  };
  const Pace paces[] = {
      {"once a slice", [](uint64_t) { return 1; }},
      {"three times a slice", [](uint64_t) { return 3; }},
      {"every third slice", [](uint64_t s) { return s % 3 == 0 ? 1 : 0; }},
      {"now and then", [](uint64_t s) { return static_cast<int>((s * 2654435761u >> 7) % 4 % 3); }},
  };
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.name);
    ASSERT_TRUE(m.Typing.Empty());
    ASSERT_EQ(m.Typing.Add(text), U"");
    ShiftCarryingDriver driver;
    for (uint64_t slice = 0; slice < 40 * text.size() && !m.Typing.Empty(); ++slice) {
      const int scans = pace.scans(slice);
      Matrix read{};
      for (int i = 0; i < scans; ++i) {
        for (size_t a = 0; a < 20; ++a) read[a] = m.ReadKeyMatrix(KeyboardAddresses[a]);
        driver.Scan(read);
      }
      CpuLoop(m);
    }
    for (int i = 0; i < 6; ++i) driver.Scan(Slice());
    EXPECT_TRUE(m.Typing.Empty());
    EXPECT_EQ(driver.typed, want);
  }
}

TEST_F(TypingTest, UsersChangeOfTheSameKeyDelaysTheTypedPressAndItsCounting) {
  m.Typing.Add("q");
  // The user taps Q in the slice the program first looks: press and release
  // wait for the slice ends (machine/Keyboard.h), the typed press after them.
  FormKeyDown(m, 'Q');
  FormKeyUp(m, 'Q');
  Slice();  // the user's release takes effect; the typed press waits
  Slice();
  int downSlices = 0;
  for (int i = 0; i < 10; ++i) {
    const bool down = m.KeyState['Q'] != 0;
    Slice();
    downSlices += down;
  }
  // The typed press lasted two reading slices, after the user's tap.
  EXPECT_EQ(downSlices, 2);
  EXPECT_TRUE(m.Typing.Empty());
}

TEST_F(TypingTest, CancelAndStopReleaseTheTypedKeyAndDropTheRest) {
  m.Typing.Add("AB");
  Slice();
  ASSERT_EQ(m.KeyState['A'], 1);
  m.Typing.Cancel(m);
  EXPECT_TRUE(m.Typing.Empty());
  Slice();
  EXPECT_EQ(m.KeyState['A'], 0);
  EXPECT_EQ(m.KeyState[VkShift], 0);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Idle(Slice()));

  m.Typing.Add("cd");
  Slice();
  ASSERT_EQ(m.KeyState['C'], 1);
  Stop(m);
  EXPECT_EQ(m.KeyState['C'], 0);
  EXPECT_TRUE(m.Typing.Empty());
}

TEST(TypingQueue, TextBecomesKeysAndCharactersWithoutAKeyAreHandedBack) {
  TypingQueue q;
  // "\r\n" is one Return, also across two additions; a lone '\r' is one too.
  EXPECT_EQ(q.Add("a\r\nb\r"), U"");
  EXPECT_EQ(q.Add("\nc\rd\n\n"), U"");
  std::string keys;
  for (const TypedKey& k : q.Pending()) keys += k.key == VkReturn ? '|' : static_cast<char>(k.key);
  EXPECT_EQ(keys, "A|B|C|D||");
  // Tab, a control code, a letter beyond ASCII (UTF-8) and a malformed byte.
  EXPECT_EQ(q.Add("x\ty\x01z\xC3\xA9!\xFF?"), U"\t\x01\u00E9\uFFFD");
  EXPECT_EQ(q.Remaining(), 9u + 5u);
}

TEST(TypingQueue, EveryPrintableCharacterHasAMatrixKey) {
  struct Case {
    char32_t c;
    int key;
    bool shift;
  };
  const Case cases[] = {{'a', 'A', false},  {'Z', 'Z', true}, {'0', '0', false}, {')', '0', true},
                        {'@', '2', true},   {' ', 32, false}, {'\b', 8, false},  {'\n', 13, false},
                        {';', 186, false},  {':', 186, true}, {'~', 192, true},  {'"', 222, true},
                        {'\\', 220, false}, {'|', 220, true}, {'_', 189, true},  {'?', 191, true}};
  for (const Case& c : cases) {
    const auto k = KeyForChar(c.c);
    ASSERT_TRUE(k) << static_cast<int>(c.c);
    EXPECT_EQ(k->key, c.key) << static_cast<int>(c.c);
    EXPECT_EQ(k->shift, c.shift) << static_cast<int>(c.c);
  }
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    const auto k = KeyForChar(c);
    ASSERT_TRUE(k) << static_cast<int>(c);
    EXPECT_GE(KeyMatrixIndex(k->key), 0) << static_cast<int>(c);
  }
  EXPECT_FALSE(KeyForChar(0x7F));
  EXPECT_FALSE(KeyForChar('\t'));
  EXPECT_FALSE(KeyForChar(0x00E9));
}

}  // namespace
}  // namespace lurak
