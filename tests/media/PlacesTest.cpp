// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "MediaTestUtil.h"
#include "machine/MachineFiles.h"
#include "machine/Video.h"
#include "media/IoError.h"
#include "media/Places.h"

namespace lurak {
namespace {

namespace fs = std::filesystem;
using test::Pattern;
using test::QuietHost;
using test::ReadBytes;
using test::ReadText;
using test::TempDir;
using test::WriteBytes;
using test::WriteText;

// An installed prefix in a scratch folder, in the build's install layout
// (bin/ and share/lurak/ by default), and a home.
struct Prefix {
  TempDir root;
  std::string bin = root / "prefix/bin";
  std::string data = bin + "/" + DataDirFromProgramDir;
  std::string home = root / "home";
  Prefix() {
    fs::create_directories(bin);
    fs::create_directories(data);
    fs::create_directories(home);
  }
  // Leaves XDG_CONFIG_HOME unset and gives the scratch home, so the real user's folders stay out
  // of the tests.
  PlacesEnvironment Env() const { return {std::nullopt, home}; }
};

TEST(Places, ExecutableFolderWithSettingsOrWritableIsPortable) {
  TempDir dir;
  // The order matters, as the file stays once written: the first pass has just the writable
  // folder, the second the settings file as well.
  for (const bool withSettings : {false, true}) {
    if (withSettings) WriteText(dir / "LurakEmulator.ini", "[rom]\r\n");
    const Places p = FindPlaces(dir.Path(), {std::nullopt, dir / "nohome"});
    EXPECT_FALSE(p.Installed());
    EXPECT_EQ(p.SettingsDir, dir.Path() + "/");
    EXPECT_EQ(p.DialogDir, dir.Path() + "/");
    EXPECT_FALSE(fs::exists(dir / "nohome"));
  }
}

TEST(Places, SettingsFileBesideAnInstalledExecutableKeepsItPortable) {
  Prefix x;
  WriteText(x.bin + "/LurakEmulator.ini", "[rom]\r\n");
  EXPECT_FALSE(FindPlaces(x.bin, x.Env()).Installed());
}

// A writable bin folder of a prefix with a data folder (root's /usr/bin) is
// installed, not a portable copy to write settings into.
TEST(Places, BinFolderOfAPrefixIsInstalled) {
  Prefix x;
  const Places p = FindPlaces(x.bin, x.Env());
  ASSERT_TRUE(p.Installed());
  EXPECT_EQ(p.SettingsDir, x.home + "/.config/lurak/");
  EXPECT_EQ(p.DataDir, x.bin + "/" + DataDirFromProgramDir);
  EXPECT_EQ(p.DialogDir, x.home + "/");
  struct stat st {};
  ASSERT_EQ(::stat(p.SettingsDir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(x.bin));
}

// Whatever the install layout, the program finds the data folder from its
// own folder, and a bin folder that root may write (Debian's /usr/games)
// stays free of settings.
TEST(Places, EveryInstallLayoutFindsItsDataFolder) {
  struct Layout {
    const char* bin;
    const char* dataFromBin;
  };
  for (const Layout& layout : {Layout{"bin", "../share/lurak/"}, Layout{"games", "../share/games/lurak/"},
                               Layout{"lib/lurak/bin", "../../../share/lurak/"}}) {
    TempDir root;
    const std::string bin = root / (std::string("prefix/") + layout.bin), home = root / "home";
    fs::create_directories(bin);
    fs::create_directories(bin + "/" + layout.dataFromBin);
    const Places p = FindPlaces(bin, {std::nullopt, home, layout.dataFromBin});
    ASSERT_TRUE(p.Installed()) << layout.bin;
    EXPECT_EQ(p.DataDir, bin + "/" + layout.dataFromBin);
    EXPECT_TRUE(fs::is_directory(p.DataDir));
    EXPECT_EQ(p.SettingsDir, home + "/.config/lurak/");
    EXPECT_TRUE(fs::is_empty(bin)) << layout.bin;
  }
}

TEST(Places, ConfigFolderFollowsXdgConfigHomeWhenAbsolute) {
  Prefix x;
  const std::string xdg = x.root / "xdg";
  EXPECT_EQ(FindPlaces(x.bin, {xdg, x.home}).SettingsDir, xdg + "/lurak/");
  EXPECT_TRUE(fs::is_directory(xdg + "/lurak"));
  // A relative one is ignored, as the XDG rules say.
  EXPECT_EQ(FindPlaces(x.bin, {"relative", x.home}).SettingsDir, x.home + "/.config/lurak/");
  EXPECT_EQ(FindPlaces(x.bin, {"", x.home}).SettingsDir, x.home + "/.config/lurak/");
}

TEST(Places, NonWritableFolderIsInstalled) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  TempDir dir;
  ::chmod(dir.Path().c_str(), 0555);
  // The test makes no data folder for this one, so the missing write permission has to decide. The
  // result is kept until the mode is restored.
  const bool installed = FindPlaces(dir.Path(), {std::nullopt, dir / "home"}).Installed();
  ::chmod(dir.Path().c_str(), 0755);
  EXPECT_TRUE(installed);
}

TEST(Places, InstalledMachineCreatesFreeRomSettingsInTheConfigFolder) {
  Prefix x;
  QuietHost host;
  Machine m(FindPlaces(x.bin, x.Env()), host);
  ReadSettings(m);
  EXPECT_EQ(ReadText(x.home + "/.config/lurak/LurakEmulator.ini"), FreeRomSettingsText);
  EXPECT_EQ(m.Config.aktivni, 3);
  EXPECT_EQ(m.Config.opis[3], "slobodni ROM");
  EXPECT_EQ(m.Config.bas[3], "lurak-bas.rom");
  EXPECT_EQ(m.Config.crt[3], "lurak-crt.rom");
  EXPECT_EQ(m.Config.bas[2], "bas13.rom");
  EXPECT_EQ(m.Config.yk, 1);
  EXPECT_EQ(m.Config.turbo, 0);
  EXPECT_TRUE(fs::is_empty(x.bin));
  EXPECT_TRUE(fs::is_empty(x.data));

  // The capture goes beside the settings.
  WriteCapture(m);
  EXPECT_EQ(ReadBytes(x.home + "/.config/lurak/capture.bmp").size(), CaptureFileSize);
}

TEST(Places, FreeRomSettingsAreTheDefaultLinesWithTheFreeSetActive) {
  std::string expected = DefaultSettingsText;
  const auto swap = [&](const std::string& from, const std::string& to) {
    const size_t at = expected.find(from);
    // A failed ASSERT leaves only the lambda, but it does so before replace, which would throw on
    // npos.
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  swap("aktivni=2\r\n", "aktivni=3\r\n");
  // The three lines are searched as one piece, so set 3 has to be wholly empty in the default
  // text.
  swap("opis3=\r\ncrt3=\r\nbas3=\r\n", "opis3=slobodni ROM\r\ncrt3=lurak-crt.rom\r\nbas3=lurak-bas.rom\r\n");
  EXPECT_EQ(std::string(FreeRomSettingsText), expected);
}

// ROM images come from the config folder first, then from the data folder;
// the originals dropped into the config folder load as set 2.
TEST(Places, InstalledRomImagesFromConfigFolderThenDataFolder) {
  Prefix x;
  QuietHost host;
  Machine m(FindPlaces(x.bin, x.Env()), host);
  ReadSettings(m);
  const std::string config = x.home + "/.config/lurak/";
  const auto bas = Pattern(RomImageSize, 3), crt = Pattern(RomImageSize, 5), own = Pattern(RomImageSize, 7);
  WriteBytes(x.data + "/lurak-bas.rom", bas);
  WriteBytes(x.data + "/lurak-crt.rom", crt);
  LoadRomSet(m);
  EXPECT_TRUE(std::equal(bas.begin(), bas.end(), m.Memory.begin() + 0xC000));
  EXPECT_TRUE(std::equal(crt.begin(), crt.end(), m.Memory.begin() + 0xE000));

  // Each image is looked up by itself: crt now comes from the config folder while bas still comes
  // from the data folder.
  WriteBytes(config + "lurak-crt.rom", own);
  LoadRomSet(m);
  EXPECT_TRUE(std::equal(bas.begin(), bas.end(), m.Memory.begin() + 0xC000));
  EXPECT_TRUE(std::equal(own.begin(), own.end(), m.Memory.begin() + 0xE000));

  // Set 2's images in neither folder: the error names the config folder's.
  m.Config.aktivni = 2;
  try {
    LoadRomSet(m);
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
  // Other data files the same way: the labels beside the free ROM.
  EXPECT_EQ(DataFilePath(m, "lurak.lbl"), config + "lurak.lbl");
  WriteText(x.data + "/lurak.lbl", "al 00E000 .reset\n");
  EXPECT_EQ(DataFilePath(m, "lurak.lbl"), m.DataDir + "lurak.lbl");
  WriteText(config + "lurak.lbl", "al 00E000 .reset\n");
  EXPECT_EQ(DataFilePath(m, "lurak.lbl"), config + "lurak.lbl");

  // Set 2 is still active from above. Its images get other contents than those loaded last, so a
  // load that changed nothing would show.
  WriteBytes(config + "bas13.rom", own);
  WriteBytes(config + "crt13.rom", bas);
  LoadRomSet(m);
  EXPECT_TRUE(std::equal(own.begin(), own.end(), m.Memory.begin() + 0xC000));
  EXPECT_TRUE(std::equal(bas.begin(), bas.end(), m.Memory.begin() + 0xE000));
}

TEST(Places, PortableMachineLooksOnlyInItsFolder) {
  Prefix x;
  QuietHost host;
  // FindPlaces would call this bin folder installed because of the share/lurak in its prefix, so
  // the portable places are asked for directly.
  Machine m(PortablePlaces(x.bin), host);
  ReadSettings(m);
  EXPECT_EQ(ReadText(x.bin + "/LurakEmulator.ini"), DefaultSettingsText);
  WriteBytes(x.data + "/bas13.rom", Pattern(RomImageSize, 3));
  WriteBytes(x.data + "/crt13.rom", Pattern(RomImageSize, 5));
  // The default settings make set 2 active, and its images lie in the data folder: a portable
  // machine that looked there would load them and not throw.
  EXPECT_THROW(LoadRomSet(m), IoError);
  EXPECT_FALSE(fs::exists(x.home + "/.config"));
}

}  // namespace
}  // namespace lurak
