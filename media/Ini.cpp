#include "media/Ini.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "media/FileIo.h"
#include "media/IoError.h"

namespace lurak {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// One line of the file: [begin, end) is its content without the line end,
// next is where the following line starts.
struct Line {
  size_t begin, end, next;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  // An editor's UTF-8 byte order mark is not part of the first line.
  size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    if (end > pos && text[end - 1] == '\r') --end;
    lines.push_back({pos, end, next});
    pos = next;
  }
  return lines;
}

// The section a header line names, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view content) {
  std::string_view s = Trim(content);
  if (s.empty() || s.front() != '[') return std::nullopt;
  s.remove_prefix(1);
  size_t close = s.find(']');
  if (close != std::string_view::npos) s = s.substr(0, close);
  return Trim(s);
}

// Where key's line is, and its section: found is the index of the key's
// line, sectionEnd the index after the last non-blank line of the first
// matching section (npos when there is no such section).
struct Location {
  size_t found = std::string_view::npos;
  size_t sectionEnd = std::string_view::npos;
};

Location Find(std::string_view text, const std::vector<Line>& lines, std::string_view section,
              std::string_view key) {
  Location loc;
  bool inSection = false;
  bool firstSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view content = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
    if (auto name = SectionName(content)) {
      inSection = SameName(*name, section);
      firstSection = inSection && loc.sectionEnd == std::string_view::npos;
      if (firstSection) loc.sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (firstSection && !Trim(content).empty()) loc.sectionEnd = i + 1;
    std::string_view s = Trim(content);
    if (s.empty() || s.front() == ';') continue;
    size_t eq = content.find('=');
    if (eq == std::string_view::npos) continue;
    if (SameName(Trim(content.substr(0, eq)), key)) {
      loc.found = i;
      return loc;
    }
  }
  return loc;
}

// The line end of a new line: that of the line it follows, or else the
// file's first, or CR LF for a file without any.
std::string_view LineEnd(std::string_view text, const Line* after) {
  if (after && after->next > after->end) return after->next - after->end == 2 ? "\r\n" : "\n";
  size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return "\r\n";
  return nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

std::optional<std::string> ReadWhole(const std::string& path) {
  try {
    InFile in(path);
    std::string text;
    std::vector<uint8_t> chunk(65536);
    for (;;) {
      size_t n = in.ReadAt(text.size(), chunk.data(), chunk.size());
      text.append(reinterpret_cast<const char*>(chunk.data()), n);
      if (n < chunk.size()) break;
    }
    in.Close();
    return text;
  } catch (const IoError&) {
    return std::nullopt;
  }
}

}  // namespace

std::string IniGetString(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view def) {
  std::vector<Line> lines = SplitLines(text);
  Location loc = Find(text, lines, section, key);
  if (loc.found == std::string_view::npos) return std::string(def);
  const Line& l = lines[loc.found];
  std::string_view content = text.substr(l.begin, l.end - l.begin);
  return std::string(Trim(content.substr(content.find('=') + 1)));
}

std::string IniPutString(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
  std::vector<Line> lines = SplitLines(text);
  Location loc = Find(text, lines, section, key);
  std::string out;
  out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
  if (loc.found != std::string_view::npos) {
    // Everything up to the '=' stays, as does the line's own end.
    const Line& l = lines[loc.found];
    size_t valueStart = text.find('=', l.begin) + 1;
    out.append(text.substr(0, valueStart));
    out.append(value);
    out.append(text.substr(l.end));
    return out;
  }
  if (loc.sectionEnd != std::string_view::npos) {
    const Line& last = lines[loc.sectionEnd - 1];
    std::string_view eol = LineEnd(text, &last);
    std::string keyLine = std::string(key) + "=" + std::string(value) + std::string(eol);
    out.append(text.substr(0, last.next));
    if (text[last.next - 1] != '\n') out.append(eol);  // the file's last line had no end
    out.append(keyLine);
    out.append(text.substr(last.next));
    return out;
  }
  std::string_view eol = LineEnd(text, lines.empty() ? nullptr : &lines.back());
  out.append(text);
  if (!text.empty() && text.back() != '\n') out.append(eol);
  out.append("[").append(section).append("]").append(eol);
  out.append(key).append("=").append(value).append(eol);
  return out;
}

int32_t IniParseInteger(std::string_view value, int32_t def) {
  std::string_view s = Trim(value);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  unsigned base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return def;
  uint64_t n = 0;
  for (char c : s) {
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && Lower(c) >= 'a' && Lower(c) <= 'f')
      digit = static_cast<unsigned>(Lower(c) - 'a' + 10);
    else
      return def;
    n = n * base + digit;
    if (n > 0xFFFFFFFFull) return def;
  }
  if (base == 16) {
    // Eight hexadecimal digits are a 32-bit pattern: $FFFFFFFF is -1.
    uint32_t bits = static_cast<uint32_t>(n);
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
  }
  if (negative) {
    if (n > 0x80000000ull) return def;
    return static_cast<int32_t>(-static_cast<int64_t>(n));
  }
  if (n > static_cast<uint64_t>(INT32_MAX)) return def;
  return static_cast<int32_t>(n);
}

std::string IniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view def) {
  std::optional<std::string> text = ReadWhole(path);
  if (!text) return std::string(def);
  return IniGetString(*text, section, key, def);
}

int32_t IniReadInteger(const std::string& path, std::string_view section, std::string_view key,
                       int32_t def) {
  return IniParseInteger(IniReadString(path, section, key, ""), def);
}

void IniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value) {
  // A line end inside a value would split it into lines of its own.
  if (value.find_first_of("\r\n") != std::string_view::npos) throw IoError(UnableToWrite(path));
  // Write through the link to the file a link names, keeping the file's
  // permissions.
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    ::free(real);
  }
  std::string text;
  int permissions = -1;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    std::optional<std::string> old = ReadWhole(target);
    if (!old || S_ISDIR(st.st_mode)) throw IoError(UnableToWrite(path));
    text = std::move(*old);
    permissions = static_cast<int>(st.st_mode & 07777);
  } else if (errno != ENOENT) {
    throw IoError(UnableToWrite(path));
  }
  try {
    std::string updated = IniPutString(text, section, key, value);
    ReplaceFile(target, updated.data(), updated.size(), permissions);
  } catch (const IoError&) {
    throw IoError(UnableToWrite(path));
  }
}

void IniWriteInteger(const std::string& path, std::string_view section, std::string_view key,
                     int32_t value) {
  IniWriteString(path, section, key, std::to_string(value));
}

}  // namespace lurak
