// SPDX-License-Identifier: MIT
#include "media/IoError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "media/FileIo.h"

namespace lurak {

std::string IoErrorText(int err) {
  switch (err) {
    case ENOENT: return "File not found";
    case ENOTDIR: return "Invalid filename";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return "File access denied";
    case ENOSPC:
    case EFBIG:  // a file-size limit: the write could not place all its bytes
    case EDQUOT: return "Disk full";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "I/O error %d", err);
      return text;
    }
  }
}

IoError IoErrorFromErrno(int err) { return IoError(IoErrorText(err)); }

IoError IoErrorForPath(int err, const std::string& path) {
  // A missing file and a missing folder both come back as ENOENT; the user
  // is told which of the two it was.
  if (err == ENOENT && !path.empty()) {
    struct stat st;
    if (stat(FolderOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return IoError(IoErrorText(ENOTDIR), path);
  }
  return IoError(IoErrorText(err), path);
}

std::string CannotCreateFile(const std::string& path) { return "Cannot create file " + path; }
std::string UnableToWrite(const std::string& path) { return "Unable to write to " + path; }
std::string FileTooLarge(const std::string& path) { return "File too large: " + path; }

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b <= 0x7E && b != '\\') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

}  // namespace lurak
