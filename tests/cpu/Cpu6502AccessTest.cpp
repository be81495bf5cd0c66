// SPDX-License-Identifier: MIT
// The exact hook calls of one instruction for every addressing mode and
// each instruction group: a dummy read, a second write, a fetch that should
// be a read (or the other way round) or an access in the wrong order fails.
#include <gtest/gtest.h>

#include "cpu/Cpu6502.h"
#include "tests/cpu/CpuTestBus.h"

namespace lurak::test {
namespace {

struct AccessCase {
  const char* Name;
  const char* Setup;     // state before (PC 1000, S FF, P 20, Budget 1000 unless given)
  const char* Accesses;  // every hook call, opcode fetch included
  const char* After;     // registers and memory afterwards
};

// clang-format off
const AccessCase Cases[] = {
  // Addressing modes, through loads.
  {"LdaImmediate", "1000=A9,80", "F1000:A9 F1001:80", "A=80 P=A0 PC=1002 B=998"},
  {"LdaZeroPage", "1000=A5,10 0010=00 A=55", "F1000:A5 F1001:10 R0010:00", "A=00 P=22 PC=1002"},
  {"LdaZeroPageXWrapsInPageZero", "1000=B5,F0 X=20 0010=7F 0110=01", "F1000:B5 F1001:F0 R0010:7F", "A=7F P=20"},
  {"LdxZeroPageY", "1000=B6,F0 Y=20 0010=01", "F1000:B6 F1001:F0 R0010:01", "X=01 P=20"},
  {"LdyZeroPageX", "1000=B4,02 X=01 0003=FF", "F1000:B4 F1001:02 R0003:FF", "Y=FF P=A0"},
  {"LdaAbsolute", "1000=AD,34,12 1234=42", "F1000:AD F1001:34 F1002:12 R1234:42", "A=42 PC=1003 B=996"},
  {"LdaAbsoluteXWrapsAt16Bits", "1000=BD,F0,FF X=20 0010=99", "F1000:BD F1001:F0 F1002:FF R0010:99", "A=99 P=A0"},
  {"LdaAbsoluteYPageCrossNoExtraAccess", "1000=B9,FF,20 Y=01 2100=05", "F1000:B9 F1001:FF F1002:20 R2100:05", "A=05 B=996"},
  {"LdxAbsoluteY", "1000=BE,00,30 Y=05 3005=80", "F1000:BE F1001:00 F1002:30 R3005:80", "X=80 P=A0"},
  {"LdyAbsoluteX", "1000=BC,00,30 X=05 3005=00", "F1000:BC F1001:00 F1002:30 R3005:00", "Y=00 P=22"},
  {"LdaIndexedIndirect", "1000=A1,F0 X=20 0010=00,30 3000=11", "F1000:A1 F1001:F0 F0010:00 F0011:30 R3000:11", "A=11 B=994"},
  {"LdaIndexedIndirectPointerAtFF", "1000=A1,FF 00FF=34 0100=12 0000=99 1234=77", "F1000:A1 F1001:FF F00FF:34 F0100:12 R1234:77", "A=77"},
  {"LdaIndirectIndexed", "1000=B1,40 0040=F0,30 Y=20 3110=66", "F1000:B1 F1001:40 F0040:F0 F0041:30 R3110:66", "A=66 B=995"},
  {"LdaIndirectIndexedPointerAtFF", "1000=B1,FF 00FF=00 0100=40 0000=99 Y=01 4001=01", "F1000:B1 F1001:FF F00FF:00 F0100:40 R4001:01", "A=01"},
  {"LdaIndirectIndexedWrapsAt16Bits", "1000=B1,40 0040=FF,FF Y=02 0001=5A", "F1000:B1 F1001:40 F0040:FF F0041:FF R0001:5A", "A=5A"},
  {"OpcodeAtFFFFTakesOperandFrom0000", "PC=FFFF FFFF=A9 0000=42", "FFFFF:A9 F0000:42", "A=42 PC=0001"},
  {"AbsoluteAddressAcrossFFFF", "PC=FFFE FFFE=AD FFFF=34 0000=12 1234=09", "FFFFE:AD FFFFF:34 F0000:12 R1234:09", "A=09 PC=0001"},
  // Stores write once and read nothing.
  {"StaZeroPage", "1000=85,80 A=3C", "F1000:85 F1001:80 W0080:3C", "0080=3C P=20"},
  {"StaZeroPageX", "1000=95,80 X=85 A=3C", "F1000:95 F1001:80 W0005:3C", "0005=3C"},
  {"StaAbsolute", "1000=8D,00,30 A=00 P=A1", "F1000:8D F1001:00 F1002:30 W3000:00", "P=A1"},
  {"StaAbsoluteX", "1000=9D,FF,20 X=01 A=01", "F1000:9D F1001:FF F1002:20 W2100:01", "2100=01 B=995"},
  {"StaAbsoluteY", "1000=99,00,20 Y=10 A=01", "F1000:99 F1001:00 F1002:20 W2010:01", "2010=01"},
  {"StaIndexedIndirect", "1000=81,20 X=02 0022=00,50 A=AA", "F1000:81 F1001:20 F0022:00 F0023:50 W5000:AA", "5000=AA"},
  {"StaIndirectIndexed", "1000=91,20 0020=00,50 Y=03 A=BB", "F1000:91 F1001:20 F0020:00 F0021:50 W5003:BB", "5003=BB B=994"},
  {"StxZeroPage", "1000=86,10 X=12", "F1000:86 F1001:10 W0010:12", ""},
  {"StxZeroPageY", "1000=96,F0 Y=11 X=12", "F1000:96 F1001:F0 W0001:12", ""},
  {"StxAbsolute", "1000=8E,00,30 X=12", "F1000:8E F1001:00 F1002:30 W3000:12", ""},
  {"StyZeroPage", "1000=84,10 Y=07", "F1000:84 F1001:10 W0010:07", ""},
  {"StyZeroPageX", "1000=94,FF Y=07 X=02", "F1000:94 F1001:FF W0001:07", ""},
  {"StyAbsolute", "1000=8C,00,30 Y=07", "F1000:8C F1001:00 F1002:30 W3000:07", ""},
  // Read-modify-write: one read, one write of the result.
  {"AslZeroPage", "1000=06,10 0010=81", "F1000:06 F1001:10 R0010:81 W0010:02", "P=21 B=995"},
  {"AslZeroPageX", "1000=16,10 X=01 0011=40", "F1000:16 F1001:10 R0011:40 W0011:80", "P=A0"},
  {"AslAbsolute", "1000=0E,00,30 3000=80", "F1000:0E F1001:00 F1002:30 R3000:80 W3000:00", "P=23"},
  {"AslAbsoluteX", "1000=1E,00,30 X=01 3001=01", "F1000:1E F1001:00 F1002:30 R3001:01 W3001:02", "P=20 B=993"},
  {"LsrZeroPage", "1000=46,10 0010=01", "F1000:46 F1001:10 R0010:01 W0010:00", "P=23"},
  {"LsrAbsoluteX", "1000=5E,00,30 X=01 3001=80 P=A1", "F1000:5E F1001:00 F1002:30 R3001:80 W3001:40", "P=20"},
  {"RolZeroPageX", "1000=36,10 X=01 0011=80", "F1000:36 F1001:10 R0011:80 W0011:00", "P=23"},
  {"RolAbsoluteCarryIn", "1000=2E,00,30 3000=40 P=21", "F1000:2E F1001:00 F1002:30 R3000:40 W3000:81", "P=A0"},
  {"RorAbsoluteCarryIn", "1000=6E,00,30 3000=01 P=21", "F1000:6E F1001:00 F1002:30 R3000:01 W3000:80", "P=A1"},
  {"RorZeroPage", "1000=66,10 0010=02", "F1000:66 F1001:10 R0010:02 W0010:01", "P=20"},
  {"IncZeroPage", "1000=E6,10 0010=7F", "F1000:E6 F1001:10 R0010:7F W0010:80", "P=A0"},
  {"IncAbsoluteXWraps", "1000=FE,FF,20 X=01 2100=FF P=21", "F1000:FE F1001:FF F1002:20 R2100:FF W2100:00", "P=23"},
  {"DecZeroPageX", "1000=D6,10 X=01 0011=00", "F1000:D6 F1001:10 R0011:00 W0011:FF", "P=A0"},
  {"DecAbsolute", "1000=CE,00,30 3000=01", "F1000:CE F1001:00 F1002:30 R3000:01 W3000:00", "P=22"},
  {"AccumulatorShiftHasNoOperandAccess", "1000=4A A=01", "F1000:4A", "A=00 P=23 PC=1001 B=998"},
  // Logic, arithmetic, compares and BIT read their operand once.
  {"OraIndirectIndexed", "1000=11,10 0010=00,30 3000=0F A=F0", "F1000:11 F1001:10 F0010:00 F0011:30 R3000:0F", "A=FF P=A0"},
  {"AndAbsoluteX", "1000=3D,00,30 X=02 3002=0F A=3C", "F1000:3D F1001:00 F1002:30 R3002:0F", "A=0C P=20"},
  {"EorZeroPage", "1000=45,10 0010=FF A=FF", "F1000:45 F1001:10 R0010:FF", "A=00 P=22"},
  {"AdcImmediate", "1000=69,50 A=50", "F1000:69 F1001:50", "A=A0 P=E0"},
  {"AdcZeroPageX", "1000=75,10 X=01 0011=01 A=FF", "F1000:75 F1001:10 R0011:01", "A=00 P=23"},
  {"SbcAbsoluteY", "1000=F9,00,30 Y=01 3001=B0 A=50 P=21", "F1000:F9 F1001:00 F1002:30 R3001:B0", "A=A0 P=E0"},
  {"SbcIndexedIndirect", "1000=E1,10 X=02 0012=00,30 3000=01 A=00 P=21", "F1000:E1 F1001:10 F0012:00 F0013:30 R3000:01", "A=FF P=A0"},
  {"CmpIndexedIndirectEqualKeepsV", "1000=C1,10 0010=00,30 3000=42 A=42 P=60", "F1000:C1 F1001:10 F0010:00 F0011:30 R3000:42", "A=42 P=63"},
  {"CmpAbsoluteYLess", "1000=D9,00,30 Y=01 3001=43 A=42", "F1000:D9 F1001:00 F1002:30 R3001:43", "P=A0"},
  {"CpxAbsolute", "1000=EC,00,30 3000=10 X=0F", "F1000:EC F1001:00 F1002:30 R3000:10", "P=A0"},
  {"CpxImmediate", "1000=E0,0F X=0F", "F1000:E0 F1001:0F", "P=23"},
  {"CpyZeroPage", "1000=C4,10 0010=01 Y=02", "F1000:C4 F1001:10 R0010:01", "P=21"},
  {"BitAbsoluteKeepsBit5AsLoaded", "1000=2C,00,30 3000=C0 A=3F P=01", "F1000:2C F1001:00 F1002:30 R3000:C0", "P=C3"},
  {"BitZeroPage", "1000=24,10 0010=01 A=01 P=E2", "F1000:24 F1001:10 R0010:01", "P=20"},
  // Branches: an untaken branch does not fetch its offset.
  {"BranchNotTaken", "1000=D0,05 P=22", "F1000:D0", "PC=1002 B=998"},
  {"BranchTakenForward", "1000=F0,05 P=22", "F1000:F0 F1001:05", "PC=1007 B=997"},
  {"BranchTakenBackwardAcrossPage", "1000=10,80", "F1000:10 F1001:80", "PC=0F82 B=997"},
  {"BranchToItself", "1000=90,FE", "F1000:90 F1001:FE", "PC=1000 B=997"},
  {"BranchWrapsAt16Bits", "PC=FFF0 FFF0=B0,7F P=21", "FFFF0:B0 FFFF1:7F", "PC=0071"},
  // Jumps, subroutines and returns.
  {"JmpAbsolute", "1000=4C,34,12", "F1000:4C F1001:34 F1002:12", "PC=1234 B=997"},
  {"JmpIndirect", "1000=6C,00,20 2000=78,56", "F1000:6C F1001:00 F1002:20 R2000:78 R2001:56", "PC=5678 B=995"},
  {"JmpIndirectCrossesPage", "1000=6C,FF,12 12FF=00 1300=20 1200=99", "F1000:6C F1001:FF F1002:12 R12FF:00 R1300:20", "PC=2000"},
  {"Jsr", "1000=20,00,20", "F1000:20 F1001:00 F1002:20 W01FF:10 W01FE:02", "PC=2000 S=FD B=994"},
  {"Rts", "1000=60 S=FD 01FE=02 01FF=10", "F1000:60 F01FE:02 F01FF:10", "PC=1003 S=FF B=994"},
  {"Rti", "1000=40 S=FC 01FD=00 01FE=34 01FF=12", "F1000:40 F01FD:00 F01FE:34 F01FF:12", "P=20 PC=1234 S=FF B=994"},
  {"RtiLoadsB", "1000=40 S=FC 01FD=DF 01FE=34 01FF=12", "F1000:40 F01FD:DF F01FE:34 F01FF:12", "P=FF"},
  {"Brk", "1000=00,EA P=29 FFFE=00 FFFF=30", "F1000:00 W01FF:10 W01FE:02 W01FD:39 RFFFE:00 RFFFF:30", "P=25 PC=3000 S=FC B=993"},
  {"BrkWithISet", "1000=00 P=E6 FFFE=34 FFFF=12", "F1000:00 W01FF:10 W01FE:02 W01FD:F6 RFFFE:34 RFFFF:12", "P=E6 PC=1234"},
  // Stack.
  {"Pha", "1000=48 A=77", "F1000:48 W01FF:77", "S=FE B=997"},
  {"PushAtS00WritesPage1Bottom", "1000=48 S=00 A=01", "F1000:48 W0100:01", "S=FF"},
  {"PhpPushesPUnchanged", "1000=08 P=20", "F1000:08 W01FF:20", "S=FE P=20"},
  {"PhpPushesB", "1000=08 P=FF", "F1000:08 W01FF:FF", ""},
  {"Pla", "1000=68 S=FE 01FF=80", "F1000:68 F01FF:80", "A=80 P=A0 S=FF B=996"},
  {"PullAtSFFReadsPage1Bottom", "1000=68 S=FF 0100=05 0200=99", "F1000:68 F0100:05", "A=05 S=00"},
  {"Plp00", "1000=28 S=FE 01FF=00 P=FF", "F1000:28 F01FF:00", "P=20 S=FF"},
  {"PlpFF", "1000=28 S=FE 01FF=FF", "F1000:28 F01FF:FF", "P=FF"},
  // Implied instructions make no access after the opcode.
  {"Tax", "1000=AA A=80", "F1000:AA", "X=80 P=A0"},
  {"Tay", "1000=A8 A=00 Y=5", "F1000:A8", "Y=00 P=22"},
  {"Txa", "1000=8A X=01 P=A2", "F1000:8A", "A=01 P=20"},
  {"Tya", "1000=98 Y=FF", "F1000:98", "A=FF P=A0"},
  {"TsxNegative", "1000=BA S=80", "F1000:BA", "X=80 P=A0"},
  {"TsxZero", "1000=BA S=00 X=01", "F1000:BA", "X=00 P=22"},
  {"TxsChangesNoFlag", "1000=9A X=00 P=A0", "F1000:9A", "S=00 P=A0"},
  {"Inx", "1000=E8 X=FF", "F1000:E8", "X=00 P=22"},
  {"Iny", "1000=C8 Y=7F", "F1000:C8", "Y=80 P=A0"},
  {"Dex", "1000=CA X=00", "F1000:CA", "X=FF P=A0"},
  {"Dey", "1000=88 Y=01", "F1000:88", "Y=00 P=22"},
  {"Clc", "1000=18 P=FF", "F1000:18", "P=FE"},
  {"Sec", "1000=38", "F1000:38", "P=21"},
  {"Cld", "1000=D8 P=FF", "F1000:D8", "P=F7"},
  {"Sed", "1000=F8", "F1000:F8", "P=28"},
  {"Clv", "1000=B8 P=FF", "F1000:B8", "P=BF"},
  {"Sei", "1000=78", "F1000:78", "P=24"},
  {"Cli", "1000=58 P=FF", "F1000:58", "P=FB"},
  {"Nop", "1000=EA,A9", "F1000:EA", "PC=1001 B=998"},
  {"Undefined89TakesNoOperand", "1000=89,A9", "F1000:89", "PC=1001 A=00 B=998"},
  {"Undefined9ECostsFive", "1000=9E,00,30", "F1000:9E", "PC=1001 B=995"},
  {"Undefined03CostsEight", "1000=03,10", "F1000:03", "PC=1001 B=992"},
};
// clang-format on

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.Name; }

class Access : public ::testing::TestWithParam<AccessCase> {};

TEST_P(Access, ExactHookCalls) {
  const AccessCase& c = GetParam();
  Rec.Reset();
  CpuState s = StartState();
  ApplyState(c.Setup, s, Rec.Memory);
  const auto memoryBefore = Rec.Memory;
  EXPECT_FALSE(CpuStep<RecordingBus>(s));
  EXPECT_EQ(ToString(Rec.Log), ToString(ParseAccesses(c.Accesses)));
  EXPECT_EQ(CheckState(c.After, s, Rec.Memory), "");
  // Only the written addresses changed.
  auto expected = memoryBefore;
  for (const auto& a : Rec.Log)
    if (a.Hook == 'W') expected[a.Address] = a.Value;
  EXPECT_TRUE(expected == Rec.Memory);
}

INSTANTIATE_TEST_SUITE_P(Cpu6502, Access, ::testing::ValuesIn(Cases),
                         [](const auto& p) { return std::string(p.param.Name); });

// CpuReset reads the vector low byte first, through BusRead, and nothing else.
TEST(Cpu6502Reset, ReadsVectorAndSetsRegisters) {
  Rec.Reset();
  Rec.Memory[0xFFFC] = 0x34;
  Rec.Memory[0xFFFD] = 0x12;
  CpuState s{};
  s.A = s.X = s.Y = 0x55;
  s.P = 0xFF;
  s.S = 0x10;
  s.Period = 20000;
  s.Budget = -5;
  s.PendingInt = ReqIrq;
  s.CliPending = 1;
  s.SavedBudget = 1234;
  s.Reserved1 = 7;
  s.Reserved2 = 0x1234;
  s.Reserved3 = 9;
  CpuReset<RecordingBus>(s);
  EXPECT_EQ(ToString(Rec.Log), "RFFFC:34 RFFFD:12");
  EXPECT_EQ(CheckState("A=00 X=00 Y=00 P=22 S=FF PC=1234 B=20000", s, Rec.Memory), "");
  EXPECT_EQ(s.PendingInt, ReqNone);
  EXPECT_EQ(s.CliPending, 0);
  EXPECT_EQ(s.SavedBudget, 1234);
  EXPECT_EQ(s.Reserved1, 7);
  EXPECT_EQ(s.Reserved2, 0x1234);
  EXPECT_EQ(s.Reserved3, 9);
  EXPECT_EQ(Rec.Slices, 0);
}

// The interrupt entry pushes PC high, PC low, then P with B clear, and reads
// its vector through BusRead.
TEST(Cpu6502Interrupt, IrqAccessesInOrder) {
  Rec.Reset();
  Rec.Memory[0xFFFE] = 0x00;
  Rec.Memory[0xFFFF] = 0x40;
  CpuState s = StartState();
  s.PC = 0x1234;
  s.P = 0xFB;  // everything but I, B included
  CpuInterrupt<RecordingBus>(s, ReqIrq);
  EXPECT_EQ(ToString(Rec.Log), "W01FF:12 W01FE:34 W01FD:EB RFFFE:00 RFFFF:40");
  EXPECT_EQ(CheckState("P=F7 PC=4000 S=FC B=993", s, Rec.Memory), "");
}

TEST(Cpu6502Interrupt, NmiKeepsIAndUsesItsVector) {
  Rec.Reset();
  Rec.Memory[0xFFFA] = 0x00;
  Rec.Memory[0xFFFB] = 0x50;
  CpuState s = StartState();
  s.P = 0x2C;  // I and D set
  CpuInterrupt<RecordingBus>(s, ReqNmi);
  EXPECT_EQ(ToString(Rec.Log), "W01FF:10 W01FE:00 W01FD:2C RFFFA:00 RFFFB:50");
  EXPECT_EQ(CheckState("P=24 PC=5000 S=FC B=993", s, Rec.Memory), "");
}

TEST(Cpu6502Interrupt, RefusedRequestsChangeNothing) {
  for (uint8_t request : {ReqNone, ReqStop, uint8_t{4}, uint8_t{0xFF}}) {
    Rec.Reset();
    CpuState s = StartState();
    CpuInterrupt<RecordingBus>(s, request);
    EXPECT_TRUE(Rec.Log.empty()) << int(request);
    EXPECT_EQ(CheckState("PC=1000 S=FF P=20 B=1000", s, Rec.Memory), "") << int(request);
  }
  Rec.Reset();
  CpuState s = StartState();
  s.P = 0x24;
  CpuInterrupt<RecordingBus>(s, ReqIrq);
  EXPECT_TRUE(Rec.Log.empty());
  EXPECT_EQ(CheckState("PC=1000 S=FF P=24 B=1000", s, Rec.Memory), "");
}

}  // namespace
}  // namespace lurak::test
