// SPDX-License-Identifier: MIT
#include "media/BasicProgram.h"

#include <algorithm>
#include <cstdio>

#include "media/FileIo.h"

namespace lurak::tap {

namespace {

constexpr std::string_view RemWord = "REM";
constexpr std::string_view DataWord = "DATA";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The token of the keyword that starts text at i, or 0.
uint8_t KeywordAt(std::string_view text, size_t i) {
  const std::vector<std::string_view>& words = BasicKeywords();
  for (size_t k = 0; k < words.size(); ++k) {
    const std::string_view w = words[k];
    if (text.size() - i < w.size()) continue;
    bool match = true;
    for (size_t j = 0; j < w.size() && match; ++j) match = Upper(text[i + j]) == w[j];
    if (match) return static_cast<uint8_t>(FirstToken + k);
  }
  return 0;
}

std::string_view Keyword(uint8_t token) {
  const std::vector<std::string_view>& words = BasicKeywords();
  const size_t k = static_cast<size_t>(token - FirstToken);
  if (token < FirstToken || k >= words.size()) {
    char text[48];
    std::snprintf(text, sizeof text, "the byte %02X is no BASIC token", token);
    throw TapeError(text);
  }
  return words[k];
}

std::string Where(const std::string& source, size_t line) { return source + " line " + std::to_string(line) + ": "; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte that a program's text holds but that cannot stand in a text file
// as itself: control bytes, and the backslash that starts an escape.
bool Escaped(unsigned char b) { return b < 0x20 || b == 0x7F || b == '\\'; }

// The line with its escapes \xNN read back into the bytes they stand for.
// Only the bytes a listing escapes are taken so; any other backslash is
// itself.
std::string Unescape(std::string_view line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
      const int hi = HexDigit(line[i + 2]), lo = HexDigit(line[i + 3]);
      const int b = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
      if (b > 0 && Escaped(static_cast<unsigned char>(b))) {
        out.push_back(static_cast<char>(b));
        i += 3;
        continue;
      }
    }
    out.push_back(line[i]);
  }
  return out;
}

}  // namespace

const std::vector<std::string_view>& BasicKeywords() {
  static const std::vector<std::string_view> words = {
#include "media/BasicKeywords.inc"
  };
  return words;
}

std::vector<uint8_t> TokeniseBody(std::string_view text) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
    } else if (c == '"') {
      // a string, to its closing quote or the end of the line
      out.push_back('"');
      for (++i; i < text.size(); ++i) {
        out.push_back(static_cast<uint8_t>(text[i]));
        if (text[i] == '"') {
          ++i;
          break;
        }
      }
    } else if (const uint8_t token = KeywordAt(text, i)) {
      out.push_back(token);
      const std::string_view word = Keyword(token);
      i += word.size();
      if (word == RemWord) {
        out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(i), text.end());
        i = text.size();
      } else if (word == DataWord) {
        // as it stands, up to the first colon outside quotes
        bool quoted = false;
        for (; i < text.size() && (quoted || text[i] != ':'); ++i) {
          if (text[i] == '"') quoted = !quoted;
          out.push_back(static_cast<uint8_t>(text[i]));
        }
      }
    } else {
      out.push_back(static_cast<uint8_t>(Upper(c)));
      ++i;
    }
  }
  return out;
}

std::string ListBody(const std::vector<uint8_t>& body) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    const uint8_t b = body[i];
    if (b < FirstToken) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    const std::string_view word = Keyword(b);
    if (!out.empty()) {
      const char last = out.back();
      if ((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z') || IsDigit(last) || last == '$' || last == '"' ||
          last == ')')
        out.push_back(' ');
    }
    out.append(word);
    if (word == RemWord || word == DataWord || i + 1 == body.size()) continue;
    const char next = static_cast<char>(body[i + 1]);
    if (std::string_view("():,;").find(next) == std::string_view::npos) out.push_back(' ');
  }
  return out;
}

