// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "media/Settings.h"
#include "media/Version.h"
#include "tests/rom/ScreenText.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace lurak {
namespace {

namespace fs = std::filesystem;
using romtest::ScreenFromBmp;
using romtest::ScreenText;
using test::ProgramResult;
using test::ReadBytes;
using test::ReadText;
using test::RunProgram;
using test::TempDir;

// An environment variable set for the test's lifetime, then put back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// One installation for all the tests, made read-only; put back to writable
// at the end so that the scratch folder can go.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir;
    fs::create_directories(Work());
    const ProgramResult r = RunProgram(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", Prefix()}, Work());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    fs::permissions(Prefix(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    for (const auto& e : fs::recursive_directory_iterator(Prefix()))
      fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove | fs::perm_options::nofollow);
  }
  static void TearDownTestSuite() {
    fs::permissions(Prefix(), fs::perms::owner_write, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(Prefix()))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow);
    delete root_;
    root_ = nullptr;
  }
  static std::string Prefix() { return *root_ / "prefix"; }
  static std::string Work() { return *root_ / "work"; }
  static std::string Share(const std::string& name) { return Prefix() + "/share/" + name; }
  static ProgramResult Run(const std::string& program, const std::vector<std::string>& args) {
    return RunProgram(program, args, Work());
  }

 private:
  static TempDir* root_;
};

TempDir* Installed::root_ = nullptr;

TEST_F(Installed, PutsTheProgramsDataAndDesktopFilesInPlace) {
  std::vector<std::string> files = {"bin/lurak-run",
                                    "bin/lurak-tap",
                                    "share/lurak/lurak-bas.rom",
                                    "share/lurak/lurak-crt.rom",
                                    "share/lurak/lurak.lbl",
                                    "share/lurak/demo.tap",
                                    "share/applications/" APP_ID ".desktop",
                                    "share/metainfo/" APP_ID ".metainfo.xml",
                                    "share/mime/packages/" APP_ID ".xml",
                                    "share/icons/hicolor/scalable/apps/" APP_ID ".svg",
                                    "share/man/man6/lurak-emulator.6",
                                    "share/man/man6/lurak-run.6",
                                    "share/man/man6/lurak-tap.6"};
#ifdef LURAK_WITH_UI
  files.push_back("bin/lurak-emulator");
#endif
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string s = std::to_string(size);
    files.push_back("share/icons/hicolor/" + s + "x" + s + "/apps/" APP_ID ".png");
  }
  for (const std::string& f : files) EXPECT_TRUE(fs::is_regular_file(Prefix() + "/" + f)) << f;
  // Nothing beside the programs that would make their folder portable.
  EXPECT_FALSE(fs::exists(Prefix() + "/bin/LurakEmulator.ini"));
  // A PNG icon is the size its folder says.
  const std::vector<uint8_t> png = ReadBytes(Share("icons/hicolor/48x48/apps/" APP_ID ".png"));
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png[19], 48);
  EXPECT_EQ(png[23], 48);
}

TEST_F(Installed, DesktopEntryAndMetainfoAreValid) {
  const std::string desktop = Share("applications/" APP_ID ".desktop");
  const ProgramResult d = Run(DESKTOP_FILE_VALIDATE, {desktop});
  EXPECT_EQ(d.status, 0) << d.out << d.err;
  EXPECT_EQ(d.out + d.err, "");
  // The entry hands the program one file, which its command line takes.
  EXPECT_NE(ReadText(desktop).find("\nExec=lurak-emulator %f\n"), std::string::npos);
  const ProgramResult a = Run(APPSTREAMCLI, {"validate", "--no-net", Share("metainfo/" APP_ID ".metainfo.xml")});
  EXPECT_EQ(a.status, 0) << a.out << a.err;
}

