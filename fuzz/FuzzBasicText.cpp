// SPDX-License-Identifier: MIT
// lurak-tap's BASIC reader with any bytes: as program text for `basic`, and
// as the data of a BASIC recording for `extract`. Text is refused only with
// a message naming the file; what it accepts is a program as LOAD takes it,
// whose bytes decode back to the same lines. Bytes as a program are refused
// only as damaged; what decodes encodes back to the very bytes and lists as
// printable text that reads back line for line. The bytes are also memory
// holding a program from 0x0400, and a tape file to take one from.
#include <algorithm>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "media/BasicProgram.h"

using namespace lurak::tap;

namespace {

bool SameLines(const std::vector<BasicLine>& a, const std::vector<BasicLine>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].number != b[i].number || a[i].body != b[i].body) return false;
  return true;
}

void CheckText(std::string_view text) {
  std::vector<BasicLine> lines;
  try {
    lines = ParseBasicText(text, "p.bas");
  } catch (const TapeError& e) {
    FUZZ_CHECK(std::string(e.what()).rfind("p.bas", 0) == 0, std::string("refusal: ") + e.what());
    return;
  }
  FUZZ_CHECK(!lines.empty(), "no lines accepted");
  std::vector<uint8_t> bytes;
  try {
    bytes = EncodeBasicProgram(lines);
  } catch (const TapeError& e) {
    FUZZ_CHECK(std::string(e.what()).find("BASIC's memory holds") != std::string::npos,
               std::string("encode refusal: ") + e.what());
    return;
  }
  FUZZ_CHECK(SameLines(DecodeBasicProgram(bytes), lines), "the program's bytes decode to other lines");
  // The listing is text the reader takes again, line for line. Spaces are
  // not stored, so letters typed apart that spell a keyword list together
  // and read back as that keyword, as on the machine; behind a DATA made so,
  // the rest of the line stays text and may no longer fit.
  std::vector<BasicLine> again;
  try {
    again = ParseBasicText(ListBasicProgram(lines), "p.bas");
  } catch (const TapeError& e) {
    FUZZ_CHECK(std::string(e.what()).find("is too long") != std::string::npos,
               std::string("listing refused: ") + e.what());
    return;
  }
  FUZZ_CHECK(again.size() == lines.size(), "the listing has other lines");
  for (size_t i = 0; i < lines.size(); ++i)
    FUZZ_CHECK(again[i].number == lines[i].number, "the listing has other line numbers");
}

void CheckBytes(const std::vector<uint8_t>& bytes) {
  std::vector<BasicLine> lines;
  try {
    lines = DecodeBasicProgram(bytes);
  } catch (const TapeError& e) {
    FUZZ_CHECK(std::string(e.what()).rfind("damaged BASIC program: ", 0) == 0, std::string("refusal: ") + e.what());
    return;
  }
  if (RamLow + bytes.size() <= BasicEnd)
    FUZZ_CHECK(EncodeBasicProgram(lines) == bytes, "a decoded program does not encode back to its bytes");
  // The listing is printable text, its control bytes escaped, and reads
  // back line for line (or is too long, as for typed text above).
  const std::string listing = ListBasicProgram(lines);
  for (const char c : listing)
    FUZZ_CHECK(c == '\n' || (c >= 0x20 && c <= 0x7E), "the listing holds a raw control byte");
  if (lines.empty()) return;
  std::vector<BasicLine> again;
  try {
    again = ParseBasicText(listing, "p.bas");
  } catch (const TapeError& e) {
    FUZZ_CHECK(std::string(e.what()).find("is too long") != std::string::npos,
               std::string("the listing of a recording is refused: ") + e.what());
    return;
  }
  FUZZ_CHECK(again.size() == lines.size(), "the listing of a recording has other lines");
  for (size_t i = 0; i < lines.size(); ++i)
    FUZZ_CHECK(again[i].number == lines[i].number, "the listing of a recording has other line numbers");
}

// The same bytes as memory from 0x0400 (BASIC's program, as a snapshot
// holds it) and as a tape file that LOAD would take a program from: found
// or refused with a reason, and what is found lies within BASIC's memory,
// lists, and reads back line for line wherever LinesNotReadBack says so.
void CheckMemoryAndTape(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> memory(0x10000, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), memory.size() - RamLow), memory.begin() + RamLow);
  try {
    const std::vector<BasicLine> lines = ProgramInMemory(memory);
    FUZZ_CHECK(RamLow + EncodeBasicProgram(lines).size() <= BasicEnd, "a program found in memory runs past its end");
    const std::vector<unsigned> differ = LinesNotReadBack(lines);
    for (const BasicLine& l : lines) {
      if (std::find(differ.begin(), differ.end(), l.number) != differ.end()) continue;
      FUZZ_CHECK(ParseBasicText(ListBasicProgram({l}), "p.bas") == std::vector<BasicLine>{l},
                 "a line said to read back does not");
    }
  } catch (const BasicError& e) {
    FUZZ_CHECK(false, std::string("memory refused with a text fault: ") + e.what());
  } catch (const TapeError& e) {
    FUZZ_CHECK(std::string(e.what()).rfind("no BASIC program in memory: ", 0) == 0,
               std::string("refusal: ") + e.what());
  }
  try {
    const std::vector<BasicLine> lines = BasicFileProgram(bytes, BasicFileKind::Tape, "t.tap");
    FUZZ_CHECK(RamLow + EncodeBasicProgram(lines).size() <= BasicEnd, "a program taken from a tape is too long");
  } catch (const BasicError& e) {
    FUZZ_CHECK(std::string(e.what()).rfind("t.tap: ", 0) == 0 || e.fault == BasicFault::ProgramTooLong,
               std::string("tape refusal: ") + e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckText(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckBytes(std::vector<uint8_t>(data, data + size));
  CheckMemoryAndTape(std::vector<uint8_t>(data, data + size));
  return 0;
}