std::vector<BasicLine> ParseBasicText(std::string_view text, const std::string& source) {
  std::vector<BasicLine> lines;
  size_t lineNo = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      if (c < 0x20 || c > 0x7E) {
        char what[96];
        std::snprintf(what, sizeof what, "the character 0x%02X in column %zu is not printable ASCII (0x20 to 0x7E)", c,
                      i + 1);
        throw BasicError(Where(source, lineNo) + what, BasicFault::NotPrintable, lineNo, c,
                         static_cast<unsigned>(i + 1));
      }
    }
    size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos) continue;  // blank
    if (!IsDigit(line[i]))
      throw BasicError(Where(source, lineNo) + "a program line starts with its line number", BasicFault::NoLineNumber,
                       lineNo);
    unsigned number = 0;
    const size_t first = i;
    for (; i < line.size() && IsDigit(line[i]); ++i) {
      number = number * 10 + static_cast<unsigned>(line[i] - '0');
      if (number > MaxLineNumber)
        throw BasicError(Where(source, lineNo) + "the line number " +
                             std::string(line.substr(first, line.find_first_not_of("0123456789", first) - first)) +
                             " is out of range (0 to 32767)",
                         BasicFault::NumberOutOfRange, lineNo, number);
    }
    if (!lines.empty() && number <= lines.back().number)
      throw BasicError(Where(source, lineNo) + "line " + std::to_string(number) + " comes after line " +
                           std::to_string(lines.back().number) + ": the numbers must ascend",
                       BasicFault::NotAscending, lineNo, number, lines.back().number);
    BasicLine l{number, TokeniseBody(Unescape(line.substr(i)))};
    if (l.body.size() > MaxBodyBytes)
      throw BasicError(Where(source, lineNo) + "line " + std::to_string(number) + " is too long: " +
                           std::to_string(l.body.size()) + " bytes tokenised, at most " + std::to_string(MaxBodyBytes),
                       BasicFault::LineTooLong, lineNo, number, static_cast<unsigned>(l.body.size()));
    lines.push_back(std::move(l));
  }
  if (lines.empty()) throw BasicError(source + ": no program lines", BasicFault::NoLines);
  return lines;
}

std::vector<uint8_t> EncodeBasicProgram(const std::vector<BasicLine>& lines) {
  std::vector<uint8_t> out;
  for (const BasicLine& l : lines) {
    out.push_back(static_cast<uint8_t>(l.body.size() + 4));
    out.push_back(static_cast<uint8_t>(l.number & 0xFF));
    out.push_back(static_cast<uint8_t>(l.number >> 8));
    out.insert(out.end(), l.body.begin(), l.body.end());
    out.push_back(0);
  }
  out.push_back(0);
  if (RamLow + out.size() > BasicEnd)
    throw BasicError("the program takes " + std::to_string(out.size()) + " bytes; BASIC's memory holds " +
                         std::to_string(BasicEnd - RamLow),
                     BasicFault::ProgramTooLong, 0, static_cast<unsigned>(out.size()), BasicEnd - RamLow);
  return out;
}

std::vector<BasicLine> DecodeBasicProgram(const std::vector<uint8_t>& bytes) {
  std::vector<BasicLine> lines;
  size_t p = 0;
  auto damaged = [&](const std::string& what) {
    return TapeError("damaged BASIC program: " + what + " at offset " + std::to_string(p));
  };
  while (true) {
    if (p >= bytes.size()) throw damaged("the end byte is missing");
    const size_t length = bytes[p];
    if (length == 0) break;
    if (length < 4) throw damaged("a line length of " + std::to_string(length));
    if (bytes.size() - p < length) throw damaged("a line runs past the end");
    const unsigned number = static_cast<unsigned>(bytes[p + 1] | bytes[p + 2] << 8);
    if (number > MaxLineNumber) throw damaged("the line number " + std::to_string(number));
    if (!lines.empty() && number <= lines.back().number)
      throw damaged("line " + std::to_string(number) + " after line " + std::to_string(lines.back().number));
    if (bytes[p + length - 1] != 0) throw damaged("line " + std::to_string(number) + " has no terminator");
    BasicLine l{number, std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(p + 3),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(p + length - 1))};
    for (uint8_t b : l.body)
      if (b == 0 || (b >= FirstToken && b - FirstToken >= static_cast<int>(BasicKeywords().size())))
        throw damaged("line " + std::to_string(number) + " holds a byte that is no text and no token");
    lines.push_back(std::move(l));
    p += length;
  }
  if (p + 1 != bytes.size()) throw damaged("bytes follow the end byte");
  return lines;
}

std::string ListBasicProgram(const std::vector<BasicLine>& lines) {
  std::string text;
  for (const BasicLine& l : lines) {
    text += std::to_string(l.number) + " ";
    for (const char c : ListBody(l.body)) {
      if (Escaped(static_cast<unsigned char>(c))) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
        text += hex;
      } else {
        text += c;
      }
    }
    text += "\n";
  }
  return text;
}

Recording BasicRecording(const std::string& name, const std::vector<BasicLine>& lines) {
  Recording r;
  r.name = name;
  r.load = BasicLoad;
  r.start = BasicLoad;
  r.data = EncodeBasicProgram(lines);
  return r;
}

std::vector<unsigned> LinesNotReadBack(const std::vector<BasicLine>& lines) {
  std::vector<unsigned> differ;
  for (const BasicLine& l : lines) {
    bool same = false;
    try {
      const std::vector<BasicLine> back = ParseBasicText(ListBasicProgram({l}), "");
      same = back.size() == 1 && back[0] == l;
    } catch (const TapeError&) {
      // a listing that does not read back at all
    }
    if (!same) differ.push_back(l.number);
  }
  return differ;
}

