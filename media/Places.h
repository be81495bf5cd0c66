// SPDX-License-Identifier: MIT
// Where the program's files live. Portable: the executable's folder holds
// the settings file, the ROM images and the capture, as in a build folder or
// an unpacked one. Installed: the settings file and the capture in the
// user's config folder ($XDG_CONFIG_HOME/lurak/), ROM images looked up there
// first and then in the installed data folder (DATADIR/lurak of the build's
// install folders: <prefix>/share/lurak/ by default).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media/InstallDirs.h"

namespace lurak {

struct Places {
  std::string SettingsDir;  // settings file and capture.bmp; ends in '/'
  std::string DataDir;      // installed data folder, ends in '/'; empty when portable
  std::string DialogDir;    // where the file dialogs first open; ends in '/'
  bool Installed() const { return !DataDir.empty(); }
};

// What the decision reads from the environment and the build, so that
// tests can set it.
struct PlacesEnvironment {
  std::optional<std::string> xdgConfigHome;
  std::optional<std::string> home;
  // The data folder seen from the program's folder, ending in '/': the
  // build's install layout.
  std::string dataFromProgramDir = DataDirFromProgramDir;
};
PlacesEnvironment ProcessEnvironment();

// Everything in programDir (made to end in '/'; empty is "./").
Places PortablePlaces(std::string programDir);

// The data folder an installed executable in exeDir would have:
// exeDir/ followed by dataFromProgramDir (relative, so that a relocated
// prefix works).
std::string InstalledDataDir(const std::string& exeDir, const std::string& dataFromProgramDir = DataDirFromProgramDir);

// Portable when exeDir holds the settings file, or when it can be written
// and is not the bin folder of an installed prefix (one whose data folder
// exists: root writing into /usr/bin is not a portable copy). Otherwise
// installed; the config folder is created (0700) when missing, and a
// failure there is left to the settings file's creation to report.
Places FindPlaces(const std::string& exeDir, const PlacesEnvironment& env);
Places FindPlaces(const std::string& exeDir);

// dirs' first folder (each ending in '/') that holds a file of the name,
// followed by the name; the first folder's when none does, so that an
// error names the place looked at first.
std::string FindInFolders(const std::vector<std::string>& dirs, const std::string& name);

// The folder of the running executable (/proc/self/exe), "." if unknown.
std::string ExecutableDir();

}  // namespace lurak
