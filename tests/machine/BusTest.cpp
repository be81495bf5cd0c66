// SPDX-License-Identifier: MIT
// The address map as the bus hooks see it: which writes land, which reads
// go to a device, and that fetches never do.
#include <gtest/gtest.h>

#include "FakeHost.h"
#include "MachineTestUtil.h"
#include "machine/Bus.h"

namespace lurak {
namespace {

using test::FakeHost;

TEST(Bus, WritesLandUpToA7FFAndAreDroppedAbove) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  const struct {
    uint16_t address;
    bool stored;
  } cases[] = {{0x0000, true},  {0x5FFF, true},  {0x6000, true},  {0x7FFF, true},  {0x8000, true},
               {0x87FF, true},  {0x8801, true},  {0xA7FF, true},  {0xA800, false}, {0xBFFF, false},
               {0xC000, false}, {0xDFFF, false}, {0xE000, false}, {0xFFFF, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.address);
    m.Memory[c.address] = 0x11;
    BusWrite(c.address, 0x5A);
    EXPECT_EQ(m.Memory[c.address], c.stored ? 0x5A : 0x11);
  }
}

TEST(Bus, SpeakerWritesFlipAndLeaveMemoryAlone) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.Cpu.Budget = m.Cpu.Period;
  const uint8_t before = m.SpeakerLevel;
  BusWrite(SpeakerAddress, 0x00);
  EXPECT_EQ(m.SpeakerLevel, before ^ 0xFF);
  BusWrite(SpeakerAddress, 0x00);  // the same value again flips again
  EXPECT_EQ(m.SpeakerLevel, before);
  EXPECT_EQ(m.Memory[SpeakerAddress], 0xFF);
  EXPECT_EQ(BusRead(SpeakerAddress), 0xFF);
}

TEST(Bus, OnlyDataReadsOfTheTapeAddressMoveTheTape) {
  FakeHost host;
  Machine m(".", host);
  test::LoadProgram(m, {});
  m.Config.turbo = 0;
  m.Config.zvuk = 0;
  m.TapeImage[360] = 0x01;
  m.TapePos = 360;
  m.Memory[TapeAddress] = 0x42;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(BusFetch(TapeAddress), 0x42);
  EXPECT_EQ(m.TapeBitMask, 1);
  EXPECT_EQ(m.TapeLowCount, 0);
  EXPECT_EQ(BusRead(TapeAddress), 0x00);  // starts bit 0's pulse
  EXPECT_EQ(m.TapeBitMask, 2);
  EXPECT_EQ(m.TapeLowCount, 48);
}

}  // namespace
}  // namespace lurak
