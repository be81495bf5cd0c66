// SPDX-License-Identifier: MIT
#include "media/Ini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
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

// Changes only A to Z, whatever the locale, so the bytes of a non-ASCII letter match only
// themselves.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The section a header line names, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view content) {
  std::string_view s = Trim(content);
  if (s.empty() || s.front() != '[') return std::nullopt;
  s.remove_prefix(1);
  size_t close = s.find(']');
  // Text after the ']' is ignored, and a header without one takes the rest of the line: "[video"
  // names the section "video".
  if (close != std::string_view::npos) s = s.substr(0, close);
  return Trim(s);
}

std::string LowerName(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = Lower(c);
  return s;
}

std::string KeyId(std::string_view section, std::string_view key) { return LowerName(section) + '\n' + LowerName(key); }

bool EndsLine(const std::string& line) { return !line.empty() && line.back() == '\n'; }

}  // namespace

IniText::IniText(std::string_view text) {
  // An editor's UTF-8 byte order mark is not part of the first line.
  if (text.starts_with("\xEF\xBB\xBF")) {
    bom_ = text.substr(0, 3);
    text.remove_prefix(3);
  }
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    // The line feed stays in the line, so joining the lines gives back the same bytes; a last line
    // without one is kept as it is.
    lines_.emplace_back(text.substr(pos, next - pos));
    pos = next;
  }
  // Keys count in every occurrence of their section, the first one found
  // wins; a new key goes to the first occurrence.
  std::string section;
  bool inSection = false, firstOccurrence = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view content = std::string_view(lines_[i]).substr(0, ContentSize(i));
    if (auto name = SectionName(content)) {
      section = LowerName(*name);
      inSection = true;
      // emplace inserts only a name not seen before, so a repeated header keeps the earlier
      // insertion point and turns firstOccurrence off.
      firstOccurrence = sectionEnds_.emplace(section, i + 1).second;
      continue;
    }
    // Lines above the first header belong to no section and cannot be found by Get.
    if (!inSection) continue;
    const std::string_view s = Trim(content);
    // Comments move the insertion point too, blank lines do not. In "[a]", "x=1", "", "[b]" the
    // end of "a" is 2, so a new key lands right below "x=1" and the blank line still separates the
    // sections.
    if (firstOccurrence && !s.empty()) sectionEnds_[section] = i + 1;
    if (s.empty() || s.front() == ';') continue;
    const size_t eq = content.find('=');
    if (eq == std::string_view::npos) continue;
    keys_.emplace(section + '\n' + LowerName(Trim(content.substr(0, eq))), i);
  }
}

// The length without the line end: "x=1" followed by CR LF gives 3. A last line that ends in a
// bare CR loses that CR as well.
size_t IniText::ContentSize(size_t line) const {
  const std::string& l = lines_[line];
  size_t end = EndsLine(l) ? l.size() - 1 : l.size();
  if (end > 0 && l[end - 1] == '\r') --end;
  return end;
}

// The line end of a new line: that of the line it follows, or else the
// file's first, or CR LF for a file without any.
std::string_view IniText::LineEnd(size_t after) const {
  if (after < lines_.size()) {
    // A length of 2 is CR LF; 0 is a last line without an end, which leaves the choice to the
    // search below.
    const size_t ending = lines_[after].size() - ContentSize(after);
    if (ending > 0) return ending == 2 ? "\r\n" : "\n";
  }
  for (const std::string& l : lines_) {
    if (!EndsLine(l)) continue;
    const bool cr = l.size() >= 2 ? l[l.size() - 2] == '\r' : false;
    return cr ? "\r\n" : "\n";
  }
  return "\r\n";
}

// Both maps hold line numbers, so entries at or after the insertion point move down by one. The
// section being extended has its end exactly at that point and moves too, which puts its next new
// key after this one.
void IniText::Insert(size_t at, std::string line) {
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  for (auto& [id, index] : keys_)
    if (index >= at) ++index;
  for (auto& [name, end] : sectionEnds_)
    if (end >= at) ++end;
}

std::string IniText::Get(std::string_view section, std::string_view key, std::string_view def) const {
  auto it = keys_.find(KeyId(section, key));
  if (it == keys_.end()) return std::string(def);
  const std::string_view content = std::string_view(lines_[it->second]).substr(0, ContentSize(it->second));
  // Indexed lines have an '=', as the constructor and Put index no others. The first one divides
  // the line, so "a=b=c" gives "b=c".
  return std::string(Trim(content.substr(content.find('=') + 1)));
}

// A missing key reads as empty text, which IniParseInteger turns into def.
int32_t IniText::GetInteger(std::string_view section, std::string_view key, int32_t def) const {
  return IniParseInteger(Get(section, key, ""), def);
}

