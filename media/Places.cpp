// SPDX-License-Identifier: MIT
#include "media/Places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "media/FileIo.h"
#include "media/Settings.h"

namespace lurak {

namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty()) return "./";
  if (dir.back() != '/') dir.push_back('/');
  return dir;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The home folder: $HOME, else the password database's entry.
std::string HomeDir(const PlacesEnvironment& env) {
  if (env.home && !env.home->empty()) return *env.home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0')
    return pw->pw_dir;
  return "/";
}

// mkdir -p with 0700 for every folder it makes; errors are not reported
// here (the settings file's creation says what went wrong).
void MakeFolders(const std::string& dir) {
  // Starts at 1 so that the leading '/' is not taken for an empty name: "/home/u/.config" makes
  // "/home", "/home/u", then the whole path. Folders already there give EEXIST and the walk goes
  // on.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      const std::string part = dir.substr(0, i);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
  }
}

}  // namespace

// An unset variable stays without a value. One set to empty text is stored, but HomeDir and
// FindPlaces both pass over it.
PlacesEnvironment ProcessEnvironment() {
  PlacesEnvironment env;
  if (const char* v = std::getenv("XDG_CONFIG_HOME")) env.xdgConfigHome = v;
  if (const char* v = std::getenv("HOME")) env.home = v;
  return env;
}

Places PortablePlaces(std::string programDir) {
  Places p;
  // DataDir stays empty, which is what makes Installed() return false.
  p.SettingsDir = WithSlash(std::move(programDir));
  p.DialogDir = p.SettingsDir;
  return p;
}

std::string InstalledDataDir(const std::string& exeDir, const std::string& dataFromProgramDir) {
  return WithSlash(exeDir) + dataFromProgramDir;
}

Places FindPlaces(const std::string& exeDir, const PlacesEnvironment& env) {
  const std::string programDir = WithSlash(exeDir);
  const std::string dataDir = InstalledDataDir(programDir, env.dataFromProgramDir);
  if (FileExists(SettingsPath(programDir)) || (::access(programDir.c_str(), W_OK) == 0 && !IsFolder(dataDir)))
    return PortablePlaces(programDir);

  // The XDG rule: a relative $XDG_CONFIG_HOME is ignored.
  const std::string home = HomeDir(env);
  std::string config =
      env.xdgConfigHome && env.xdgConfigHome->starts_with('/') ? *env.xdgConfigHome : WithSlash(home) + ".config";
  config = WithSlash(config) + "lurak";
  MakeFolders(config);
  Places p;
  p.SettingsDir = WithSlash(config);
  p.DataDir = dataDir;
  p.DialogDir = WithSlash(home);
  return p;
}

Places FindPlaces(const std::string& exeDir) { return FindPlaces(exeDir, ProcessEnvironment()); }

std::string FindInFolders(const std::vector<std::string>& dirs, const std::string& name) {
  for (const std::string& dir : dirs)
    if (FileExists(dir + name)) return dir + name;
  // dirs must not be empty, as front() is taken without a test.
  return dirs.front() + name;
}

std::string ExecutableDir() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink does not report a cut path, so a result that fills the whole buffer counts as
  // unknown.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return ".";
  buf.resize(static_cast<size_t>(n));
  return FolderOf(buf);
}

}  // namespace lurak
