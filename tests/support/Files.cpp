// SPDX-License-Identifier: MIT
#include "tests/support/Files.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lurak::test {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so the check below catches a failed open, write or flush.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteText(path, std::string(bytes.begin(), bytes.end()));
}

std::string Quote(const std::string& s) {
  std::string q(1, '\'');
  for (char c : s) {
    // Nothing can be escaped inside single quotes, so a quote closes the word, adds \' and reopens
    // it: a'b becomes 'a'\''b'.
    if (c == '\'')
      q.append("'\\''");
    else
      q.push_back(c);
  }
  q.push_back('\'');
  return q;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  std::string cmd = Quote(program);
  for (const std::string& a : args) cmd += ' ' + Quote(a);
  const std::string out = folder + "/stdout.txt";
  const std::string err = folder + "/stderr.txt";
  cmd += " >" + Quote(out) + " 2>" + Quote(err);
  ProgramResult r;
  const int rc = std::system(cmd.c_str());
  r.status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = ReadText(out);
  r.err = ReadText(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

}  // namespace lurak::test
