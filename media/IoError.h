// SPDX-License-Identifier: MIT
// The one error of file operations. Its text is what the error box shows.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace lurak {

// Why a file operation failed, where the standard text does not say it
// plainly ("I/O error 36", "File access denied" for a folder): told beside
// the text, in English by the tools and in Croatian by the windows.
enum class IoCause {
  None,
  Folder,           // a folder where a file was wanted
  NotRegular,       // a device, pipe or socket
  NameTooLong,      // ENAMETOOLONG
  LinkLoop,         // ELOOP
  NoFolder,         // the file's folder does not exist
  PathThroughFile,  // ENOTDIR: a part of the path is a file
  ReadOnlyFile,     // the user may not write the file
  ReadOnlySystem,   // EROFS
  DeviceError,      // EIO
};

class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& text, std::string file = {}, IoCause why = IoCause::None)
      : std::runtime_error(text), path(std::move(file)), cause(why) {}
  // The file the error happened on, where the text does not name it
  // itself; empty when unknown. The error box shows the text alone, a tool
  // puts the path in front.
  std::string path;
  IoCause cause = IoCause::None;
};

// The cause in a few English words ("it is a folder"); empty for None.
const char* IoCauseText(IoCause cause);
// The cause that a host error code (errno) tells by itself.
IoCause CauseOfErrno(int err);
// What a tool prints: the path (where the text does not name it), the
// text, and the cause in parentheses.
std::string IoErrorMessage(const IoError& e);

// The standard text for a host error code (errno): "File not found",
// "Invalid filename", "Too many open files", "File access denied",
// "Disk full", or "I/O error %d".
std::string IoErrorText(int err);
IoError IoErrorFromErrno(int err);
// The same for a failure on path: ENOENT whose folder does not exist is
// "Invalid filename", as for ENOTDIR.
IoError IoErrorForPath(int err, const std::string& path);

inline constexpr const char* ReadBeyondEnd = "Read beyond end of file";
std::string CannotCreateFile(const std::string& path);  // "Cannot create file %s"
std::string UnableToWrite(const std::string& path);     // "Unable to write to %s"
std::string FileTooLarge(const std::string& path);      // "File too large: %s"

// Text for a terminal: every byte outside printable ASCII, and the
// backslash, as \xNN, so that names from files or the command line cannot
// move the cursor, clear the screen or hide the rest of a line.
std::string Printable(std::string_view text);

}  // namespace lurak