TEST_F(Installed, MimeFileNamesTapesAndSnapshots) {
  // update-mime-database writes beside the packages: a copy of them.
  const std::string mime = Work() + "/mime";
  fs::create_directories(mime + "/packages");
  fs::copy_file(Share("mime/packages/" APP_ID ".xml"), mime + "/packages/" APP_ID ".xml");
  const ProgramResult r = Run(UPDATE_MIME_DATABASE, {"-V", mime});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("rror"), std::string::npos) << r.err;
  const std::string globs = ReadText(mime + "/globs2");
  EXPECT_NE(globs.find(":application/x-lurak-tape:*.tap"), std::string::npos) << globs;
  EXPECT_NE(globs.find(":application/x-lurak-snapshot:*.dmp"), std::string::npos) << globs;
  // The desktop entry opens both.
  const std::string desktop = ReadText(Share("applications/" APP_ID ".desktop"));
  EXPECT_NE(desktop.find("MimeType=application/x-lurak-tape;application/x-lurak-snapshot;"), std::string::npos);
}

// The installed runner in installed mode: a scratch home and config folder,
// the settings created there on the free ROM, which boots into BASIC.
TEST_F(Installed, RunnerCreatesTheSettingsInTheConfigFolderAndBoots) {
  const std::string home = Work() + "/home", config = Work() + "/config";
  fs::create_directories(home);
  ScopedEnv h("HOME", home), x("XDG_CONFIG_HOME", config);
  const std::string shot = Work() + "/boot.bmp";
  const ProgramResult r =
      Run(Prefix() + "/bin/lurak-run", {"--cycles", "3000000", "--type", "PRINT 6*7\\n", "--screenshot", shot});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadText(config + "/lurak/LurakEmulator.ini"), FreeRomSettingsText);
  EXPECT_EQ(fs::status(config + "/lurak").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(home));

  const std::vector<uint8_t> crt = ReadBytes(Share("lurak/lurak-crt.rom"));
  ASSERT_GE(crt.size(), 0x100u + 96 * 8);
  const std::vector<uint8_t> font(crt.begin() + 0x100, crt.begin() + 0x100 + 96 * 8);
  const std::vector<std::string> rows = ScreenText(ScreenFromBmp(ReadBytes(shot)), font);
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  EXPECT_NE(text.find("LURAK BASIC"), std::string::npos) << text;
  EXPECT_NE(text.find("READY"), std::string::npos) << text;
  EXPECT_NE(text.find("\n42"), std::string::npos) << text;

  // The next start reads the file it made and leaves it as it is.
  const ProgramResult again = Run(Prefix() + "/bin/lurak-run", {"--cycles", "100000"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadText(config + "/lurak/LurakEmulator.ini"), FreeRomSettingsText);
}

// Each installed program starts from its installed path and says the
// build's version, as do the man pages and the AppStream data.
TEST_F(Installed, ProgramsManPagesAndMetainfoShowTheOneVersion) {
  const std::string version = ProgramVersion;
  std::vector<std::pair<std::string, std::string>> programs = {
      {"lurak-run", "lurak-run (Lurak emulator) " + version + "\n"},
      {"lurak-tap", "lurak-tap (Lurak emulator) " + version + "\n"}};
#ifdef LURAK_WITH_UI
  programs.push_back({"lurak-emulator", "Lurak emulator - verzija " + version + "\n"});
#endif
  for (const auto& [program, line] : programs) {
    const ProgramResult r = Run(Prefix() + "/bin/" + program, {"--version"});
    EXPECT_EQ(r.status, 0) << program << r.err;
    EXPECT_EQ(r.out, line) << program;
    EXPECT_EQ(r.err, "") << program;
  }
  for (const char* page : {"lurak-emulator", "lurak-run", "lurak-tap"}) {
    const std::string text = ReadText(Share("man/man6/") + page + ".6");
    EXPECT_NE(text.find("\" \"Lurak emulator " + version + "\" "), std::string::npos) << page;
  }
  const std::string metainfo = ReadText(Share("metainfo/" APP_ID ".metainfo.xml"));
  EXPECT_NE(metainfo.find("<release version=\"" + version + "\" date=\""), std::string::npos) << metainfo;
}

}  // namespace
}  // namespace lurak