std::string ReadBackWarning(const std::vector<BasicLine>& lines) {
  const std::vector<unsigned> differ = LinesNotReadBack(lines);
  if (differ.empty()) return {};
  std::string numbers;
  for (size_t i = 0; i < differ.size() && i < 8; ++i) numbers += (i ? ", " : "") + std::to_string(differ[i]);
  if (differ.size() > 8) numbers += ", ...";
  return std::string(differ.size() == 1 ? "line " : "lines ") + numbers +
         " would read back from the text as other bytes (letters typed apart that spell a keyword, or bytes no "
         "typed text makes); a tape of the program keeps every byte";
}

std::vector<BasicLine> ProgramInMemory(std::span<const uint8_t> memory) {
  if (memory.size() < BasicEnd) throw TapeError("the memory does not reach the end of BASIC's memory");
  // Line by line as far as the lengths lead, within BASIC's memory; the
  // lines themselves are checked as a recording's are.
  size_t p = RamLow;
  while (memory[p] != 0) {
    char where[96];
    if (memory[p] < 4) {
      std::snprintf(where, sizeof where, "no BASIC program in memory: a line length of %u at %04zX", memory[p], p);
      throw TapeError(where);
    }
    p += memory[p];
    if (p >= BasicEnd) {
      std::snprintf(where, sizeof where, "no BASIC program in memory: its lines run past %04X", BasicEnd - 1);
      throw TapeError(where);
    }
  }
  const std::vector<uint8_t> bytes(memory.begin() + RamLow, memory.begin() + static_cast<std::ptrdiff_t>(p + 1));
  try {
    return DecodeBasicProgram(bytes);
  } catch (const TapeError& e) {
    throw TapeError(std::string("no BASIC program in memory: ") + e.what());
  }
}

BasicFileKind BasicFileKindOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return BasicFileKind::Text;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = Upper(c);
  return ext == "TAP" ? BasicFileKind::Tape : BasicFileKind::Text;
}

std::vector<BasicLine> BasicFileProgram(std::span<const uint8_t> bytes, BasicFileKind kind, const std::string& source) {
  std::vector<BasicLine> lines;
  if (kind == BasicFileKind::Text) {
    lines = ParseBasicText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), source);
  } else {
    // The first BASIC recording, as LOAD without a name takes it, passing
    // over machine code; a damaged recording before it may have been it.
    const std::vector<uint8_t> tape(bytes.begin(), bytes.end());
    const std::array<uint8_t, TapeDirectorySize> dir = Directory(tape);
    std::string damaged;
    bool found = false;
    for (const TapeListLine& entry : BuildTapeList(dir)) {
      if (entry.text.size() <= 11 || entry.text[11] != 'B') continue;
      Recording r;
      try {
        r = DecodeRecording(tape, static_cast<size_t>(TapeEntryOffset(dir, entry.entry)));
      } catch (const TapeError& e) {
        if (damaged.empty()) damaged = e.what();
        continue;
      }
      if (!IsBasic(r)) continue;
      try {
        lines = DecodeBasicProgram(r.data);
      } catch (const TapeError& e) {
        throw BasicError(source + ": " + r.name + ": " + e.what(), BasicFault::DamagedProgram);
      }
      found = true;
      break;
    }
    if (!found && !damaged.empty()) throw BasicError(source + ": " + damaged, BasicFault::DamagedRecording);
    if (!found) throw BasicError(source + ": the tape holds no BASIC recording", BasicFault::NoBasicRecording);
  }
  EncodeBasicProgram(lines);  // what LOAD refuses as too long is refused
  return lines;
}

std::vector<BasicLine> ReadBasicFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadFileHead(path, MaxBasicFileBytes);
  if (bytes.size() > MaxBasicFileBytes)
    throw BasicError(path + ": too large for a BASIC program", BasicFault::FileTooLarge);
  return BasicFileProgram(bytes, BasicFileKindOf(path), path);
}

std::string RecordingNameFor(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  // A UTF-8 character is one stand-in, not one for each of its bytes.
  std::string out;
  for (size_t i = 0; i < name.size() && out.size() < NameSize; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80 && c < 0xC0) continue;
    out.push_back(c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '_');
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "PROGRAM" : out;
}

std::vector<uint8_t> BasicFileBytes(const std::vector<BasicLine>& lines, BasicFileKind kind, const std::string& name) {
  if (lines.empty()) throw TapeError("the BASIC program is empty");
  if (kind == BasicFileKind::Tape) return BuildTape({BasicRecording(name, lines)});
  EncodeBasicProgram(lines);  // a text that would be refused as too long is not written
  const std::string text = ListBasicProgram(lines);
  return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteBasicFile(const std::vector<BasicLine>& lines, const std::string& path) {
  const std::vector<uint8_t> bytes = BasicFileBytes(lines, BasicFileKindOf(path), RecordingNameFor(path));
  ReplaceFile(path, bytes.data(), bytes.size());
}

}  // namespace lurak::tap
