// SPDX-License-Identifier: MIT
#include "media/BasicProgram.h"

#include <cstdio>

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
        throw TapeError(Where(source, lineNo) + what);
      }
    }
    size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos) continue;  // blank
    if (!IsDigit(line[i])) throw TapeError(Where(source, lineNo) + "a program line starts with its line number");
    unsigned number = 0;
    const size_t first = i;
    for (; i < line.size() && IsDigit(line[i]); ++i) {
      number = number * 10 + static_cast<unsigned>(line[i] - '0');
      if (number > MaxLineNumber)
        throw TapeError(Where(source, lineNo) + "the line number " +
                        std::string(line.substr(first, line.find_first_not_of("0123456789", first) - first)) +
                        " is out of range (0 to 32767)");
    }
    if (!lines.empty() && number <= lines.back().number)
      throw TapeError(Where(source, lineNo) + "line " + std::to_string(number) + " comes after line " +
                      std::to_string(lines.back().number) + ": the numbers must ascend");
    BasicLine l{number, TokeniseBody(Unescape(line.substr(i)))};
    if (l.body.size() > MaxBodyBytes)
      throw TapeError(Where(source, lineNo) + "line " + std::to_string(number) + " is too long: " +
                      std::to_string(l.body.size()) + " bytes tokenised, at most " + std::to_string(MaxBodyBytes));
    lines.push_back(std::move(l));
  }
  if (lines.empty()) throw TapeError(source + ": no program lines");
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
    throw TapeError("the program takes " + std::to_string(out.size()) + " bytes; BASIC's memory holds " +
                    std::to_string(BasicEnd - RamLow));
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

}  // namespace lurak::tap