// The value must hold no line end, because the index counts an entry as one line; IniWriteString
// checks this before it calls.
void IniText::Put(std::string_view section, std::string_view key, std::string_view value) {
  const std::string id = KeyId(section, key);
  if (auto it = keys_.find(id); it != keys_.end()) {
    // Everything up to the '=' stays, as does the line's own end.
    std::string& l = lines_[it->second];
    // For "Vol = 3" with CR LF, valueStart is 5 and the content size 7, so putting 8 gives "Vol
    // =8" with the same CR LF. Blanks around the old value go with it.
    const size_t valueStart = l.find('=') + 1;
    l = l.substr(0, valueStart) + std::string(value) + l.substr(ContentSize(it->second));
    return;
  }
  const std::string keyLine = std::string(key) + "=" + std::string(value);
  if (auto it = sectionEnds_.find(LowerName(section)); it != sectionEnds_.end()) {
    // At least 1, since a section's end lies below its header; the line at - 1 therefore exists.
    const size_t at = it->second;
    const std::string eol(LineEnd(at - 1));
    if (!EndsLine(lines_[at - 1])) lines_[at - 1] += eol;  // the file's last line had no end
    Insert(at, keyLine + eol);
    // Added only after Insert, which would otherwise shift the new entry one line too far.
    keys_.emplace(id, at);
    return;
  }
  const std::string eol(LineEnd(lines_.empty() ? 0 : lines_.size() - 1));
  if (!lines_.empty() && !EndsLine(lines_.back())) lines_.back() += eol;
  // In a text that is only a byte order mark, the header goes on the second line, not directly
  // behind the mark.
  if (lines_.empty() && !bom_.empty()) lines_.push_back(eol);
  lines_.push_back("[" + std::string(section) + "]" + eol);
  lines_.push_back(keyLine + eol);
  // Taken after both lines are in, so the end is the line after the new key.
  sectionEnds_.emplace(LowerName(section), lines_.size());
  keys_.emplace(id, lines_.size() - 1);
}

std::string IniText::Text() const {
  size_t size = bom_.size();
  for (const std::string& l : lines_) size += l.size();
  std::string out;
  out.reserve(size);
  out += bom_;
  for (const std::string& l : lines_) out += l;
  return out;
}

std::string IniGetString(std::string_view text, std::string_view section, std::string_view key, std::string_view def) {
  return IniText(text).Get(section, key, def);
}

std::string IniPutString(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
  IniText ini(text);
  ini.Put(section, key, value);
  return ini.Text();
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
  // A sign or a prefix with no digits behind it, such as "-", "$" or "0x", gives def, as empty
  // text does.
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
    // Tested after each digit, so n is at most 0xFFFFFFFF before the next step and the 64-bit
    // product cannot overflow, however long the text.
    if (n > 0xFFFFFFFFull) return def;
  }
  if (base == 16) {
    // Eight hexadecimal digits are a 32-bit pattern: $FFFFFFFF is -1.
    uint32_t bits = static_cast<uint32_t>(n);
    // Unsigned negation wraps: "-$1" becomes the pattern FFFFFFFF, which is -1.
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
  }
  if (negative) {
    // The negative side reaches one further than the positive: "-2147483648" is accepted,
    // "2147483648" gives def.
    if (n > 0x80000000ull) return def;
    return static_cast<int32_t>(-static_cast<int64_t>(n));
  }
  if (n > static_cast<uint64_t>(INT32_MAX)) return def;
  return static_cast<int32_t>(n);
}

std::optional<std::string> IniReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadFileHead(path, IniFileLimit);
  } catch (const IoError&) {
    return std::nullopt;
  }
  // Thrown outside the try block, so a file that is too long is not reported as missing.
  // ReadFileHead returns up to one byte more than the limit, which is what makes the difference
  // visible here.
  if (bytes.size() > IniFileLimit) throw IoError(FileTooLarge(path));
  return std::string(bytes.begin(), bytes.end());
}

namespace {

// An advisory lock on the folder that holds a file, held while the object
// lives: programs that update the file at once take turns, so that none
// replaces it with a text read before another's change. The folder, not the
// file: a replace puts a new file under the name, and a lock on the file it
// replaced would be no lock for the next program. Nothing is locked where
// the folder cannot be opened or locks fail.
class FolderLock {
 public:
  explicit FolderLock(const std::string& file) {
    fd_ = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    int rc;
    while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

void IniUpdateFile(const std::string& path, const std::function<void(IniText&)>& edit) {
  const FolderLock lock(path);
  std::string text;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    // Only a regular file is read back: a pipe or device is refused unread.
    std::optional<std::string> old;
    try {
      if (S_ISREG(st.st_mode)) old = IniReadFile(path);
    } catch (const IoError&) {
    }
    if (!old) throw IoError(UnableToWrite(path));
    text = std::move(*old);
  } else if (errno != ENOENT) {
    throw IoError(UnableToWrite(path));
  }
  IniText ini(text);
  edit(ini);
  const std::string updated = ini.Text();
  try {
    ReplaceFile(path, updated.data(), updated.size(), WriteMode::ReplaceOrInPlace);
  } catch (const IoError&) {
    throw IoError(UnableToWrite(path));
  }
}

std::string IniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view def) {
  std::optional<std::string> text;
  try {
    text = IniReadFile(path);
  } catch (const IoError&) {
  }
  if (!text) return std::string(def);
  return IniGetString(*text, section, key, def);
}

int32_t IniReadInteger(const std::string& path, std::string_view section, std::string_view key, int32_t def) {
  return IniParseInteger(IniReadString(path, section, key, ""), def);
}

// A bare CR is refused as well, since ContentSize counts one at the end of a line as part of the
// line end.
bool IniValueFits(std::string_view value) { return value.find_first_of("\r\n") == std::string_view::npos; }

void IniWriteString(const std::string& path, std::string_view section, std::string_view key, std::string_view value) {
  // A line end inside a value would split it into lines of its own.
  if (!IniValueFits(value)) throw IoError(UnableToWrite(path));
  IniUpdateFile(path, [&](IniText& ini) { ini.Put(section, key, value); });
}

void IniWriteInteger(const std::string& path, std::string_view section, std::string_view key, int32_t value) {
  IniWriteString(path, section, key, std::to_string(value));
}

}  // namespace lurak
