// SPDX-License-Identifier: MIT
// Writes the seed corpora: small valid inputs of every kind, made with the
// library's own writers where it has them. Run it when an input format of
// a target changes:  fuzz-make-seeds fuzz/corpus
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "FuzzSupport.h"
#include "machine/MachineFiles.h"

using namespace lurak;
using namespace lurak::fuzz;

namespace {

using Bytes = std::vector<uint8_t>;

std::string root;

void Put(const std::string& target, const std::string& name, const Bytes& b) {
  std::filesystem::create_directories(root + "/" + target);
  WriteFile(root + "/" + target + "/" + name, b.data(), b.size());
}

void U8(Bytes& b, unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
void U16(Bytes& b, unsigned v) {
  U8(b, v & 0xFF);
  U8(b, v >> 8);
}
void U32(Bytes& b, uint32_t v) {
  U16(b, v & 0xFFFF);
  U16(b, v >> 16);
}
void Str(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

// ---- processor: record, period, uspori, turbo, zvuk, tape, keys, steps, code at PC
Bytes Cpu(uint16_t pc, const Bytes& code, unsigned keys[6], int32_t tapePos, unsigned turbo, unsigned zvuk,
          uint8_t pendingInt = 0, uint8_t p = 0x24) {
  CpuState s{};
  s.PC = pc;
  s.S = 0xFF;
  s.P = p;
  s.PendingInt = pendingInt;
  Bytes b(reinterpret_cast<uint8_t*>(&s), reinterpret_cast<uint8_t*>(&s) + sizeof s);
  U16(b, 900);  // a short Period: many slice ends
  U8(b, 1);     // uspori
  U8(b, turbo);
  U8(b, zvuk);
  U32(b, static_cast<uint32_t>(tapePos));
  U8(b, 1);  // TapeBitMask
  U8(b, 0);
  U8(b, 0);
  for (int k = 0; k < 6; ++k) U8(b, keys[k]);
  U16(b, 4000);  // steps
  b.insert(b.end(), code.begin(), code.end());
  return b;
}

void CpuSeeds() {
  unsigned none[6] = {0, 0, 0, 0, 0, 0};
  unsigned keys[6] = {65, 16, 13, 37, 186, 0};  // A, Shift, Return, Left, ;
  // A tape loader: poll 0x87FF, shift the level into a byte, store on screen.
  Put("cpu", "tape-loader",
      Cpu(0x0200,
          {0xA2, 0x00,         // LDX #0
           0xAD, 0xFF, 0x87,   // loop: LDA $87FF
           0x0A,               // ASL A
           0x3E, 0x00, 0x60,   // ROL $6000,X
           0xE8,               // INX
           0x4C, 0x02, 0x02},  // JMP loop
          none, 0x168, 0, 1));
  Put("cpu", "tape-turbo", Cpu(0x0200, {0xAD, 0xFF, 0x87, 0x4C, 0x00, 0x02}, none, 0x168, 1, 0));
  // A tone: toggle the speaker with a delay loop.
  Put("cpu", "speaker",
      Cpu(0x0300,
          {0x8D, 0x00, 0x88,              // STA $8800
           0xA0, 0x20, 0x88, 0xD0, 0xFD,  // LDY #$20 / DEY / BNE
           0x4C, 0x00, 0x03},
          none, 0, 0, 1));
  // A keyboard scan of all twenty addresses with keys held.
  Bytes scan;
  for (uint16_t a : KeyboardAddresses) {
    scan.insert(scan.end(), {0xAD, static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(a >> 8)});
    scan.insert(scan.end(), {0x9D, 0x00, 0x70});  // STA $7000,X
  }
  scan.insert(scan.end(), {0xE8, 0x4C, 0x00, 0x04});
  Put("cpu", "keyboard", Cpu(0x0400, scan, keys, 0, 0, 0));
  // Writes to the protected area and to the devices' addresses.
  Put("cpu", "protected-writes",
      Cpu(0x0500, {0xA9, 0x12, 0x8D, 0xFF, 0xA7, 0x8D, 0x00, 0xA8, 0x8D, 0x00, 0xC0, 0x8D, 0xFF,
                   0xFF, 0x8D, 0xFC, 0x87, 0x8D, 0xFF, 0x87, 0xEE, 0x00, 0xE0, 0x4C, 0x00, 0x05},
          none, 0, 0, 0));
  // The delayed interrupt: CLI with a request waiting, stack wrapping, BRK.
  Put("cpu", "cli-pending", Cpu(0x0600, {0x78, 0x58, 0xEA, 0x68, 0x68, 0x00, 0x00, 0x40}, none, 0, 0, 0, ReqIrq, 0x24));
  Put("cpu", "cli-stop", Cpu(0x0600, {0x58, 0xEA, 0xEA}, none, 0, 0, 0, ReqStop, 0x24));
  Put("cpu", "decimal",
      Cpu(0x0700, {0xF8, 0x18, 0xA9, 0x99, 0x69, 0x01, 0x38, 0xE9, 0x02, 0x6C, 0x00, 0x07}, none, 0, 0, 0));
  Put("cpu", "empty", {});
}

// ---- INI: names are indices into the fuzzer's alphabet
Bytes Name(std::string_view s) {
  static const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  Bytes b;
  U8(b, static_cast<unsigned>(s.size() - 1));
  for (char c : s) U8(b, static_cast<unsigned>(alphabet.find(c)));
  return b;
}

Bytes Ini(std::string_view sec, std::string_view key, std::string_view other, std::string_view value, bool viaFile,
          std::string_view text) {
  Bytes b = Name(sec);
  Bytes k = Name(key);
  b.insert(b.end(), k.begin(), k.end());
  U8(b, 1);  // the other key is in the same section
  Bytes o = Name(other);
  b.insert(b.end(), o.begin(), o.end());
  U8(b, static_cast<unsigned>(value.size()));
  Str(b, value);
  U8(b, viaFile ? 0 : 200);
  U32(b, 0x80000000u);
  Str(b, text);
  return b;
}

void IniSeeds() {
  const std::string def = DefaultSettingsText;
  Put("ini", "replace", Ini("rom", "aktivni", "opis1", "3", true, def));
  Put("ini", "add-key", Ini("ekran", "novi", "x2", " 0x10 ", false, def));
  Put("ini", "add-section", Ini("novo", "k", "k2", "v", true, def));
  Put("ini", "lf-no-end",
      Ini("kazeta", "datoteka", "zvuk", "/tmp/a.tap", true,
          "; comment\n[KAZETA]\nZvuk = $1\ndatoteka=x\n[rom]\naktivni=abc"));
  Put("ini", "cr-only", Ini("a", "b", "c", "1", false, "[a]\rb=2\r\r[a]\nc=3"));
  Put("ini", "empty", Ini("x", "y", "z", "", true, ""));
}

// ---- settings: mode byte, then the file
void SettingsSeeds() {
  auto withText = [](unsigned mode, std::string_view text) {
    Bytes b;
    U8(b, mode);
    Str(b, text);
    return b;
  };
  Put("settings", "default", withText(0, DefaultSettingsText));
  Put("settings", "absent", withText(3, ""));
  Put("settings", "hand-edited",
      withText(0,
               "[rom]\r\nopis3=slobodni ROM\r\nbas3=lurak-bas.rom\r\ncrt3=lurak-crt.rom\r\n"
               "[ekran]\r\nx2=abc\r\n[emulacija]\r\nuspori=0x1\r\n[kazeta]\r\nzvuk=-5\r\n"
               "datoteka=/nonexistent/tape.tap\r\n; a note the user keeps\r\n"));
  Put("settings", "lf-duplicates",
      withText(1, "[rom]\naktivni=$7FFFFFFF\n[ROM]\naktivni=1\n[kazeta]\nturbo = 1 \ndatoteka=\n[ekran]\nyk=-1"));
  Put("settings", "empty-file", withText(0, ""));
  Put("settings", "named-tape", withText(0, "[kazeta]\r\nzvuk=0\r\nturbo=1\r\ndatoteka=kaseta.tap\r\n"));
}

// ---- ROM sets: set, then each image as length, bytes
void RomSeeds() {
  auto image = [](Bytes& b, size_t len, uint8_t fill) {
    U16(b, static_cast<unsigned>(len));
    for (size_t i = 0; i < len; ++i) U8(b, static_cast<unsigned>(fill + i));
  };
  Bytes b;
  U8(b, 1);
  image(b, 8192, 0x10);
  image(b, 8192, 0x80);
  Put("romset", "whole", b);
  b.clear();
  U8(b, 2);
  image(b, 100, 1);
  image(b, 10, 2);
  Put("romset", "short-bas", b);
  b.clear();
  U8(b, 4);
  image(b, 9000, 3);
  image(b, 0, 0);
  Put("romset", "long-bas-empty-crt", b);
  b.clear();
  U8(b, 3);
  image(b, 8192, 4);
  image(b, 8191, 5);
  Put("romset", "short-crt", b);
  b.clear();
  U8(b, 250);
  U32(b, 0);
  Put("romset", "set-0", b);
  b.clear();
  U8(b, 250);
  U32(b, 0x80000000u);
  Put("romset", "set-min", b);
}

// ---- tape files: a directory of 20 entries and some data
Bytes TapeFile(const std::vector<std::tuple<uint32_t, std::string, char, unsigned, unsigned>>& entries,
               size_t dataSize) {
  Bytes b(TapeDirectorySize, 0);
  for (size_t i = 0; i < 20; ++i) b[18 * i + 13] = ' ';
  size_t i = 0;
  for (const auto& [offset, name, kind, v1, v2] : entries) {
    uint8_t* e = b.data() + 18 * i++;
    e[0] = offset & 0xFF;
    e[1] = (offset >> 8) & 0xFF;
    e[2] = (offset >> 16) & 0xFF;
    std::memset(e + 3, ' ', 10);
    std::memcpy(e + 3, name.data(), std::min<size_t>(name.size(), 10));
    e[13] = static_cast<uint8_t>(kind);
    e[14] = v1 & 0xFF;
    e[15] = static_cast<uint8_t>(v1 >> 8);
    e[16] = v2 & 0xFF;
    e[17] = static_cast<uint8_t>(v2 >> 8);
  }
  for (size_t k = 0; k < dataSize; ++k) b.push_back(static_cast<uint8_t>(0xA5 ^ k));
  return b;
}

void TapeSeeds() {
  Put("tapefile", "three-blocks",
      TapeFile({{360, "PRVI", 'B', 7, 0}, {460, "DRUGI", 'B', 1234, 0}, {560, "PODACI", 'D', 0x1A2B, 0x00FF}}, 300));
  Bytes gaps = TapeFile({{360, "A", 'B', 1, 0}, {0xFFFFFF, "DALEKO", 'B', 2, 0}}, 40);
  gaps[18 * 5 + 13] = 'B';  // a used entry behind empty ones
  gaps[18 * 5 + 0] = 0xFE;
  gaps[18 * 5 + 1] = 0xFF;
  gaps[18 * 5 + 2] = 0x0F;
  Put("tapefile", "gaps-and-far-offsets", gaps);
  Put("tapefile", "short", Bytes(100, 'B'));
  Put("tapefile", "empty", {});
  Put("tapefile", "zero-directory", Bytes(400, 0));
}

// ---- tape player: where, position, mask, counts, turbo, zvuk, uspori, SoundLength, reads, cycles
// between reads (17, about the free ROM loader's), image
Bytes Player(unsigned where, uint32_t pos, unsigned mask, unsigned turbo, unsigned zvuk, uint32_t sound, unsigned reads,
             const Bytes& image) {
  Bytes b;
  U8(b, where);
  U32(b, pos);
  U8(b, mask);
  U8(b, 0);
  U8(b, 0);
  U8(b, turbo);
  U8(b, zvuk);
  U8(b, 1);
  U32(b, sound);
  U16(b, reads);
  U8(b, 16);  // 1 + 16 cycles between reads
  b.insert(b.end(), image.begin(), image.end());
  return b;
}

void PlayerSeeds() {
  Put("tapeplayer", "a5-tones", Player(0, 360, 1, 0, 1, 0, 1000, {0xA5, 0x00, 0xFF}));
  Put("tapeplayer", "turbo", Player(0, 360, 1, 1, 1, 0, 5000, {0x5A, 0x33}));
  Put("tapeplayer", "end-of-image", Player(1, 5, 0x40, 0, 1, 0, 9000, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  Put("tapeplayer", "full-buffer", Player(0, 1000, 1, 0, 7, 199990, 3000, {0xFF, 0x01}));
  Put("tapeplayer", "beyond", Player(3, 0x7FFFFFFF, 1, 1, 1, 0, 100, {0x01}));
  Put("tapeplayer", "no-tape", Player(3, 0xFFFFFFFF, 0, 1, 1, 0, 100, {}));
}

// ---- snapshots: what the library writes
void SnapshotSeeds() {
  FuzzMachine fm;
  Machine& m = fm.m;
  for (size_t a = 0; a < 0x8000; ++a) m.Memory[a] = static_cast<uint8_t>(a >> 4);
  m.Cpu.Period = DefaultPeriod;
  m.Cpu.PC = 0x0400;
  m.Cpu.S = 0xF8;
  m.Cpu.P = 0x24;
  const uint8_t program[] = {0xA2, 0x00, 0xBD, 0xFC, 0x87, 0x9D, 0x00, 0x60, 0x8D, 0x00, 0x88, 0xE8, 0x4C, 0x02, 0x04};
  std::memcpy(m.Memory.data() + 0x400, program, sizeof program);
  Bytes image = SnapshotImage(m);
  Put("snapshot", "running", image);
  Put("snapshot", "short", Bytes(image.begin(), image.begin() + 1000));
  Put("snapshot", "empty", {});
}

// Label files: ld65's form and the plain list, comments, line ends of both
// kinds, names given twice, and a file refused at its last line.
void SymbolSeeds() {
  auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  Put("symbols", "ld65",
      text("al 00C000 .Reset\nal 00C003 .MainLoop\nal 00E4D6 .ClearScreen\nal 000040 .ptr\nal 00FFFA .nmi\n"));
  Put("symbols", "plain", text("C000 reset\n$0200 buffer\n0x0300 other\n\tFFFF   last  \n6000 screen\n"));
  Put("symbols", "comments-crlf", text("; made by hand\r\n# another\r\n\r\nal 00C000 .start\r\nD000 table\r\n"));
  Put("symbols", "twice", text("C000 one\nC000 two\nD000 one\nal 00C000 .one\n"));
  Put("symbols", "refused", text("C000 fine\nD000 also_fine\nnot a label\n"));
  Put("symbols", "empty", {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz-make-seeds <corpus folder>\n");
    return 2;
  }
  root = argv[1];
  CpuSeeds();
  IniSeeds();
  SettingsSeeds();
  RomSeeds();
  TapeSeeds();
  PlayerSeeds();
  SnapshotSeeds();
  SymbolSeeds();
  return 0;
}
