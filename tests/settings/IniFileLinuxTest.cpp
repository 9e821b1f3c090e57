// Linux only: a file-size limit (RLIMIT_FSIZE) makes a rewrite fail part-way; symbolic links;
// file modes under a umask.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "SettingsTestSupport.h"
#include "platform/Os.h"
#include "settings/IniFile.h"
#include "settings/KrnClasses.h"

namespace {

class IniFileLinuxTest : public ::testing::Test {
 protected:
  TScratchFolder folder;
  std::string name = folder.File("Cfg.ini");
};

// Limits the size of files this process writes, so that rewriting a file fails part-way
// whoever runs the test.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

TEST_F(IniFileLinuxTest, AFailedRewriteLeavesTheOldFileWhole) {
  std::string original = "; kept\r\n[A]\r\nx=" + std::string(150, 'a') + "\r\n[B]\r\nb=1\r\n";
  WriteWholeFile(name, original);
  TIniFile ini(name);
  {
    TFileSizeLimit limit(100);
    EXPECT_EQ(ErrorText([&] { ini.WriteString("A", "y", "2"); }), "Unable to write to " + name);
    EXPECT_EQ(ErrorText([&] { ini.EraseSection("B"); }), "Unable to write to " + name);
    EXPECT_EQ(ErrorText([&] { ini.DeleteKey("B", "b"); }), "<no error>");
    EXPECT_EQ(ReadWholeFile(name), original);
    EXPECT_EQ(folder.Listing(), "Cfg.ini;");
  }
  ini.DeleteKey("B", "b");
  EXPECT_FALSE(ini.ValueExists("B", "b"));
}

}  // namespace

TEST_F(IniFileLinuxTest, ASaveThroughSymbolicLinksKeepsThemAndWritesTheFileTheyName) {
  // A clinic's shared configuration, named through a relative link and a link to that link.
  std::filesystem::create_directory(folder.Path() / "shared");
  const std::string shared = folder.File("shared/DbCfg.ini");
  WriteWholeFile(shared, "[LogFiles]\nLogFilesRoot=/old\n");
  std::filesystem::create_symlink("shared/DbCfg.ini", folder.Path() / "DbCfg.ini");
  std::filesystem::create_symlink(folder.File("DbCfg.ini"), folder.Path() / "Chain.ini");
  for (const char* through : {"DbCfg.ini", "Chain.ini"}) {
    SCOPED_TRACE(through);
    TIniFile(folder.File(through)).WriteString("LogFiles", "LogFilesRoot", through);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "DbCfg.ini"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "Chain.ini"));
    EXPECT_EQ(ReadWholeFile(shared), std::string("[LogFiles]\nLogFilesRoot=") + through + "\n");
  }
  EXPECT_EQ(TScratchFolder::ListingOf(folder.Path() / "shared"), "DbCfg.ini;");
  // A link to a file not made yet makes that file.
  std::filesystem::create_symlink("shared/New.ini", folder.Path() / "New.ini");
  TIniFile(folder.File("New.ini")).WriteString("DB", "TypeID", "OvLogFiles");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "New.ini"));
  EXPECT_EQ(ReadWholeFile(folder.File("shared/New.ini")), "[DB]\nTypeID=OvLogFiles\n");
}

TEST_F(IniFileLinuxTest, NewFilesAreTheOwnersAloneAndAReplacedFileKeepsItsMode) {
  const mode_t oldMask = umask(022);
  auto modeOf = [](const std::string& file) {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  // A new file holds a password: no one else may read it, from its first byte on (the
  // temporary file of every save is made the same way).
  TIniFile(name).WriteString("SqlServerDac", "PasswordEnc", "x");
  EXPECT_EQ(modeOf(name), 0600);
  umask(0);
  EXPECT_EQ(Os::WriteNewFile(folder.File("temp"), "secret"), 0);
  EXPECT_EQ(modeOf(folder.File("temp")), 0600);
  umask(022);
  KrnNewIntf<ISettingsStorage, TIniFileStorage>(folder.File("Made.ini"), true, true);
  EXPECT_EQ(modeOf(folder.File("Made.ini")), 0600);
  // The administrator's choice for an existing file stays.
  chmod(name.c_str(), 0640);
  TIniFile(name).WriteString("SqlServerDac", "PasswordEnc", "y");
  EXPECT_EQ(modeOf(name), 0640);
  umask(oldMask);
}
