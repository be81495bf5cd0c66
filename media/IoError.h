// SPDX-License-Identifier: MIT
// The one error of file operations. Its text is what the error box shows.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace lurak {

class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& text, std::string file = {}) : std::runtime_error(text), path(std::move(file)) {}
  // The file the error happened on, where the text does not name it
  // itself; empty when unknown. The error box shows the text alone, a tool
  // puts the path in front.
  std::string path;
};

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
