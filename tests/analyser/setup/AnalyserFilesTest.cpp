// Where the window keeps its two settings files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "analyser/LogAnalyserWorkspace.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class AnalyserFilesTest : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME is pointed into the temporary folder so the installed case writes there.
  // Whether the variable was set, and its old value, are saved so that TearDown can restore it or
  // unset it.
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    oldConfig_ = old ? old : "";
    hadConfig_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    fs::create_directories(dir / "build");
    fs::create_directories(dir / "usr-bin");
  }
  void TearDown() override {
    if (hadConfig_)
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  TempDir dir;

 private:
  std::string oldConfig_;
  bool hadConfig_ = false;
};

TEST_F(AnalyserFilesTest, WritableBuildFolderKeepsTheFilesNextToTheProgram) {
  // The second argument is the install folder. The executable lies outside it, so both files sit
  // beside the program: one named after it with .ini, the other DbCfg.ini.
  const auto f = TAnalyserFiles::ForExecutable(dir / "build/orvanta-log-analyser", dir / "usr-bin");
  EXPECT_EQ(f.SettingsFileName, dir / "build/orvanta-log-analyser.ini");
  EXPECT_EQ(f.DbCfgFileName, dir / "build/DbCfg.ini");
}

// Installed programs are shared by every user: even root, who could write there, keeps the
// files in the configuration folder.
TEST_F(AnalyserFilesTest, InstalledProgramUsesTheUsersConfigurationFolder) {
  // A trailing slash on the install folder still counts as a match, and ExeFolder comes back
  // without the slash. ForExecutable also creates the per-program folder under XDG_CONFIG_HOME.
  const auto f =
      TAnalyserFiles::ForExecutable(dir / "usr-bin/orvanta-log-analyser", dir / "usr-bin/");
  EXPECT_EQ(f.SettingsFileName, dir / "config/orvanta-log-analyser/orvanta-log-analyser.ini");
  EXPECT_EQ(f.DbCfgFileName, dir / "config/orvanta-log-analyser/DbCfg.ini");
  EXPECT_TRUE(fs::is_directory(dir / "config/orvanta-log-analyser"));
  EXPECT_EQ(f.ExeFolder, dir / "usr-bin");
}

}  // namespace
