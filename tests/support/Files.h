// SPDX-License-Identifier: MIT
// Whole files in and out, and other programs run as a shell would run them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lurak::test {

// The whole file; empty when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
// Replaces the file; throws when it cannot be written.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);

// One word for /bin/sh, in single quotes.
std::string Quote(const std::string& s);

struct ProgramResult {
  int status = -1;  // the exit status; -1 when the program did not exit
  std::string out;
  std::string err;
};

// Runs program with args; its output goes through two scratch files in
// folder, removed again.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder);

}  // namespace lurak::test
