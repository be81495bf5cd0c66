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

IoCause CauseOfErrno(int err) {
  switch (err) {
    case EISDIR: return IoCause::Folder;
    case ESPIPE:
    case ENXIO:
    case ENODEV: return IoCause::NotRegular;
    case ENAMETOOLONG: return IoCause::NameTooLong;
    case ELOOP: return IoCause::LinkLoop;
    case ENOTDIR: return IoCause::PathThroughFile;
    case EROFS: return IoCause::ReadOnlySystem;
    case EIO: return IoCause::DeviceError;
    default: return IoCause::None;
  }
}

const char* IoCauseText(IoCause cause) {
  switch (cause) {
    case IoCause::None: return "";
    case IoCause::Folder: return "it is a folder";
    case IoCause::NotRegular: return "it is not a file but a device, pipe or socket";
    case IoCause::NameTooLong: return "the name is too long";
    case IoCause::LinkLoop: return "the links lead round in a loop";
    case IoCause::NoFolder: return "its folder does not exist";
    case IoCause::PathThroughFile: return "a part of the path is a file, not a folder";
    case IoCause::ReadOnlyFile: return "the file is read-only";
    case IoCause::ReadOnlySystem: return "the file system is read-only";
    case IoCause::DeviceError: return "the disk reported an error";
  }
  return "";
}

std::string IoErrorMessage(const IoError& e) {
  std::string text = e.what();
  if (!e.path.empty()) text = e.path + ": " + text;
  if (e.cause != IoCause::None) text += std::string(" (") + IoCauseText(e.cause) + ")";
  return text;
}

IoError IoErrorFromErrno(int err) { return IoError(IoErrorText(err), {}, CauseOfErrno(err)); }

IoError IoErrorForPath(int err, const std::string& path) {
  // A missing file and a missing folder both come back as ENOENT; the user
  // is told which of the two it was.
  if (err == ENOENT && !path.empty()) {
    struct stat st;
    if (stat(FolderOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return IoError(IoErrorText(ENOTDIR), path, IoCause::NoFolder);
  }
  IoCause cause = CauseOfErrno(err);
  // A folder opened for writing, or a file under a folder the user may not
  // enter: the kind of the thing at the path says which.
  struct stat st;
  if (cause == IoCause::None && !path.empty() && ::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      cause = IoCause::Folder;
    else if (!S_ISREG(st.st_mode))
      cause = IoCause::NotRegular;
  }
  return IoError(IoErrorText(err), path, cause);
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
